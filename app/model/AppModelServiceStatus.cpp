/*
 * Reads the local service's status and decides whether its broker is listening, falling back to a
 * direct health probe when the status cannot settle that or the status call fails.
 * refreshLocalServiceStatusSteps stores status, listening flag and service message. When the
 * status fails and no broker answers, it clears health, posture and identity and locks the
 * operator surfaces. waitForBrokerListening polls with a short per-call timeout until it is
 * listening, has given up, or reaches the deadline. ensureBrokerIdentityVerified accepts only a
 * trusted loopback URL, then verifies the peer and drops answers that arrive after the broker
 * address changed.
 */
#include "app/model/AppModel.h"

#include "app/model/ORVBrokerURLTrust.h"
#include "app/model/Outcome.h"
#include "app/model/ServiceConditions.h"
#include "app/session/BrokerProbes.h"
#include "core/ServiceStatusCheck.h"

#include <functional>
#include <memory>

namespace orv {

namespace {

// Packs the four status tests into the form ServiceStatusCheck's decisions take.
ServiceStatusCheck::Conditions conditionsOf(const LocalServiceStatus& status) {
  return ServiceStatusCheck::Conditions{
      .answering = ServiceConditions::isAnswering(status),
      .portConflict = ServiceConditions::isPortConflict(status),
      .staleOrMismatched = ServiceConditions::isStaleOrMismatched(status),
      .startFailed = ServiceConditions::isStartFailed(status),
  };
}

}  // namespace

QCoro::Task<void> AppModel::refreshLocalServiceStatus() { return asCommand(refreshLocalServiceStatusSteps()); }

QCoro::Task<void> AppModel::refreshLocalServiceStatusSteps() {
  const Alive alive(*this);
  const std::shared_ptr<LocalServiceRunner> runner = localService;
  Outcome<LocalServiceStatus> record = co_await outcomeOf(runner->run(LocalServiceCommand::status, std::nullopt));
  if (!alive) co_return;

  if (record) {
    localServiceStatus = *record;
    const ServiceStatusCheck::Conditions conditions = conditionsOf(*record);
    // Set from the status first; the probe below can only raise it to true, never lower it.
    localServiceBrokerListeningObserved = conditions.answering;
    // The probe runs only when the status leaves listening undecided.
    if (!ServiceStatusCheck::settlesListening(conditions)) {
      const bool answered = co_await probeBrokerHealthDirect(brokerURL());
      if (!alive) co_return;
      if (answered) localServiceBrokerListeningObserved = true;
    }
    localServiceMessage =
        std::string(ServiceStatusCheck::serviceMessage(conditions, localServiceBrokerListeningObserved()));
    co_return;
  }

  // Marked unavailable before the probe, so even an answering broker leaves the status unavailable
  // while the message says running.
  localServiceStatus =
      LocalServiceStatus::unavailable(std::string(ServiceStatusCheck::unavailableStatusWord), runtimeIdentity());
  const bool answered = co_await probeBrokerHealthDirect(brokerURL());
  if (!alive) co_return;
  localServiceBrokerListeningObserved = answered;
  // A broker that answers keeps its health, posture and identity; only a silent one clears them
  // below.
  if (answered) {
    localServiceMessage = std::string(ServiceStatusCheck::serviceRunningMessage);
    co_return;
  }
  const std::string& failure = record.failure();
  localServiceMessage = failure;
  health = BrokerHealth{.ok = false, .service = std::nullopt, .error = failure, .vault = std::nullopt};
  localPosture = LocalPosture{};
  brokerIdentityVerified = false;
  lockOperatorSurfaces(std::string(ServiceStatusCheck::statusUnavailableMessage));
}

QCoro::Task<bool> AppModel::waitForBrokerListening(int deadlineSeconds) {
  const Alive alive(*this);
  const std::shared_ptr<Clock> clock = collaborators_.clock;
  const std::shared_ptr<LocalServiceRunner> runner = localService;
  // Measured on the collaborator clock, which also does the sleeping, so both agree on elapsed
  // time.
  const auto deadline = clock->now() + std::chrono::seconds(deadlineSeconds);
  // The runner takes its timeout as seconds in a double.
  const double pollTimeout = std::chrono::duration<double>(ServiceStatusCheck::listeningPollTimeout).count();
  // With a deadline of zero or less no poll runs and the answer comes from the stored status.
  while (clock->now() < deadline) {
    // A failed poll is retried until the deadline.
    Outcome<LocalServiceStatus> polled = co_await outcomeOf(runner->run(LocalServiceCommand::status, pollTimeout));
    if (!alive) co_return false;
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
    // The pause follows every poll, failed or still waiting.
    co_await clock->sleep(ServiceStatusCheck::listeningPollPause, alive.cancellation());
    if (!alive) co_return false;
  }
  // At the deadline the last stored status decides; if every poll failed, that status predates the
  // wait.
  co_return ServiceConditions::isAnswering(localServiceStatus());
}

QCoro::Task<bool> AppModel::loopbackPortIsListening(uint16_t port) {
  const std::shared_ptr<PortProber> prober = collaborators_.portProber;
  const bool listening = co_await prober->loopbackPortIsListening(port);
  co_return listening;
}

QCoro::Task<bool> AppModel::probeBrokerHealthDirect(QUrl url) {
  const std::shared_ptr<PortProber> prober = collaborators_.portProber;
  // The prober is passed as a plain function, so the health probe needs only a port check.
  const BrokerProbes::PortProbe probePort = [prober](uint16_t port) { return prober->loopbackPortIsListening(port); };
  const bool healthy = co_await BrokerProbes::probeBrokerHealthDirect(std::move(url), probePort);
  co_return healthy;
}

QCoro::Task<bool> AppModel::ensureBrokerIdentityVerified() {
  const QUrl url = brokerURL();
  // An untrusted URL clears the flag without contacting the peer.
  if (!ORVBrokerURLTrust::isTrustedLoopbackURL(runtimeIdentity(), url)) {
    brokerIdentityVerified = false;
    co_return false;
  }
  const Alive alive(*this);
  // Captured before the await so a change of address during verification can be detected.
  const uint64_t generation = brokerAddressGeneration;
  const std::shared_ptr<BrokerPeerVerifier> verifier = collaborators_.peerVerifier;
  const BrokerPeerVerification verification = co_await verifier->verifyBroker(url.port());
  if (!alive) co_return false;
  // The address changed during the check: its answer is about the old one and counts for nothing.
  if (generation != brokerAddressGeneration) co_return false;
  // A verification that is not trusted clears a flag that was set before.
  brokerIdentityVerified = verification.trust.isTrusted();
  co_return brokerIdentityVerified();
}

}  // namespace orv
