/*
 * Reads the vault's last keychain trust report and running actions, along with the service's
 * health, into the section state. make then derives the header, the four button states and the
 * lines from those plain inputs alone.
 */
#include "app/screens/advanced/KeychainTrustSectionState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/advanced/PostureSectionState.h"
#include "support/Text.h"

namespace orv {

using namespace KeychainTrustSectionText;

KeychainTrustSectionState::Inputs KeychainTrustSectionState::Inputs::read(const VaultSessionFace& vault,
                                                                          const ServiceFace& service) {
  // Only the report's ok flag and whether it lists any items are kept. The rest comes from the
  // vault's ready-made summary, guidance and message.
  const KeychainTrustStatusResponse& trust = vault.keychainTrustStatus();
  return {
      .trustOK = trust.ok,
      .hasItems = !trust.items.empty(),
      .summary = vault.keychainTrustSummary(),
      .guidance = vault.keychainApprovalGuidance(),
      .message = vault.keychainTrustMessage(),
      .repairInProgress = vault.keychainTrustRepairInProgress(),
      .checking = vault.runningActions().contains(std::string(checkKey)),
      .serviceHealthyAndVerified = service.serviceHealthyAndVerified(),
      .serviceRootDisplay = service.serviceRootDisplay(),
      .serviceBuildSummary = service.serviceBuildSummary(),
  };
}

KeychainTrustSectionState KeychainTrustSectionState::make(const Inputs& inputs) {
  // The two repairs share one busy flag: either one marks both.
  const OperationButtonState repairing =
      OperationButtonState::of(inputs.repairInProgress, inputs.serviceHealthyAndVerified);
  // Every button but Copy needs a healthy, verified service. For example, with repairInProgress
  // true and the service healthy, Fix and Repair both spin, Check stays usable, and Copy depends
  // only on the report having items.
  return {
      .subtitle = inputs.summary,
      .symbol = std::string(inputs.trustOK ? trustedSymbol : attentionSymbol),
      .tint = inputs.trustOK ? BrandPalette::success : BrandPalette::amber,
      .guidance = inputs.guidance,
      .fix = repairing,
      .check = OperationButtonState::of(inputs.checking, inputs.serviceHealthyAndVerified),
      .copy = OperationButtonState::of(false, inputs.hasItems),
      .repair = repairing,
      .message = displayLine(inputs.message),
      .serviceLine = PostureSectionState::serviceLineOf(inputs.serviceRootDisplay, inputs.serviceBuildSummary),
  };
}

}  // namespace orv
