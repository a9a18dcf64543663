#pragma once

#include "app/broker/ServiceRecords.h"
#include "app/service/LocalServiceStartPhase.h"
#include "core/ORVRuntimeIdentity.h"

#include <optional>

namespace orv {

// The decisions of the refresh cycle that need no model state. Pure.
namespace RefreshDecisions {

// The start phase a refresh or an attach step leaves behind, from the state it found; nothing when
// the phase stays. While a start or stop runs, or in a working phase, the phase is the start's own.
std::optional<LocalServiceStartPhase> reconcileStartPhase(const LocalServiceStartPhase& phase,
                                                          bool startOrStopInProgress, bool needsMacOSApproval,
                                                          bool serviceHealthyAndVerified);

// Whether a development-lane broker runs as `identity` says: the lane, service label, bundle
// identifier, port and the four folders (as text, without a trailing slash) equal, and both the
// keychain and the unlock-secret modes are "file". A field the broker leaves out does not match.
bool developmentBrokerMatchesRuntime(const LocalPosture& posture, const ORVRuntimeIdentity& identity);

}  // namespace RefreshDecisions

}  // namespace orv
