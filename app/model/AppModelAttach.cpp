/*
 * Moves the app from the service-start splash to the dashboard once the broker answers. A watchdog
 * probes the broker's loopback port until something accepts or a deadline passes; an accepted
 * probe during a start marks the broker as listening, brings the window forward and starts an
 * attach. The attach checks health, fetches health, posture and operator status together, requires
 * the system broker and a verified identity, may open an operator session, and sets the start
 * phase to ready unless macOS approval is still needed.
 */
#include "app/model/AppModel.h"
#include "app/model/BrokerAnswers.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/model/Outcome.h"
#include "app/model/RefreshDecisions.h"
#include "app/model/ServiceConditions.h"
#include "core/OperatorSessionRules.h"
#include "core/ServiceStatusCheck.h"

#include <QScopeGuard>

#include <chrono>
#include <memory>

namespace orv {

namespace {

using namespace std::chrono_literals;

// With a 30-second deadline this allows at most about 60 probes, fewer as each probe takes time
// too.
constexpr auto listenerProbePause = 500ms;
constexpr double attachRequestTimeoutSeconds = 6;

}  // namespace

void AppModel::cancelBrokerListenerHandoffWatchdog() {
  // Cancel, then drop the handle, so a later start sees no running watchdog.
  if (brokerListenerHandoffTask) brokerListenerHandoffTask->cancel();
  brokerListenerHandoffTask.reset();
}

void AppModel::startBrokerListenerHandoffWatchdog(int64_t deadlineSeconds) {
  if (brokerListenerHandoffTask) brokerListenerHandoffTask->cancel();
  // Seeded from the current status, so an already answering service counts as observed before any
  // probe.
  localServiceBrokerListeningObserved = ServiceConditions::isAnswering(localServiceStatus());

  const auto deadline = collaborators_.clock->now() + std::chrono::seconds(deadlineSeconds);
  const std::optional<uint16_t> port = brokerPort();
  if (!port) return;

  const ModelLoop loop;
  // The handle is kept before the watch starts, so cancelBrokerListenerHandoffWatchdog can stop
  // it; the watch itself is not awaited.
  brokerListenerHandoffTask = loop.handle();
  watchBrokerListener(*port, deadline, loop);
}

QCoro::Task<void> AppModel::watchBrokerListener(uint16_t port, std::chrono::steady_clock::time_point deadline,
                                                ModelLoop loop) {
  const Alive alive(*this);
  // The clock and prober are held locally so they stay valid across each suspension of the loop.
  const std::shared_ptr<Clock> clock = collaborators_.clock;
  const std::shared_ptr<PortProber> prober = collaborators_.portProber;
  try {
    // Stops on cancellation, on the model going away or at the deadline; reaching the deadline
    // starts no attach.
    while (!loop.cancelled() && alive && clock->now() < deadline) {
      const bool accepted = co_await prober->loopbackPortIsListening(port);
      // A stop that cancelled the watchdog while the probe ran must not see an attach.
      if (loop.cancelled() || !alive) break;
      if (accepted) {
        handleBrokerListeningObservedForDashboardHandoff();
        break;
      }
      co_await clock->sleep(listenerProbePause, alive.cancellation());
    }
  } catch (...) {
    // The watchdog is a convenience; the start and the shell's own watchdog still attach.
  }
  // Reached on every way out, including a swallowed throw, so the loop is always marked finished.
  loop.finish();
}

void AppModel::handleBrokerListeningObservedForDashboardHandoff() {
  // Acts only while a start is under way and the service is not in a repair state; otherwise an
  // accepting listener is ignored.
  if (!localServiceStartUnderWay()) return;
  if (ServiceConditions::isRepairState(localServiceStatus())) return;
  localServiceBrokerListeningObserved = true;
  localServiceMessage = std::string(ServiceStatusCheck::serviceRunningMessage);
  bringMainWindowForwardForDashboardHandoff();
  // Not awaited: the attach runs on by itself and, like every command, reports nothing by throwing.
  attachToObservedBrokerForDashboardHandoff();
}

QCoro::Task<void> AppModel::attachToObservedBrokerForDashboardHandoff() { return asCommand(attachSteps()); }

QCoro::Task<void> AppModel::attachSteps() {
  // Skips a repeated call, a broker already verified, and any call outside a start or during
  // repair.
  if (brokerAttachInProgress || serviceHealthyAndVerified() || !localServiceStartUnderWay() ||
      ServiceConditions::isRepairState(localServiceStatus())) {
    co_return;
  }
  const Alive alive(*this);
  brokerAttachInProgress = true;
  // Runs on every exit after this point, so the phase is reconciled and the Touch ID offer
  // withdrawn even when the attach gives up.
  const auto endStep = qScopeGuard([this, alive] {
    if (!alive) return;
    brokerAttachInProgress = false;
    reconcileStartPhase();
    migrateFirstRunVaultModeForExistingUsers();
    if (shouldOfferTouchIDSetup()) shouldOfferTouchIDSetup = false;
  });

  const bool healthy = co_await probeBrokerHealthDirect(brokerURL());
  if (!alive || !healthy) co_return;

  // All three are sent at once; a failure of any of them stores nothing.
  const QUrl url = brokerURL();
  const BrokerClient attachClient(attachRequestTimeoutSeconds);
  QCoro::Task<BrokerHealth> healthRequest = attachClient.get<BrokerHealth>(url, QStringLiteral("/health"));
  QCoro::Task<LocalPosture> postureRequest = attachClient.get<LocalPosture>(url, QStringLiteral("/v1/local-posture"));
  QCoro::Task<OperatorStatus> statusRequest =
      attachClient.get<OperatorStatus>(url, QStringLiteral("/v1/operator/status"));
  auto answers = co_await allOf(std::move(healthRequest), std::move(postureRequest), std::move(statusRequest));
  if (!alive || !answers) co_return;
  const auto& [answeredHealth, answeredPosture, answeredStatus] = *answers;
  // A broker that answers but is not the system one is left alone.
  if (!BrokerAnswers::namesSystemBroker(answeredHealth)) co_return;

  adoptBrokerAnswers(answeredHealth, answeredPosture, answeredStatus);
  localServiceBrokerListeningObserved = true;
  localServiceMessage = std::string(ServiceStatusCheck::serviceRunningMessage);

  // In the development lane, a broker whose posture does not match this runtime locks the operator
  // surfaces instead of being verified.
  if (runtimeIdentity().lane == ORVRuntimeLane::development &&
      !RefreshDecisions::developmentBrokerMatchesRuntime(answeredPosture, runtimeIdentity())) {
    brokerIdentityVerified = false;
    lockOperatorSurfaces(std::string(BrokerAnswers::Text::verifyDevelopmentBroker));
    co_return;
  }
  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!alive) co_return;
  if (!verified) {
    lockOperatorSurfaces(std::string(BrokerAnswers::Text::verifyBroker));
    co_return;
  }

  const OperatorStatus sessionStatus = answeredStatus;
  // A session is opened only when the broker has sessions on, none is held yet, and it unlocks
  // from a local file.
  if (sessionStatus.enabled && operatorSessionID().empty() && sessionStatus.unlockMethod == localFileUnlockMethod) {
    try {
      co_await ensureOperatorSession(sessionStatus);
    } catch (const std::exception&) {
      // Without a session the dashboard still loads; it asks for the unlock itself.
    }
    if (!alive) co_return;
  }

  statusMessage = std::string(ServiceStatusCheck::serviceRunningMessage);
  // Ready swaps the splash for the dashboard; while macOS approval is still needed the phase is
  // not set here.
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
