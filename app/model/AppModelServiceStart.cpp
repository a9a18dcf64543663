#include "app/model/AppModel.h"
#include "app/service/LocalServiceControlError.h"
#include "app/model/ModelLoop.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/model/ServiceConditions.h"

#include <QPointer>
#include <QScopeGuard>

#include <chrono>

namespace orv {

namespace {

using namespace std::chrono_literals;

constexpr int64_t startListenerWatchdogSeconds = 90;
constexpr int64_t brokerListeningWaitSeconds = 30;

// Holds the model weakly: the model may go away while the loop sleeps.
QCoro::Task<void> tickElapsedSeconds(QPointer<AppModel> model, std::shared_ptr<Clock> clock, ModelLoop loop) {
  try {
    while (!loop.cancelled() && model) {
      co_await clock->sleep(1s);
      if (loop.cancelled() || !model) break;
      model->localServiceStartElapsedSeconds = model->localServiceStartElapsedSeconds() + 1;
    }
  } catch (...) {
    // A failing sleep only ends the count.
  }
  loop.finish();
}

}  // namespace

void AppModel::setStartPhase(const LocalServiceStartPhase& phase) {
  ORVFirstRunDiagnostics::breadcrumb("setStartPhase", ORVFirstRunDiagnostics::phaseName(phase));
  localServiceStartPhase = phase;
  if (const std::string title = phase.title(); !title.empty()) statusMessage = title;
  if (const std::string detail = phase.detail(); !detail.empty()) localServiceMessage = detail;
}

void AppModel::startStartElapsedTicker() {
  localServiceStartElapsedSeconds = 0;
  if (startElapsedTask) startElapsedTask->cancel();
  const ModelLoop loop;
  startElapsedTask = loop.handle();
  tickElapsedSeconds(QPointer<AppModel>(this), collaborators_.clock, loop);
}

QCoro::Task<void> AppModel::installOrStartLocalService() {
  using namespace ServiceConditions;
  if (localServiceActionInProgress()) co_return;
  localServiceActionInProgress = true;
  const QPointer<AppModel> alive(this);
  // Every way out: the guard drops and the ticker stops; its last count and the watchdog stay.
  const auto endStep = qScopeGuard([alive] {
    if (!alive) return;
    alive->localServiceActionInProgress = false;
    if (alive->startElapsedTask) alive->startElapsedTask->cancel();
    alive->startElapsedTask.reset();
  });

  if (isPortConflict(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::portConflict);
    co_await refreshLocalServiceStatus();
    co_return;
  }

  setStartPhase(isInstalled(localServiceStatus()) ? LocalServiceStartPhase::starting
                                                  : LocalServiceStartPhase::installing);
  startStartElapsedTicker();
  startBrokerListenerHandoffWatchdog(startListenerWatchdogSeconds);

  std::optional<LocalServiceStatus> installed;
  std::optional<LocalServiceStartPhase> failure;
  try {
    installed = co_await localService->run(LocalServiceCommand::install, std::nullopt);
  } catch (const LocalServiceControlError& error) {
    failure = error.kind() == LocalServiceControlError::Kind::timedOut ? LocalServiceStartPhase::timedOut
                                                                       : LocalServiceStartPhase::failed(error.what());
  } catch (const std::exception& error) {
    failure = LocalServiceStartPhase::failed(error.what());
  }
  if (!alive) co_return;
  if (failure) {
    setStartPhase(*failure);
    co_await refreshLocalServiceStatus();
    co_return;
  }
  localServiceStatus = *installed;

  if (isPortConflict(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::portConflict);
    co_await refresh();
    co_return;
  }
  if (isStaleOrMismatched(localServiceStatus())) {
    const bool replaced = co_await reconcileServiceOnLaunch();
    if (!alive) co_return;
    if (!replaced) {
      setStartPhase(LocalServiceStartPhase::staleBroker);
      co_await refresh();
      co_return;
    }
  }
  if (isStartFailed(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::startFailed);
    co_await refresh();
    co_return;
  }
  if (!isAnswering(localServiceStatus())) {
    setStartPhase(LocalServiceStartPhase::waitingForBroker);
    const bool listening = co_await waitForBrokerListening(brokerListeningWaitSeconds);
    if (!alive) co_return;
    if (!listening) {
      setStartPhase(isStartFailed(localServiceStatus()) ? LocalServiceStartPhase::startFailed
                                                        : LocalServiceStartPhase::timedOut);
      co_await refreshLocalServiceStatus();
      co_return;
    }
  }

  setStartPhase(LocalServiceStartPhase::checkingKeychain);
  co_await refresh();
  if (!alive) co_return;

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

QCoro::Task<void> AppModel::confirmLocalServiceStartOrRepair() {
  using namespace ServiceConditions;
  const LocalServiceStatus status = localServiceStatus();
  if (isStartFailed(status) || isStaleOrMismatched(status) || localServiceUnavailableNeedsManualCheck()) {
    const QPointer<AppModel> alive(this);
    const bool kept = co_await reconcileServiceOnLaunch();
    if (!alive) co_return;
    if (kept) {
      co_await refresh();
    } else {
      co_await installOrStartLocalService();
    }
    co_return;
  }
  co_await installOrStartLocalService();
}

QCoro::Task<void> AppModel::stopLocalService() {
  if (localServiceActionInProgress()) co_return;
  localServiceActionInProgress = true;
  const QPointer<AppModel> alive(this);
  const auto endStep = qScopeGuard([alive] {
    if (alive) alive->localServiceActionInProgress = false;
  });

  statusMessage = "Stopping ORV local service";
  if (brokerListenerHandoffTask) brokerListenerHandoffTask->cancel();
  brokerListenerHandoffTask.reset();
  localServiceBrokerListeningObserved = false;

  std::optional<LocalServiceStatus> stopped;
  std::string failure;
  try {
    stopped = co_await localService->run(LocalServiceCommand::stop, std::nullopt);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!alive) co_return;
  if (!stopped) {
    fail(failure);
    localServiceMessage = failure;
    co_return;
  }
  localServiceStatus = *stopped;
  localServiceMessage = "Local service stopped";
  co_await refresh();
}

}  // namespace orv
