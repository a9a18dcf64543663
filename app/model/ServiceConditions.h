#pragma once

#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"

namespace orv {

// The conditions by which every part of the application judges the service script's last status.
// Exact, case-sensitive comparisons of the script's words.
namespace ServiceConditions {

bool isPortConflict(const LocalServiceStatus& status);
// An absent brokerMatchesInstall counts as matching.
bool isStaleOrMismatched(const LocalServiceStatus& status);
bool isStartFailed(const LocalServiceStatus& status);
// Port conflict, stale or mismatched, or start failed.
bool isRepairState(const LocalServiceStatus& status);
bool isAnswering(const LocalServiceStatus& status);
bool isInstalled(const LocalServiceStatus& status);

// installing, starting, waitingForBroker, checkingKeychain.
bool isWorkingPhase(const LocalServiceStartPhase& phase);
// portConflict, staleBroker, startFailed, timedOut, failed (any text).
bool isFailurePhase(const LocalServiceStartPhase& phase);

}  // namespace ServiceConditions

}  // namespace orv
