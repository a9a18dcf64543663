/*
 * Implements the status predicates as exact comparisons of the script's status, broker and
 * launchAgent words. isRepairState joins the three failure predicates, and the two phase
 * predicates defer to the root surface phase.
 */
#include "app/model/ServiceConditions.h"

namespace orv::ServiceConditions {

bool isPortConflict(const LocalServiceStatus& status) {
  return status.status == "port_conflict" || status.broker == "port_conflict";
}

bool isStaleOrMismatched(const LocalServiceStatus& status) {
  // Only an explicit false counts here.
  return status.status == "stale_broker" || status.broker == "mismatch" || status.brokerMatchesInstall == false;
}

bool isStartFailed(const LocalServiceStatus& status) {
  return status.status == "start_failed" || status.broker == "start_failed";
}

bool isRepairState(const LocalServiceStatus& status) {
  return isPortConflict(status) || isStaleOrMismatched(status) || isStartFailed(status);
}

// Either the broker's word or the overall status alone is enough.
bool isAnswering(const LocalServiceStatus& status) { return status.broker == "listening" || status.status == "ready"; }

bool isInstalled(const LocalServiceStatus& status) {
  // The three repair states still count as installed; for any other status, the launch agent's
  // word decides.
  for (const char* word : {"ready", "installed", "start_failed", "stale_broker", "port_conflict"}) {
    if (status.status == word) return true;
  }
  return status.launchAgent == "loaded" || status.launchAgent == "installed";
}

bool isWorkingPhase(const LocalServiceStartPhase& phase) { return phase.rootSurfacePhase().isWorking(); }

bool isFailurePhase(const LocalServiceStartPhase& phase) { return phase.rootSurfacePhase().isFailure(); }

}  // namespace orv::ServiceConditions
