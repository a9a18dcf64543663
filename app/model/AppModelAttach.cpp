#include "app/model/AppModel.h"
#include "app/model/ModelLoop.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/model/ServiceConditions.h"
#include "support/Text.h"

#include <QPointer>
#include <QScopeGuard>

#include <chrono>

namespace orv {

namespace {

using namespace std::chrono_literals;

constexpr auto listenerProbePause = 500ms;
constexpr double attachRequestTimeoutSeconds = 6;

// Runs off the model: it holds the model weakly and its own references to the clock and prober.
QCoro::Task<void> watchBrokerListener(QPointer<AppModel> model, std::shared_ptr<Clock> clock,
                                      std::shared_ptr<PortProber> prober, uint16_t port,
                                      std::chrono::steady_clock::time_point deadline, ModelLoop loop) {
  try {
    while (!loop.cancelled() && model && clock->now() < deadline) {
      const bool accepted = co_await prober->loopbackPortIsListening(port);
      // A stop that cancelled the watchdog while the probe ran must not see an attach.
      if (loop.cancelled()) break;
      if (accepted) {
        if (model) model->handleBrokerListeningObservedForDashboardHandoff();
        break;
      }
      co_await clock->sleep(listenerProbePause);
    }
  } catch (...) {
    // The watchdog is a convenience; the start and the shell's own watchdog still attach.
  }
  loop.finish();
}

QCoro::Task<void> attachWhileModelExists(QPointer<AppModel> model) {
  try {
    if (model) co_await model->attachToObservedBrokerForDashboardHandoff();
  } catch (...) {
    // The attach step reports nothing: the start and the shell's watchdog try again.
  }
}

}  // namespace

void AppModel::startBrokerListenerHandoffWatchdog(int64_t deadlineSeconds) {
  if (brokerListenerHandoffTask) brokerListenerHandoffTask->cancel();
  localServiceBrokerListeningObserved = ServiceConditions::isAnswering(localServiceStatus());

  const auto deadline = collaborators_.clock->now() + std::chrono::seconds(deadlineSeconds);
  const int64_t port = brokerURL().port() >= 0 ? brokerURL().port() : runtimeIdentity().brokerPort;
  if (port < 0 || port > 65535) return;

  const ModelLoop loop;
  brokerListenerHandoffTask = loop.handle();
  watchBrokerListener(QPointer<AppModel>(this), collaborators_.clock, collaborators_.portProber,
                      static_cast<uint16_t>(port), deadline, loop);
}

void AppModel::handleBrokerListeningObservedForDashboardHandoff() {
  if (!localServiceStartUnderWay()) return;
  if (ServiceConditions::isRepairState(localServiceStatus())) return;
  localServiceBrokerListeningObserved = true;
  localServiceMessage = "Local service is running";
  bringMainWindowForwardForDashboardHandoff();
  attachWhileModelExists(QPointer<AppModel>(this));
}

QCoro::Task<void> AppModel::attachToObservedBrokerForDashboardHandoff() {
  if (brokerAttachInProgress || serviceHealthyAndVerified() || !localServiceStartUnderWay() ||
      ServiceConditions::isRepairState(localServiceStatus())) {
    co_return;
  }
  brokerAttachInProgress = true;
  const QPointer<AppModel> alive(this);
  const auto endStep = qScopeGuard([alive] {
    if (!alive) return;
    alive->brokerAttachInProgress = false;
    alive->reconcileStartPhase();
    alive->migrateFirstRunVaultModeForExistingUsers();
    if (alive->shouldOfferTouchIDSetup()) alive->shouldOfferTouchIDSetup = false;
  });

  const bool healthy = co_await probeBrokerHealthDirect(brokerURL());
  if (!alive || !healthy) co_return;

  // All three are sent at once; a failure of any of them stores nothing.
  const QUrl url = brokerURL();
  const BrokerClient attachClient(attachRequestTimeoutSeconds);
  auto healthRequest = attachClient.get<BrokerHealth>(url, QStringLiteral("/health"));
  auto postureRequest = attachClient.get<LocalPosture>(url, QStringLiteral("/v1/local-posture"));
  auto statusRequest = attachClient.get<OperatorStatus>(url, QStringLiteral("/v1/operator/status"));
  std::optional<BrokerHealth> answeredHealth;
  std::optional<LocalPosture> answeredPosture;
  std::optional<OperatorStatus> answeredStatus;
  try {
    answeredHealth = co_await std::move(healthRequest);
  } catch (const std::exception&) {
  }
  try {
    answeredPosture = co_await std::move(postureRequest);
  } catch (const std::exception&) {
  }
  try {
    answeredStatus = co_await std::move(statusRequest);
  } catch (const std::exception&) {
  }
  if (!alive || !answeredHealth || !answeredPosture || !answeredStatus) co_return;
  if (answeredHealth->service != std::optional<std::string>("tarnlink-broker")) co_return;

  health = *answeredHealth;
  localPosture = *answeredPosture;
  operatorStatus = *answeredStatus;
  if (answeredHealth->vault) {
    vaultStatus = *answeredHealth->vault;
    if (lowercased(trimmed(*answeredHealth->vault)) == "unconfigured") clearWebFirstRunCompleted();
  } else {
    vaultStatus = answeredHealth->ok ? "Local vault active" : "Locked";
  }
  localServiceBrokerListeningObserved = true;
  localServiceMessage = "Local service is running";

  if (runtimeIdentity().lane == ORVRuntimeLane::development && !developmentBrokerMatchesRuntime(*answeredPosture)) {
    brokerIdentityVerified = false;
    lockOperatorSurfaces("Verify the development broker identity before loading the dashboard.");
    co_return;
  }
  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!alive) co_return;
  if (!verified) {
    lockOperatorSurfaces("Verify the local broker before loading the dashboard.");
    co_return;
  }

  if (answeredStatus->enabled && operatorSessionID().empty() && answeredStatus->unlockMethod == "local-file") {
    try {
      co_await ensureOperatorSession(*answeredStatus);
    } catch (const std::exception&) {
      // Without a session the dashboard still loads; it asks for the unlock itself.
    }
    if (!alive) co_return;
  }

  statusMessage = "Local service is running";
  if (!needsMacOSApproval()) {
    ORVFirstRunDiagnostics::breadcrumb("handoff-attach: localServiceStartPhase = .ready (splash->dashboard root swap)");
    localServiceStartPhase = LocalServiceStartPhase::ready;
  }
}

void AppModel::bringMainWindowForwardForDashboardHandoff() {
  ORVFirstRunDiagnostics::breadcrumb("window-activate (dashboard-handoff driver)",
                                     ORVFirstRunDiagnostics::phaseName(localServiceStartPhase()));
  collaborators_.windowActivator->activateMainWindow();
}

}  // namespace orv
