/*
 * Derives three read-only answers about agent handoff from the model's current state: which
 * handoff profile is active, whether the broker, local service, operator session, connected
 * accounts and active keys are all in place, and whether the last verification report still
 * matches. The verified check compares against the active profile, so a change in keys or in the
 * created key's profile makes an older report stale.
 */
#include "app/model/AgentProfileName.h"
#include "app/model/AppModel.h"
#include "app/model/ServiceConditions.h"
#include "core/AgentHandoffConfig.h"

#include <algorithm>

namespace orv {

std::string AppModel::activeAgentHandoffProfile() const {
  const std::vector<MasterKeySummary> keys = activeMasterKeys();
  // The configuration's own profile rule: a name it refuses becomes the fallback profile.
  if (!keys.empty()) return AgentHandoffConfig::sanitizeProfile(AgentProfileName::forAgentID(keys.front().agentId));
  if (!createdMasterKeyProfile().empty()) return createdMasterKeyProfile();
  return std::string(AgentHandoffConstants::fallbackProfile);
}

bool AppModel::agentHandoffBaseReady() const {
  if (!brokerHealthReady() || !brokerIdentityVerified() || localServiceRepairRequired()) return false;
  if (ServiceConditions::isFailurePhase(localServiceStartPhase())) return false;
  if (operatorStatus().enabled && operatorSessionID().empty()) return false;
  return connectedAccountsCount() > 0 && activeMasterKeysCount() > 0;
}

bool AppModel::agentHandoffVerified() const {
  const std::optional<AgentHandoffVerificationReport>& report = lastAgentHandoffVerification();
  if (!report) return false;
  const bool passed = std::ranges::all_of(report->steps, [](const auto& step) { return step.ok; });
  // A report counts only for the profile and broker address in force now; a report with no steps
  // passes all_of and counts when both match.
  return passed && report->profile == activeAgentHandoffProfile() &&
         report->brokerURL == brokerURL().toString().toStdString();
}

}  // namespace orv
