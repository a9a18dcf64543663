/*
 * Holds the refresh cycle's pure checks. reconcileStartPhase maps the phase a refresh found, plus
 * three flags, to a replacement phase. developmentBrokerMatchesRuntime compares the broker's
 * reported posture field by field with the runtime identity, with folders turned into text by
 * pathText and optional fields compared by equals.
 */
#include "app/model/RefreshDecisions.h"

#include "app/model/ServiceConditions.h"

#include <filesystem>
#include <string>

namespace orv::RefreshDecisions {

namespace {

// A folder as the broker reports it: its path as text, without a trailing slash.
std::string pathText(const std::filesystem::path& folder) {
  // Trailing slashes are stripped, but a lone "/" is kept so the root folder never becomes empty;
  // for example "/var/orv//" becomes "/var/orv".
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// An absent field compares false even when the expected text is empty.
bool equals(const std::optional<std::string>& field, const std::string& expected) {
  return field && *field == expected;
}

}  // namespace

std::optional<LocalServiceStartPhase> reconcileStartPhase(const LocalServiceStartPhase& phase,
                                                          bool startOrStopInProgress, bool needsMacOSApproval,
                                                          bool serviceHealthyAndVerified) {
  using Phase = RootSurfaceStartupPhase;
  if (startOrStopInProgress || ServiceConditions::isWorkingPhase(phase)) return std::nullopt;
  switch (phase.rootSurfacePhase()) {
    case Phase::idle:
      // An idle phase only moves to needsApproval; being healthy and verified alone does not
      // promote idle to ready.
      if (needsMacOSApproval) return LocalServiceStartPhase::needsApproval;
      return std::nullopt;
    case Phase::ready:
      if (needsMacOSApproval) return LocalServiceStartPhase::needsApproval;
      // Approval is checked first, so a ready phase that also lost health reports needsApproval,
      // not idle.
      if (!serviceHealthyAndVerified) return LocalServiceStartPhase::idle;
      return std::nullopt;
    case Phase::needsApproval:
      if (needsMacOSApproval) return std::nullopt;
      // Once approval is no longer needed, health decides: healthy and verified gives ready,
      // otherwise idle.
      return serviceHealthyAndVerified ? LocalServiceStartPhase::ready : LocalServiceStartPhase::idle;
    default:
      // Any other phase changes only when it is a failure and the service is now healthy and
      // verified, and a pending approval still takes precedence over ready.
      if (ServiceConditions::isFailurePhase(phase) && serviceHealthyAndVerified) {
        return needsMacOSApproval ? LocalServiceStartPhase::needsApproval : LocalServiceStartPhase::ready;
      }
      return std::nullopt;
  }
}

bool developmentBrokerMatchesRuntime(const LocalPosture& posture, const ORVRuntimeIdentity& identity) {
  // Every condition must hold, and the chain stops at the first mismatch.
  return equals(posture.runtimeLane, std::string(identity.lane.rawValue())) &&
         equals(posture.serviceLabel, identity.serviceLabel) &&
         equals(posture.appBundleId, identity.bundleIdentifier) && posture.brokerPort == identity.brokerPort &&
         equals(posture.stateDir, pathText(identity.stateDirectoryURL)) &&
         equals(posture.profileStoreDir, pathText(identity.profileStoreURL)) &&
         equals(posture.logDir, pathText(identity.logDirectoryURL)) &&
         equals(posture.applicationSupportRoot, pathText(identity.applicationSupportRootURL)) &&
         equals(posture.keychainMode, "file") && equals(posture.operatorBootstrapMode, "file");
}

}  // namespace orv::RefreshDecisions
