#include "app/screens/advanced/KeychainTrustSectionState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/advanced/PostureSectionState.h"

namespace orv {

using namespace KeychainTrustSectionText;

KeychainTrustSectionState::Inputs KeychainTrustSectionState::Inputs::read(const VaultSessionFace& vault,
                                                                          const ServiceFace& service) {
  const KeychainTrustStatusResponse& trust = vault.keychainTrustStatus();
  return {
      .trustOK = trust.ok,
      .hasItems = !trust.items.empty(),
      .summary = vault.keychainTrustSummary(),
      .guidance = vault.keychainApprovalGuidance(),
      .message = vault.keychainTrustMessage(),
      .repairInProgress = vault.keychainTrustRepairInProgress(),
      .checking = vault.runningActions().contains(std::string(checkKey)),
      .brokerHealthReady = service.brokerHealthReady(),
      .brokerIdentityVerified = service.brokerIdentityVerified(),
      .serviceRootDisplay = service.serviceRootDisplay(),
      .serviceBuildSummary = service.serviceBuildSummary(),
  };
}

KeychainTrustSectionState KeychainTrustSectionState::make(const Inputs& inputs) {
  const bool ready = inputs.brokerHealthReady && inputs.brokerIdentityVerified;
  // The two repairs share one busy flag: either one marks both.
  const OperationButtonState repairing = OperationButtonState::of(inputs.repairInProgress, ready);
  return {
      .subtitle = inputs.summary,
      .symbol = std::string(inputs.trustOK ? trustedSymbol : attentionSymbol),
      .tint = inputs.trustOK ? BrandPalette::success : BrandPalette::amber,
      .guidance = inputs.guidance,
      .fix = repairing,
      .check = OperationButtonState::of(inputs.checking, ready),
      .copy = OperationButtonState::of(false, inputs.hasItems),
      .repair = repairing,
      .message = inputs.message,
      .serviceLine = PostureSectionState::serviceLineOf(inputs.serviceRootDisplay, inputs.serviceBuildSummary),
  };
}

}  // namespace orv
