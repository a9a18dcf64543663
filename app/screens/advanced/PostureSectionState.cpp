/*
 * Turns the service and connections faces into the posture section's display values. Inputs::read
 * snapshots health, the loopback flag, the connector count, the connection list and the service
 * root and build strings. make derives the four tiles, the turn-off flag and the service line with
 * its spoken label. serviceLineOf is static, so other sections can build the same line.
 */
#include "app/screens/advanced/PostureSectionState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"

#include <algorithm>

namespace orv {

using namespace PostureSectionText;

PostureSectionState::Inputs PostureSectionState::Inputs::read(const ServiceFace& service,
                                                              const ConnectionsFace& connections) {
  return {
      .serviceHealthyAndVerified = service.serviceHealthyAndVerified(),
      .loopbackOnly = service.localPosture().loopbackOnly,
      .connectorCount = static_cast<int64_t>(connections.connectors().size()),
      .connections = connections.connections(),
      .serviceRootDisplay = service.serviceRootDisplay(),
      .serviceBuildSummary = service.serviceBuildSummary(),
  };
}

PostureSectionState PostureSectionState::make(const Inputs& inputs) {
  // Only the exact status word counts as linked.
  const auto linked = std::ranges::count(inputs.connections, std::string_view("connected"), &ConnectionSummary::status);
  // For example, connection statuses {"connected", "error", "connected"} give an Accounts tile of
  // "2".
  return {
      .tiles = {{
          {std::string(inputs.serviceHealthyAndVerified ? on : off), std::string(brokerLabel),
           inputs.serviceHealthyAndVerified ? BrandPalette::success : BrandPalette::danger},
          {std::string(inputs.loopbackOnly ? thisMacOnly : pending), std::string(reachableLabel),
           BrandPalette::pewterLight},
          {std::to_string(inputs.connectorCount), std::string(connectorsLabel), BrandPalette::pewterLight},
          {std::to_string(linked), std::string(accountsLabel), BrandPalette::pewterLight},
      }},
      .turnOffEnabled = inputs.serviceHealthyAndVerified,
      .serviceLine = serviceLineOf(inputs.serviceRootDisplay, inputs.serviceBuildSummary),
      .serviceLineLabel =
          std::string(serviceLabelPrefix) + inputs.serviceRootDisplay + ", " + inputs.serviceBuildSummary,
  };
}

std::string PostureSectionState::serviceLineOf(std::string_view root, std::string_view build) {
  // For example, root "~/svc" and build "b7" give "Service: ~/svc · b7", while make's label reads
  // "Service root ~/svc, b7".
  return std::string(serviceLinePrefix).append(root).append(" \u00b7 ").append(build);
}

}  // namespace orv
