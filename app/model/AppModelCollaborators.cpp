/*
 * Supplies the real collaborators behind the model's clock, service runner, port prober and broker
 * peer verifier. Each class forwards to the steady clock, the service controller, or the broker
 * probe and peer identity functions; the full peer verification is the one moved onto a worker
 * thread here.
 */
#include "app/model/AppModelCollaborators.h"

#include "app/session/BrokerProbes.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

namespace orv {

namespace {

class SystemClock final : public Clock {
 public:
  // Steady time, so deadlines built from it do not move with wall-clock changes.
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  QCoro::Task<void> sleep(std::chrono::milliseconds duration, const Cancellation& cancellation) override {
    return sleepUnlessCancelled(duration, cancellation);
  }
};

class ControllerServiceRunner final : public LocalServiceRunner {
 public:
  explicit ControllerServiceRunner(std::shared_ptr<const LocalServiceController> controller)
      : controller_(std::move(controller)) {}

  QCoro::Task<LocalServiceStatus> run(LocalServiceCommand command, std::optional<double> timeoutSeconds) override {
    return controller_->run(command, timeoutSeconds);
  }
  QCoro::Task<LocalServiceStatus> resetLocalVaultState() override { return controller_->resetLocalVaultState(); }

 private:
  std::shared_ptr<const LocalServiceController> controller_;
};

class LoopbackPortProber final : public PortProber {
 public:
  QCoro::Task<bool> loopbackPortIsListening(uint16_t port) override {
    return BrokerProbes::loopbackPortIsListening(port);
  }
};

// A plain function of the port alone, so QtConcurrent::run can call it on a worker thread.
BrokerPeerVerification verifyBrokerWithDefaults(int port) { return BrokerPeerIdentity::verifyBroker(port); }

class ProcessBrokerPeerVerifier final : public BrokerPeerVerifier {
 public:
  QCoro::Task<BrokerPeerVerification> verifyBroker(int port) override {
    // The process walk runs on the thread pool; the coroutine resumes when the future finishes.
    QFuture<BrokerPeerVerification> verification = QtConcurrent::run(verifyBrokerWithDefaults, port);
    co_return co_await verification;
  }

  // Runs on the caller's thread, with no hop to a worker.
  bool brokerListenersAreOurs(int port) override { return BrokerPeerIdentity::brokerListenersAreOurs(port); }
};

}  // namespace

std::shared_ptr<Clock> makeSystemClock() { return std::make_shared<SystemClock>(); }

std::shared_ptr<LocalServiceRunner> makeControllerServiceRunner(
    std::shared_ptr<const LocalServiceController> controller) {
  return std::make_shared<ControllerServiceRunner>(std::move(controller));
}

std::shared_ptr<PortProber> makeLoopbackPortProber() { return std::make_shared<LoopbackPortProber>(); }

std::shared_ptr<BrokerPeerVerifier> makeProcessBrokerPeerVerifier() {
  return std::make_shared<ProcessBrokerPeerVerifier>();
}

}  // namespace orv
