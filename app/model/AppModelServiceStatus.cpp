#include "app/model/AppModel.h"

#include "app/session/BrokerProbes.h"
#include "app/model/ORVBrokerURLTrust.h"
#include "app/model/ServiceConditions.h"
#include "core/ServiceStatusCheck.h"

#include <exception>
#include <functional>

namespace orv {

namespace {

ServiceStatusCheck::Conditions conditionsOf(const LocalServiceStatus& status) {
  return ServiceStatusCheck::Conditions{
      .answering = ServiceConditions::isAnswering(status),
      .portConflict = ServiceConditions::isPortConflict(status),
      .staleOrMismatched = ServiceConditions::isStaleOrMismatched(status),
      .startFailed = ServiceConditions::isStartFailed(status),
  };
}

}  // namespace

QCoro::Task<void> AppModel::refreshLocalServiceStatus() {
  std::optional<LocalServiceStatus> record;
  std::string failure;
  try {
    record = co_await localService->run(LocalServiceCommand::status, std::nullopt);
  } catch (const std::exception& error) {
    failure = error.what();
  }

  if (record) {
    localServiceStatus = *record;
    const ServiceStatusCheck::Conditions conditions = conditionsOf(*record);
    localServiceBrokerListeningObserved = conditions.answering;
    if (!ServiceStatusCheck::settlesListening(conditions)) {
      const bool answered = co_await probeBrokerHealthDirect(brokerURL());
      if (answered) localServiceBrokerListeningObserved = true;
    }
    localServiceMessage =
        std::string(ServiceStatusCheck::serviceMessage(conditions, localServiceBrokerListeningObserved()));
    co_return;
  }

  localServiceStatus =
      LocalServiceStatus::unavailable(std::string(ServiceStatusCheck::unavailableStatusWord), runtimeIdentity());
  const bool answered = co_await probeBrokerHealthDirect(brokerURL());
  localServiceBrokerListeningObserved = answered;
  if (answered) {
    localServiceMessage = std::string(ServiceStatusCheck::serviceRunningMessage);
    co_return;
  }
  localServiceMessage = failure;
  health = BrokerHealth{.ok = false, .service = std::nullopt, .error = failure, .vault = std::nullopt};
  localPosture = LocalPosture{};
  brokerIdentityVerified = false;
  lockOperatorSurfaces(std::string(ServiceStatusCheck::statusUnavailableMessage));
}

QCoro::Task<bool> AppModel::waitForBrokerListening(int deadlineSeconds) {
  Clock& clock = *collaborators_.clock;
  const auto deadline = clock.now() + std::chrono::seconds(deadlineSeconds);
  const double pollTimeout = std::chrono::duration<double>(ServiceStatusCheck::listeningPollTimeout).count();
  while (clock.now() < deadline) {
    std::optional<LocalServiceStatus> polled;
    try {
      polled = co_await localService->run(LocalServiceCommand::status, pollTimeout);
    } catch (const std::exception&) {
      // A failed poll is retried until the deadline.
    }
    if (polled) {
      localServiceStatus = *polled;
      const ServiceStatusCheck::Conditions conditions = conditionsOf(*polled);
      localServiceBrokerListeningObserved = conditions.answering;
      switch (ServiceStatusCheck::listeningPoll(conditions)) {
        case ServiceStatusCheck::ListeningPoll::listening: co_return true;
        case ServiceStatusCheck::ListeningPoll::givenUp: co_return false;
        case ServiceStatusCheck::ListeningPoll::keepWaiting: break;
      }
    }
    co_await clock.sleep(ServiceStatusCheck::listeningPollPause);
  }
  co_return ServiceConditions::isAnswering(localServiceStatus());
}

QCoro::Task<bool> AppModel::loopbackPortIsListening(uint16_t port) {
  const std::shared_ptr<PortProber> prober = collaborators_.portProber;
  const bool listening = co_await prober->loopbackPortIsListening(port);
  co_return listening;
}

QCoro::Task<bool> AppModel::probeBrokerHealthDirect(QUrl url) {
  const std::shared_ptr<PortProber> prober = collaborators_.portProber;
  const BrokerProbes::PortProbe probePort = [prober](uint16_t port) { return prober->loopbackPortIsListening(port); };
  const bool healthy = co_await BrokerProbes::probeBrokerHealthDirect(std::move(url), probePort);
  co_return healthy;
}

QCoro::Task<bool> AppModel::ensureBrokerIdentityVerified() {
  const QUrl url = brokerURL();
  if (!ORVBrokerURLTrust::isTrustedLoopbackURL(runtimeIdentity(), url)) {
    brokerIdentityVerified = false;
    co_return false;
  }
  const std::shared_ptr<BrokerPeerVerifier> verifier = collaborators_.peerVerifier;
  const BrokerPeerVerification verification = co_await verifier->verifyBroker(url.port());
  brokerIdentityVerified = verification.trust.isTrusted();
  co_return brokerIdentityVerified();
}

}  // namespace orv
