/*
 * Chooses the main window's surface from startup and broker facts, and decides when the service
 * may hand the first-run views over to the dashboard. Both functions depend only on their
 * arguments, and select tests its cases in priority order, so the first case that matches wins.
 */
#include "core/RootSurfaceRouting.h"

namespace orv::RootSurfaceRouting {

RootSurface select(bool brokerReady, bool webViewLoadFailed, bool localServiceRepairRequired,
                   RootSurfaceStartupPhase localServicePhase, bool serviceInstalled, bool serviceLaunchAgentLoaded,
                   bool serviceBrokerListening, int64_t startupElapsedSeconds, int64_t brokerOfflineGraceSeconds) {
  // Failures win over everything, even a ready broker. A required repair forces the native shell
  // only once the service is installed.
  if (localServicePhase.isFailure() || (localServiceRepairRequired && serviceInstalled)) {
    return RootSurface::nativeShell;
  }
  if (brokerReady) return webViewLoadFailed ? RootSurface::webFallback : RootSurface::dashboard;
  if (webViewLoadFailed) return RootSurface::webFallback;
  if (localServicePhase == RootSurfaceStartupPhase::needsApproval) return RootSurface::firstRunWelcome;
  if (serviceLaunchAgentLoaded && serviceBrokerListening) return RootSurface::dashboard;
  const bool waitingOnBroker = localServicePhase == RootSurfaceStartupPhase::starting ||
                               localServicePhase == RootSurfaceStartupPhase::waitingForBroker;
  // Example with a grace of 5: phase starting, service installed, agent loaded and broker not
  // listening gives nativeShell at 5 seconds and splash at 4.
  if (waitingOnBroker && serviceInstalled && serviceLaunchAgentLoaded && !serviceBrokerListening &&
      startupElapsedSeconds >= brokerOfflineGraceSeconds) {
    return RootSurface::nativeShell;
  }
  if (localServicePhase.isWorking()) return RootSurface::splash;
  return RootSurface::firstRunWelcome;
}

bool serviceReadyForDashboardHandoff(bool statusListening, bool brokerListeningObserved, bool statusIsPortConflict,
                                     bool statusIsStaleBroker, bool statusIsStartFailed, bool statusIsUnavailable) {
  if (statusIsPortConflict || statusIsStaleBroker || statusIsStartFailed) return false;
  // An unavailable status blocks the handoff unless the broker was seen listening some other way.
  if (statusIsUnavailable && !brokerListeningObserved) return false;
  if (statusListening) return true;
  return brokerListeningObserved;
}

}  // namespace orv::RootSurfaceRouting
