#pragma once

#include <cstdint>

namespace orv {

// What the main window shows.
enum class RootSurface { dashboard, webFallback, firstRunWelcome, nativeShell, splash };

// The start phase as the surface choice sees it (a failure with a message is just `failed`).
class RootSurfaceStartupPhase {
 public:
  enum Value {
    idle,
    installing,
    starting,
    waitingForBroker,
    checkingKeychain,
    ready,
    needsApproval,
    portConflict,
    staleBroker,
    startFailed,
    timedOut,
    failed,
  };

  constexpr RootSurfaceStartupPhase(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  constexpr bool isWorking() const {
    return value_ == installing || value_ == starting || value_ == waitingForBroker || value_ == checkingKeychain;
  }
  constexpr bool isFailure() const {
    return value_ == portConflict || value_ == staleBroker || value_ == startFailed || value_ == timedOut ||
           value_ == failed;
  }

 private:
  Value value_;
};

namespace RootSurfaceRouting {

// How long the broker may stay offline after a start before the window gives up waiting for it.
inline constexpr int64_t offlineGraceSeconds = 5;

RootSurface select(bool brokerReady, bool webViewLoadFailed, bool localServiceRepairRequired,
                   RootSurfaceStartupPhase localServicePhase, bool serviceInstalled, bool serviceLaunchAgentLoaded,
                   bool serviceBrokerListening, int64_t startupElapsedSeconds, int64_t brokerOfflineGraceSeconds);

// Whether the service is far enough along for the dashboard to take over from the first-run views.
bool serviceReadyForDashboardHandoff(bool statusListening, bool brokerListeningObserved, bool statusIsPortConflict,
                                     bool statusIsStaleBroker, bool statusIsStartFailed, bool statusIsUnavailable);

}  // namespace RootSurfaceRouting

}  // namespace orv
