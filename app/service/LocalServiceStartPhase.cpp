#include "app/service/LocalServiceStartPhase.h"

namespace orv {

const LocalServiceStartPhase LocalServiceStartPhase::idle{Kind::idle};
const LocalServiceStartPhase LocalServiceStartPhase::installing{Kind::installing};
const LocalServiceStartPhase LocalServiceStartPhase::starting{Kind::starting};
const LocalServiceStartPhase LocalServiceStartPhase::waitingForBroker{Kind::waitingForBroker};
const LocalServiceStartPhase LocalServiceStartPhase::checkingKeychain{Kind::checkingKeychain};
const LocalServiceStartPhase LocalServiceStartPhase::ready{Kind::ready};
const LocalServiceStartPhase LocalServiceStartPhase::needsApproval{Kind::needsApproval};
const LocalServiceStartPhase LocalServiceStartPhase::portConflict{Kind::portConflict};
const LocalServiceStartPhase LocalServiceStartPhase::staleBroker{Kind::staleBroker};
const LocalServiceStartPhase LocalServiceStartPhase::startFailed{Kind::startFailed};
const LocalServiceStartPhase LocalServiceStartPhase::timedOut{Kind::timedOut};

LocalServiceStartPhase LocalServiceStartPhase::failed(std::string message) {
  return LocalServiceStartPhase(Kind::failed, std::move(message));
}

std::string LocalServiceStartPhase::title() const {
  switch (kind_) {
    case Kind::idle: return "";
    case Kind::installing: return "Installing local service\u2026";
    case Kind::starting: return "Starting local service\u2026";
    case Kind::waitingForBroker: return "Waiting for the local service\u2026";
    case Kind::checkingKeychain: return "Checking local vault access...";
    case Kind::ready: return "Orvane is on";
    case Kind::needsApproval: return "Needs macOS approval";
    case Kind::portConflict: return "Something else is using ORV's port";
    case Kind::staleBroker: return "A different local service is running";
    case Kind::startFailed:
    case Kind::failed: return "Orvane could not start";
    case Kind::timedOut: return "Startup is taking longer than expected";
  }
  return "";
}

std::string LocalServiceStartPhase::detail() const {
  switch (kind_) {
    case Kind::idle: return "";
    case Kind::installing: return "First run can take about a minute while Orvane sets up its private local service.";
    case Kind::starting: return "Bringing the local service back up on this Mac.";
    case Kind::waitingForBroker: return "The helper is starting and should answer shortly.";
    case Kind::checkingKeychain: return "Confirming Orvane can unlock from the owner-only local state file.";
    case Kind::ready: return "Apps can connect now. Your real app keys stay encrypted on this Mac.";
    case Kind::needsApproval: return "Unlock the vault before connecting apps or creating agent keys.";
    case Kind::portConflict: return "Close the other local service using this app's broker address, then Check Again.";
    case Kind::staleBroker:
      return "Another local service is on ORV's port. Repair & Restart to use this app's service.";
    case Kind::startFailed: return "Try Repair & Restart, open the logs, or quit and reopen Orvane.";
    case Kind::timedOut:
      return "It was stopped so the app stays responsive. Try Repair & Restart, open the logs, or quit and reopen "
             "Orvane.";
    case Kind::failed: return message_;
  }
  return "";
}

RootSurfaceStartupPhase LocalServiceStartPhase::rootSurfacePhase() const {
  using Phase = RootSurfaceStartupPhase;
  switch (kind_) {
    case Kind::idle: return Phase::idle;
    case Kind::installing: return Phase::installing;
    case Kind::starting: return Phase::starting;
    case Kind::waitingForBroker: return Phase::waitingForBroker;
    case Kind::checkingKeychain: return Phase::checkingKeychain;
    case Kind::ready: return Phase::ready;
    case Kind::needsApproval: return Phase::needsApproval;
    case Kind::portConflict: return Phase::portConflict;
    case Kind::staleBroker: return Phase::staleBroker;
    case Kind::startFailed: return Phase::startFailed;
    case Kind::timedOut: return Phase::timedOut;
    case Kind::failed: return Phase::failed;
  }
  return Phase::idle;
}

}  // namespace orv
