/*
 * Turns the broker's connection list into the Providers tab's lines: Inputs::read copies each
 * connection's status and the connector count out of the face, then make builds two counted rows
 * and two fixed help lines from those plain values alone, with no further access to the face.
 */
#include "app/shell/ProvidersSettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ConnectionsFace.h"

#include <algorithm>

namespace orv {

ProvidersSettingsPaneState::Inputs ProvidersSettingsPaneState::Inputs::read(const ConnectionsFace& connections) {
  Inputs inputs;
  for (const ConnectionSummary& connection : connections.connections()) {
    inputs.connectionStatuses.push_back(connection.status);
  }
  // The size of the whole catalog, whether or not any connector in it is linked.
  inputs.connectorCount = connections.connectors().size();
  return inputs;
}

size_t ProvidersSettingsPaneState::connectedCount(const std::vector<std::string>& connectionStatuses) {
  // The match is exact and case-sensitive: statuses {"connected", "Connected", "connected"} count
  // as 2.
  return static_cast<size_t>(std::ranges::count(connectionStatuses, std::string("connected")));
}

SettingsLines ProvidersSettingsPaneState::make(const Inputs& inputs) {
  return {
      {"Linked provider records", std::to_string(connectedCount(inputs.connectionStatuses)), "checkmark.seal.fill",
       BrandPalette::pewterLight},
      {"Connector catalog", std::to_string(inputs.connectorCount) + " available", "square.grid.2x2.fill",
       BrandPalette::pewterLight},
      SettingsLine::help("A linked provider record is not a live health proof. Use the provider health check or a "
                         "read-only smoke before claiming an app works."),
      SettingsLine::help("Provider connection screens must show the auth mode honestly: API key, bot token, local "
                         "adapter, or inherited auth."),
  };
}

}  // namespace orv
