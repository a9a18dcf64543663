/*
 * Defines the fixed phase values and maps each start phase to the title and detail text the
 * interface shows. Every constant wraps one of core's phase cases with an empty message, so ==
 * against a constant also checks that the message is empty. Only `failed(message)` builds a value
 * with its own text, and `detail` returns that text as it stands.
 */
#include "app/service/LocalServiceStartPhase.h"

namespace orv {

// No constant uses the `failed` case; a value in that case exists only through `failed(message)`.
const LocalServiceStartPhase LocalServiceStartPhase::idle{RootSurfaceStartupPhase::idle};
const LocalServiceStartPhase LocalServiceStartPhase::installing{RootSurfaceStartupPhase::installing};
const LocalServiceStartPhase LocalServiceStartPhase::starting{RootSurfaceStartupPhase::starting};
const LocalServiceStartPhase LocalServiceStartPhase::waitingForBroker{RootSurfaceStartupPhase::waitingForBroker};
const LocalServiceStartPhase LocalServiceStartPhase::checkingKeychain{RootSurfaceStartupPhase::checkingKeychain};
const LocalServiceStartPhase LocalServiceStartPhase::ready{RootSurfaceStartupPhase::ready};
const LocalServiceStartPhase LocalServiceStartPhase::needsApproval{RootSurfaceStartupPhase::needsApproval};
const LocalServiceStartPhase LocalServiceStartPhase::portConflict{RootSurfaceStartupPhase::portConflict};
const LocalServiceStartPhase LocalServiceStartPhase::staleBroker{RootSurfaceStartupPhase::staleBroker};
const LocalServiceStartPhase LocalServiceStartPhase::startFailed{RootSurfaceStartupPhase::startFailed};
const LocalServiceStartPhase LocalServiceStartPhase::timedOut{RootSurfaceStartupPhase::timedOut};

// The message is taken by value and moved in, so a temporary passed by the caller is not copied
// again.
LocalServiceStartPhase LocalServiceStartPhase::failed(std::string message) {
  return LocalServiceStartPhase(RootSurfaceStartupPhase::failed, std::move(message));
}

// `idle` gives an empty title, meaning there is nothing to show; startFailed and failed share one
// title and differ only in their detail.
std::string LocalServiceStartPhase::title() const {
  using Phase = RootSurfaceStartupPhase;
  switch (phase_) {
    case Phase::idle: return "";
    case Phase::installing: return "Installing local service\u2026";
    case Phase::starting: return "Starting local service\u2026";
    case Phase::waitingForBroker: return "Waiting for the local service\u2026";
    case Phase::checkingKeychain: return "Checking local vault access...";
    case Phase::ready: return "Orvane is on";
    case Phase::needsApproval: return "Needs macOS approval";
    case Phase::portConflict: return "Something else is using ORV's port";
    case Phase::staleBroker: return "A different local service is running";
    case Phase::startFailed:
    case Phase::failed: return "Orvane could not start";
    case Phase::timedOut: return "Startup is taking longer than expected";
  }
  // Reached only when phase_ matches none of the cases above, for example a value cast from
  // outside the listed enumerators.
  return "";
}

std::string LocalServiceStartPhase::detail() const {
  using Phase = RootSurfaceStartupPhase;
  switch (phase_) {
    case Phase::idle: return "";
    case Phase::installing: return "First run can take about a minute while Orvane sets up its private local service.";
    case Phase::starting: return "Bringing the local service back up on this Mac.";
    case Phase::waitingForBroker: return "The helper is starting and should answer shortly.";
    case Phase::checkingKeychain: return "Confirming Orvane can unlock from the owner-only local state file.";
    case Phase::ready: return "Apps can connect now. Your real app keys stay encrypted on this Mac.";
    case Phase::needsApproval: return "Unlock the vault before connecting apps or creating agent keys.";
    case Phase::portConflict: return "Close the other local service using this app's broker address, then Check Again.";
    case Phase::staleBroker:
      return "Another local service is on ORV's port. Repair & Restart to use this app's service.";
    case Phase::startFailed: return "Try Repair & Restart, open the logs, or quit and reopen Orvane.";
    case Phase::timedOut:
      return "It was stopped so the app stays responsive. Try Repair & Restart, open the logs, or quit and reopen "
             "Orvane.";
    // The detail is the caller's own message and may be empty: failed("") shows the shared failure
    // title with no detail.
    case Phase::failed: return message_;
  }
  return "";
}

}  // namespace orv
