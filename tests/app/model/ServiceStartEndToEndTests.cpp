#include "app/model/AppModel.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/service/LocalServiceController.h"
#include "app/service/ServiceRunLock.h"
#include "platform/LoopbackPortProbe.h"
#include "tests/app/model/PhasePrinting.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FastClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingLogWriter.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInBrokerProcess.h"
#include "tests/support/StandInService.h"
#include "tests/support/TestTime.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real script runs, recorded. Optionally `install` starts no broker (it only reports the
// status), and the answer of `install` can be held back until the model has attached.
class RecordingServiceRunner final : public LocalServiceRunner {
 public:
  explicit RecordingServiceRunner(std::shared_ptr<LocalServiceRunner> script) : script_(std::move(script)) {}

  QCoro::Task<LocalServiceStatus> run(LocalServiceCommand command, std::optional<double> timeoutSeconds) override {
    commands.push_back(command);
    const bool install = command == LocalServiceCommand::install;
    LocalServiceStatus status =
        co_await script_->run(install && installStartsNoBroker ? LocalServiceCommand::status : command, timeoutSeconds);
    if (install && holdInstallAnswerUntil) {
      const auto giveUp = std::chrono::steady_clock::now() + test::realWait(20s);
      while (!holdInstallAnswerUntil() && std::chrono::steady_clock::now() < giveUp) co_await QCoro::sleepFor(10ms);
    }
    co_return status;
  }
  QCoro::Task<LocalServiceStatus> resetLocalVaultState() override { return script_->resetLocalVaultState(); }

  long count(LocalServiceCommand command) const { return std::count(commands.begin(), commands.end(), command); }

  std::vector<LocalServiceCommand> commands;
  bool installStartsNoBroker = false;
  std::function<bool()> holdInstallAnswerUntil;

 private:
  std::shared_ptr<LocalServiceRunner> script_;
};

// The model with every real collaborator that touches the service: the packaged stand-in broker
// run through the service controller, the loopback port probe and the /proc peer check; only time
// runs faster. Each test gets its own home folder and loopback port.
class ServiceStartEndToEnd : public ::testing::Test {
 protected:
  ServiceStartEndToEnd() { ORVFirstRunDiagnostics::setWriter(log); }

  ~ServiceStartEndToEnd() override {
    // The model goes first; the stand-in then stops its broker, whatever the test did.
    model.reset();
    runner.reset();
    standIn.reset();
    ORVFirstRunDiagnostics::setWriter(platform::makeJournalLogWriter());
  }

  // `speedUp`: how much faster than real time the model's clock runs.
  void makeModel(int64_t port, int speedUp = 20) {
    standIn.emplace(port);
    fakes.home = standIn->home();
    fakes.identity = standIn->identity();
    runner = std::make_shared<RecordingServiceRunner>(makeControllerServiceRunner(standIn->controller()));
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = std::make_shared<test::FastClock>(speedUp);
    collaborators.localService = runner;
    collaborators.portProber = makeLoopbackPortProber();
    collaborators.peerVerifier = makeProcessBrokerPeerVerifier();
    model = std::make_unique<AppModel>(collaborators);
  }

  bool breadcrumbLeft(const std::string& message) {
    const std::lock_guard lock(log->mutex);
    return std::any_of(log->entries.begin(), log->entries.end(),
                       [&](const platform::SystemLogEntry& entry) { return entry.message == message; });
  }

  std::shared_ptr<test::RecordingLogWriter> log = std::make_shared<test::RecordingLogWriter>();
  std::optional<test::StandInService> standIn;
  test::AppModelFakes fakes;
  std::shared_ptr<RecordingServiceRunner> runner;
  std::unique_ptr<AppModel> model;
};

TEST_F(ServiceStartEndToEnd, StartAttachesOnListenRefreshesAndStops) {
  // Slower time here: the watchdog's 90 seconds must outlast a real broker start on a busy machine.
  makeModel(test::closedLoopbackPort(), 5);
  // The script answers `install` only once the broker listens; holding that answer back shows the
  // listener watchdog attaching on its own while the start still runs.
  std::optional<LocalServiceStartPhase> phaseWhenInstallAnswered;
  std::optional<bool> secondStartAndStopIgnored;
  runner->holdInstallAnswerUntil = [&] {
    if (!secondStartAndStopIgnored) {
      // While the start runs, another start or a stop runs no script command.
      const size_t runs = runner->commands.size();
      test::runTask(model->installOrStartLocalService());
      test::runTask(model->stopLocalService());
      secondStartAndStopIgnored = runner->commands.size() == runs && model->localServiceActionInProgress();
    }
    phaseWhenInstallAnswered = model->localServiceStartPhase();
    return model->localServiceStartPhase() == LocalServiceStartPhase::ready;
  };

  test::runTask(model->installOrStartLocalService(), 90s);

  EXPECT_EQ(runner->commands.front(), LocalServiceCommand::install);
  EXPECT_EQ(phaseWhenInstallAnswered, LocalServiceStartPhase::ready);
  EXPECT_EQ(secondStartAndStopIgnored, true);
  EXPECT_TRUE(breadcrumbLeft("firstrun-breadcrumb: setStartPhase [phase=installing]"));
  EXPECT_TRUE(breadcrumbLeft(
      "firstrun-breadcrumb: handoff-attach: localServiceStartPhase = .ready (splash->dashboard root swap)"));
  EXPECT_TRUE(breadcrumbLeft("firstrun-breadcrumb: setStartPhase [phase=checkingKeychain]"));
  EXPECT_EQ(model->localServiceStartPhase(), LocalServiceStartPhase::ready);
  EXPECT_EQ(model->statusMessage(), "Orvane is on");
  EXPECT_EQ(model->localServiceStatus().broker, "listening");
  EXPECT_TRUE(model->brokerIdentityVerified());
  EXPECT_TRUE(model->brokerHealthReady());
  EXPECT_TRUE(model->localServiceBrokerListeningObserved());
  EXPECT_FALSE(model->operatorSessionID().empty());
  EXPECT_GE(fakes.windows->activations, 2);
  // The start is over: the guard is down, the ticker stopped and its count kept.
  EXPECT_FALSE(model->localServiceActionInProgress());
  EXPECT_FALSE(test::internals(*model).startElapsedTask().has_value());
  EXPECT_GT(model->localServiceStartElapsedSeconds(), 0);
  const int64_t elapsed = model->localServiceStartElapsedSeconds();

  // A full refresh mints its own session and loads the lists.
  test::writable(model->operatorSessionID) = "";
  test::runTask(model->refresh(), 60s);
  EXPECT_FALSE(model->operatorSessionID().empty());
  EXPECT_EQ(model->statusMessage(), "Local service checked");
  EXPECT_EQ(model->localServiceStartElapsedSeconds(), elapsed);

  const auto lock = ServiceRunLock::read(fakes.identity.stateRootURL);
  ASSERT_TRUE(lock.has_value());
  ASSERT_TRUE(test::processIsRunning(lock->pid));
  ASSERT_TRUE(test::isStandInBroker(lock->pid, fakes.identity.serviceRootURL));

  // Stop tapped twice quickly: the script's stop runs once.
  runner->commands.clear();
  auto firstStop = model->stopLocalService();
  auto secondStop = model->stopLocalService();
  test::runTask(std::move(firstStop), 60s);
  test::runTask(std::move(secondStop), 60s);
  EXPECT_EQ(runner->count(LocalServiceCommand::stop), 1);
  EXPECT_FALSE(model->localServiceActionInProgress());
  EXPECT_FALSE(test::internals(*model).brokerListenerHandoffTask().has_value());
  EXPECT_NE(model->localServiceStatus().broker, "listening");
  // The refresh after the stop finds the broker gone instead of keeping its last good answer.
  EXPECT_FALSE(model->brokerHealthReady());
  EXPECT_FALSE(model->brokerIdentityVerified());
  EXPECT_FALSE(platform::loopbackPortIsListening(static_cast<uint16_t>(fakes.identity.brokerPort)));
  EXPECT_FALSE(test::processIsRunning(lock->pid)) << "the broker process is still alive";
}

TEST_F(ServiceStartEndToEnd, PortHeldByAnotherListenerEndsInPortConflictWithoutInstall) {
  test::LoopbackHttpServer otherProgram;
  makeModel(otherProgram.port());

  test::runTask(model->refreshLocalServiceStatus(), 60s);
  ASSERT_EQ(model->localServiceStatus().status, "port_conflict");
  runner->commands.clear();

  test::runTask(model->installOrStartLocalService(), 60s);

  EXPECT_EQ(model->localServiceStartPhase(), LocalServiceStartPhase::portConflict);
  EXPECT_EQ(runner->commands, std::vector<LocalServiceCommand>{LocalServiceCommand::status});
  EXPECT_EQ(model->localServiceMessage(), "Another local service is already running");
  EXPECT_FALSE(model->localServiceActionInProgress());
  EXPECT_FALSE(ServiceRunLock::read(fakes.identity.stateRootURL).has_value());
}

TEST_F(ServiceStartEndToEnd, BrokerThatNeverListensEndsInTimedOut) {
  makeModel(test::closedLoopbackPort());
  runner->installStartsNoBroker = true;

  test::runTask(model->installOrStartLocalService(), 90s);

  EXPECT_EQ(model->localServiceStartPhase(), LocalServiceStartPhase::timedOut);
  EXPECT_TRUE(breadcrumbLeft("firstrun-breadcrumb: setStartPhase [phase=waitingForBroker]"));
  EXPECT_TRUE(breadcrumbLeft("firstrun-breadcrumb: setStartPhase [phase=timedOut]"));
  EXPECT_EQ(runner->commands.front(), LocalServiceCommand::install);
  // The wait polled the script's status until its deadline, then the start re-read it once more.
  EXPECT_GE(runner->count(LocalServiceCommand::status), 2);
  EXPECT_EQ(model->statusMessage(), "Startup is taking longer than expected");
  EXPECT_FALSE(model->localServiceActionInProgress());
  EXPECT_FALSE(platform::loopbackPortIsListening(static_cast<uint16_t>(fakes.identity.brokerPort)));
}

TEST_F(ServiceStartEndToEnd, VaultPasswordBackupAndForgottenPasswordResetAgainstTheStandIn) {
  makeModel(test::closedLoopbackPort(), 5);
  test::runTask(model->installOrStartLocalService(), 90s);
  ASSERT_EQ(model->localServiceStartPhase(), LocalServiceStartPhase::ready);
  ASSERT_EQ(model->health().vault, "unconfigured");

  test::runTask(model->setupVaultPassphrase(" correct horse battery ", "correct horse battery"), 60s);
  EXPECT_EQ(model->health().vault, "unlocked");
  EXPECT_FALSE(model->operatorSessionID().empty());

  // The exported text goes back as it was shown, and the broker opens it.
  test::secret(model->backupPassphrase) = "backup words";
  test::runTask(model->exportBackup(), 60s);
  ASSERT_EQ(model->lastActionError(), std::nullopt) << model->statusMessage();
  ASSERT_TRUE(model->backupPayload().starts_with("{\n  \"")) << model->backupPayload();
  test::runTask(model->restoreBackup(), 60s);
  EXPECT_EQ(model->lastActionError(), std::nullopt) << model->statusMessage();

  try {
    test::runTask(model->unlockVaultPassphrase("wrong horse battery"), 60s);
    ADD_FAILURE() << "a wrong password unlocked the vault";
  } catch (const BrokerClientError& error) {
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(), "Invalid local operator passphrase");
  }
  test::runTask(model->unlockVaultPassphrase("correct horse battery"), 60s);
  EXPECT_EQ(model->health().vault, "unlocked");

  test::runTask(model->resetLocalVaultForForgottenPassword(), 90s);
  EXPECT_EQ(model->lastActionError(), std::nullopt) << model->statusMessage();
  EXPECT_EQ(model->health().vault, "unconfigured");
  EXPECT_TRUE(model->runningActions().empty());
}

// The broker gone and another program of the user's on its port: the service check names the conflict,
// and an export sends that program neither the session nor the backup passphrase.
TEST_F(ServiceStartEndToEnd, AForeignListenerOnTheBrokerPortReceivesNothingFromAnExport) {
  makeModel(test::closedLoopbackPort(), 5);
  test::runTask(model->installOrStartLocalService(), 90s);
  ASSERT_EQ(model->localServiceStartPhase(), LocalServiceStartPhase::ready);
  test::runTask(model->setupVaultPassphrase("correct horse battery", "correct horse battery"), 60s);
  ASSERT_FALSE(model->operatorSessionID().empty());

  // The broker gone while the session stays held.
  const std::string session = model->operatorSessionID();
  test::runTask(model->stopLocalService(), 60s);
  test::writable(model->operatorSessionID) = session;
  const auto port = static_cast<uint16_t>(fakes.identity.brokerPort);
  // Bound as soon as the port is free.
  std::unique_ptr<test::LoopbackHttpServer> otherProgram;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        try {
          otherProgram = std::make_unique<test::LoopbackHttpServer>(test::LoopbackHttpServer::Handler{}, port);
        } catch (const std::runtime_error&) {
          return false;
        }
        return true;
      },
      static_cast<int>(test::realWait(10s).count())));
  otherProgram->answer(200, "{}");

  test::runTask(model->refreshLocalServiceStatus(), 60s);
  ASSERT_EQ(model->localServiceStatus().status, "port_conflict");

  // The status check's own health probe carries nothing; the export sends nothing at all.
  const size_t probes = otherProgram->requests().size();
  test::secret(model->backupPassphrase) = "backup words";
  test::runTask(model->exportBackup(), 60s);

  EXPECT_EQ(otherProgram->requests().size(), probes);
  for (const auto& request : otherProgram->requests()) {
    EXPECT_FALSE(request.hasHeader("x-orv-operator-session")) << request.target;
    EXPECT_EQ(request.body, "") << request.target;
  }
  EXPECT_EQ(model->statusMessage(), "Broker request failed with HTTP 401: Local broker identity could not be verified");
  EXPECT_EQ(model->backupPayload(), "");
}

}  // namespace
}  // namespace orv
