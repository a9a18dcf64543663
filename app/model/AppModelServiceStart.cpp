/*
 * Runs the local service's start, repair and stop commands, and keeps the start phase, status line
 * and elapsed-seconds count in step with them. installOrStartSteps sets a phase, starts a
 * per-second ticker and a listener watchdog, then runs the runner's install command. It then walks
 * the returned status through port-conflict, stale, start-failed and not-answering checks, and a
 * final refresh settles on ready, approval or a failure phase. The in-progress flag, cleared by a
 * scope guard, makes a second start or stop return at once while one is running.
 * confirmStartOrRepairSteps tries reconciliation first for failed or stale services; stopSteps
 * clears health so the following refresh judges the service afresh.
 */
#include "app/model/ModelOperation.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/model/Outcome.h"
#include "app/model/ServiceConditions.h"
#include "app/service/LocalServiceControlError.h"

#include <QScopeGuard>

#include <chrono>
#include <memory>

namespace orv {

namespace {

using namespace std::chrono_literals;

// Seconds given to the listener handoff watchdog at the start of each start; the end-of-start
// guard leaves that watchdog running.
constexpr int64_t startListenerWatchdogSeconds = 90;
// Upper bound for polling a not-yet-answering broker before the start gives up as timed out or
// start-failed.
constexpr int64_t brokerListeningWaitSeconds = 30;

// Whether the script run failed by running out of time.
bool ranOutOfTime(const OutcomeFailure& run) {
  // readError yields nothing when the failure holds no LocalServiceControlError, so any other
  // failure counts as not timed out.
  return run
      .readError<LocalServiceControlError>([](const LocalServiceControlError& error) {
        return error.kind() == LocalServiceControlError::Kind::timedOut;
      })
      .value_or(false);
}

}  // namespace

// A phase with an empty title or detail leaves the previous status or service message in place
// rather than blanking it.
void AppModel::setStartPhase(const LocalServiceStartPhase& phase) {
  ORVFirstRunDiagnostics::breadcrumb("setStartPhase", ORVFirstRunDiagnostics::phaseName(phase));
  localServiceStartPhase = phase;
  if (const std::string title = phase.title(); !title.empty()) statusMessage = title;
  if (const std::string detail = phase.detail(); !detail.empty()) localServiceMessage = detail;
}

// The count restarts at zero, and any earlier ticker is cancelled first so two tickers never add
// to the same count.
void AppModel::startStartElapsedTicker() {
  localServiceStartElapsedSeconds = 0;
  if (startElapsedTask) startElapsedTask->cancel();
  const ModelLoop loop;
  startElapsedTask = loop.handle();
  // Started without awaiting; the stored handle is the only way to stop it, which the start's
  // guard does.
  tickElapsedSeconds(loop);
}

QCoro::Task<void> AppModel::tickElapsedSeconds(ModelLoop loop) {
  const Alive alive(*this);
  const std::shared_ptr<Clock> clock = collaborators_.clock;
  try {
    while (!loop.cancelled() && alive) {
      co_await clock->sleep(1s, alive.cancellation());
      // Checked again after the sleep: cancellation or the model going away during the one-second
      // wait must not add a last second.
      if (loop.cancelled() || !alive) break;
      localServiceStartElapsedSeconds = localServiceStartElapsedSeconds() + 1;
    }
  } catch (...) {
    // A failing sleep only ends the count.
  }
  loop.finish();
}

QCoro::Task<void> AppModel::installOrStartLocalService() { return asCommand(installOrStartSteps()); }

QCoro::Task<void> AppModel::installOrStartSteps() {
  using namespace ServiceConditions;
  // Another start or stop holds the flag, so this call does nothing.
  if (localServiceActionInProgress()) co_return;
  const Alive alive(*this);
  // Held in a local shared pointer so the runner stays alive across the awaits below.
  const std::shared_ptr<LocalServiceRunner> runner = localService;
  localServiceActionInProgress = true;
  // Every way out: the guard drops and the ticker stops; its last count and the watchdog stay.
  const auto endStep = qScopeGuard([this, alive] {
    // The guard also runs after the model is gone; then no field is touched.
    if (!alive) return;
    localServiceActionInProgress = false;
    if (startElapsedTask) startElapsedTask->cancel();
    startElapsedTask.reset();
  });

  // A port already in use skips the install entirely; only the status is re-read.
  if (isPortConflict(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::portConflict);
    co_await refreshLocalServiceStatusSteps();
    co_return;
  }

  setStartPhase(isInstalled(localServiceStatus()) ? LocalServiceStartPhase::starting
                                                  : LocalServiceStartPhase::installing);
  startStartElapsedTicker();
  startBrokerListenerHandoffWatchdog(startListenerWatchdogSeconds);

  // The install command runs whether or not the service is installed, and its answer becomes the
  // new status.
  QCoro::Task<Outcome<LocalServiceStatus>> installing =
      attempt(runner->run(LocalServiceCommand::install, std::nullopt), FailureWording::brokerWords);
  const Outcome<LocalServiceStatus> installed = co_await std::move(installing);
  if (!alive) co_return;
  if (!installed) {
    setStartPhase(ranOutOfTime(installed) ? LocalServiceStartPhase::timedOut
                                          : LocalServiceStartPhase::failed(installed.failure()));
    co_await refreshLocalServiceStatusSteps();
    co_return;
  }
  localServiceStatus = *installed;

  // From here on the checks use the status the install returned, and a stop uses the full refresh
  // rather than the status-only one.
  if (isPortConflict(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::portConflict);
    co_await refreshSteps();
    co_return;
  }
  if (isStaleOrMismatched(localServiceStatus())) {
    // If reconciliation replaced the broker, the start carries on to the start-failed and
    // answering checks.
    const bool replaced = co_await reconcileServiceOnLaunchSteps();
    if (!alive) co_return;
    if (!replaced) {
      setStartPhase(LocalServiceStartPhase::staleBroker);
      co_await refreshSteps();
      co_return;
    }
  }
  if (isStartFailed(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::startFailed);
    co_await refreshSteps();
    co_return;
  }
  if (!isAnswering(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::waitingForBroker);
    // If the poll gives up, the last polled status decides between start-failed and timed out.
    const bool listening = co_await waitForBrokerListening(brokerListeningWaitSeconds);
    if (!alive) co_return;
    if (!listening) {
      setStartPhase(isStartFailed(localServiceStatus()) ? LocalServiceStartPhase::startFailed
                                                        : LocalServiceStartPhase::timedOut);
      co_await refreshLocalServiceStatusSteps();
      co_return;
    }
  }

  // The final phase is chosen from the state this full refresh leaves, not from the install's
  // answer.
  setStartPhase(LocalServiceStartPhase::checkingKeychain);
  co_await refreshSteps();
  if (!alive) co_return;

  // Order matters: healthy and verified wins even if a conflict flag is still set, then conflict,
  // then stale, else start-failed.
  if (serviceHealthyAndVerified()) {
    setStartPhase(needsMacOSApproval() ? LocalServiceStartPhase::needsApproval : LocalServiceStartPhase::ready);
    bringMainWindowForwardForDashboardHandoff();
  } else if (isPortConflict(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::portConflict);
  } else if (isStaleOrMismatched(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::staleBroker);
  } else {
    setStartPhase(LocalServiceStartPhase::startFailed);
  }
}

QCoro::Task<void> AppModel::confirmLocalServiceStartOrRepair() { return asCommand(confirmStartOrRepairSteps()); }

QCoro::Task<void> AppModel::confirmStartOrRepairSteps() {
  using namespace ServiceConditions;
  const Alive alive(*this);
  // A snapshot taken on entry; the choice below does not see later status changes.
  const LocalServiceStatus status = localServiceStatus();
  if (isStartFailed(status) || isStaleOrMismatched(status) || localServiceUnavailableNeedsManualCheck()) {
    const bool kept = co_await reconcileServiceOnLaunchSteps();
    if (!alive) co_return;
    if (kept) {
      co_await refreshSteps();
    } else {
      // Reconciliation did not keep the service, so a fresh start follows; it returns at once if
      // another action holds the flag.
      co_await installOrStartSteps();
    }
    co_return;
  }
  co_await installOrStartSteps();
}

QCoro::Task<void> AppModel::stopLocalService() { return asCommand(stopSteps()); }

QCoro::Task<void> AppModel::stopSteps() {
  if (localServiceActionInProgress()) co_return;
  const Alive alive(*this);
  const std::shared_ptr<LocalServiceRunner> runner = localService;
  localServiceActionInProgress = true;
  const auto endStep = qScopeGuard([this, alive] {
    if (alive) localServiceActionInProgress = false;
  });

  statusMessage = "Stopping ORV local service";
  // Cancelled before the stop runs, and the listening flag is cleared, so neither refers to the
  // broker about to go away.
  cancelBrokerListenerHandoffWatchdog();
  localServiceBrokerListeningObserved = false;

  Outcome<LocalServiceStatus> stopped = co_await outcomeOf(runner->run(LocalServiceCommand::stop, std::nullopt));
  if (!alive) co_return;
  if (!stopped) {
    // The failure is reported and also shown as the service message; the stored status stays as it
    // was.
    fail(stopped.failure());
    localServiceMessage = stopped.failure();
    co_return;
  }
  localServiceStatus = *stopped;
  localServiceMessage = "Local service stopped";
  // The last health answer came from the broker just stopped: the refresh must judge the service
  // afresh, not keep it "on" because that old answer was good when the new requests fail.
  health = BrokerHealth{.ok = false, .service = std::nullopt, .error = std::nullopt, .vault = health().vault};
  // Cleared with the health so the next use must pass the identity check again.
  brokerIdentityVerified = false;
  co_await refreshSteps();
}

}  // namespace orv
