/*
 * Drives the model's start and stop of the local service against fakes: a service runner whose
 * queued outcomes answer each command in order and record every run, a clock (FastClock where
 * swapped in), a port prober, a window activator and a recording log writer that captures the
 * first-run breadcrumbs. Tests reach private steps through test::internals and plant state through
 * test::writable. They then check the start phase, the status and service lines, the commands run,
 * and whether the action guard, the elapsed ticker and the listener watchdog have ended. Each
 * fixture routes the diagnostics writer to its own recording log and restores the journal writer
 * when it is destroyed.
 */
#include "app/model/AppModel.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/service/LocalServiceControlError.h"
#include "tests/app/model/PhasePrinting.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FastClock.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordingLogWriter.h"
#include "tests/support/RunTask.h"
#include "tests/support/Waiting.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// The status word goes into the unavailable template, then broker and launch agent are set. The
// default agent "unknown" is not a loaded agent.
LocalServiceStatus statusWith(const ORVRuntimeIdentity& identity, std::string status, std::string broker,
                              std::string launchAgent = "unknown") {
  LocalServiceStatus record = LocalServiceStatus::unavailable(std::move(status), identity);
  record.broker = std::move(broker);
  record.launchAgent = std::move(launchAgent);
  return record;
}

class ServiceStart : public ::testing::Test {
 protected:
  ServiceStart() { ORVFirstRunDiagnostics::setWriter(log); }
  ~ServiceStart() override { ORVFirstRunDiagnostics::setWriter(platform::makeJournalLogWriter()); }

  // Copies the messages under the writer's mutex, the lock the writer holds over its entries.
  std::vector<std::string> breadcrumbs() {
    const std::lock_guard lock(log->mutex);
    std::vector<std::string> messages;
    for (const auto& entry : log->entries) messages.push_back(entry.message);
    return messages;
  }

  std::shared_ptr<test::RecordingLogWriter> log = std::make_shared<test::RecordingLogWriter>();
  test::AppModelFakes fakes;
};

// setStartPhase leaves exactly one breadcrumb naming the phase. It replaces the status and service
// lines only with the texts that phase has: failed(msg) shows msg as the service line, while idle
// has neither text, so both earlier lines stay.
TEST_F(ServiceStart, PhaseSetterLeavesBreadcrumbAndShowsTheTextsItHas) {
  struct Case {
    LocalServiceStartPhase phase;
    std::string breadcrumb;
    std::string statusMessage;
    std::string serviceMessage;
  };
  const std::vector<Case> cases = {
      {LocalServiceStartPhase::installing, "firstrun-breadcrumb: setStartPhase [phase=installing]",
       "Installing local service\u2026",
       "First run can take about a minute while Orvane sets up its private local service."},
      {LocalServiceStartPhase::waitingForBroker, "firstrun-breadcrumb: setStartPhase [phase=waitingForBroker]",
       "Waiting for the local service\u2026", "The helper is starting and should answer shortly."},
      {LocalServiceStartPhase::failed("The local service command failed."),
       "firstrun-breadcrumb: setStartPhase [phase=failed(\"The local service command failed.\")]",
       "Orvane could not start", "The local service command failed."},
      // No title and no detail: both lines keep what they showed.
      {LocalServiceStartPhase::idle, "firstrun-breadcrumb: setStartPhase [phase=idle]", "previous status",
       "previous service line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breadcrumb);
    // Each case gets a fresh model, so the lines written by one phase cannot stand in for the next
    // case's expectations.
    AppModel model(fakes.collaborators());
    test::writable(model.statusMessage) = "previous status";
    test::writable(model.localServiceMessage) = "previous service line";
    // Cleared after the model is built, so only the setter's breadcrumb is compared.
    log->entries.clear();
    test::internals(model).setStartPhase(c.phase);
    EXPECT_EQ(breadcrumbs(), std::vector<std::string>{c.breadcrumb});
    EXPECT_EQ(model.localServiceStartPhase(), c.phase);
    EXPECT_EQ(model.statusMessage(), c.statusMessage);
    EXPECT_EQ(model.localServiceMessage(), c.serviceMessage);
  }
}

// When install throws, the phase comes from the error kind. Kind timedOut gives phase timedOut;
// missingNode gives failed carrying the error's own text. The start still re-reads the status
// once, lowers the action guard and stops the elapsed ticker.
TEST_F(ServiceStart, InstallFailureEndsInItsPhaseAndRereadsTheStatus) {
  struct Case {
    LocalServiceControlError error;
    LocalServiceStartPhase phase;
  };
  const std::vector<Case> cases = {
      {LocalServiceControlError(LocalServiceControlError::Kind::timedOut, "install"), LocalServiceStartPhase::timedOut},
      {LocalServiceControlError(LocalServiceControlError::Kind::missingNode),
       LocalServiceStartPhase::failed(LocalServiceControlError(LocalServiceControlError::Kind::missingNode).what())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ORVFirstRunDiagnostics::phaseName(c.phase));
    auto collaborators = fakes.collaborators();
    collaborators.clock = std::make_shared<test::FastClock>();
    AppModel model(collaborators);
    // Launch agent loaded: the start says it is starting, not installing.
    test::writable(model.localServiceStatus) = statusWith(fakes.identity, "unavailable", "not_listening", "loaded");
    fakes.service->runs.clear();
    const LocalServiceControlError error = c.error;
    // Outcomes are used in run order: the install throws the case's error, and the following
    // status run returns installed but not listening.
    fakes.service->outcomes = {
        [error](LocalServiceCommand) -> LocalServiceStatus { throw error; },
        [this](LocalServiceCommand) { return statusWith(fakes.identity, "installed", "not_listening", "loaded"); },
    };
    log->entries.clear();

    test::runTask(model.installOrStartLocalService());

    EXPECT_EQ(model.localServiceStartPhase(), c.phase);
    ASSERT_EQ(fakes.service->runs.size(), 2u);
    EXPECT_EQ(fakes.service->runs[0].command, LocalServiceCommand::install);
    // The install run carries no timeout; the test needs only the thrown error to end it.
    EXPECT_EQ(fakes.service->runs[0].timeoutSeconds, std::nullopt);
    EXPECT_EQ(fakes.service->runs[1].command, LocalServiceCommand::status);
    EXPECT_FALSE(model.localServiceActionInProgress());
    EXPECT_FALSE(test::internals(model).startElapsedTask().has_value());
    const auto trail = breadcrumbs();
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.front(), "firstrun-breadcrumb: setStartPhase [phase=starting]");
  }
}

// What `install` answers decides the way on: straight to the vault check, a wait for the
// listener, or the takeover first. The broker double answers every request of the refreshes.
class StartAfterInstall : public test::ModelWithBroker {
 protected:
  StartAfterInstall() { ORVFirstRunDiagnostics::setWriter(log); }
  ~StartAfterInstall() override { ORVFirstRunDiagnostics::setWriter(platform::makeJournalLogWriter()); }

  // Matches the exact breadcrumb text that setStartPhase leaves for the named phase.
  bool phaseWasSet(const std::string& phase) {
    const std::string breadcrumb = "firstrun-breadcrumb: setStartPhase [phase=" + phase + "]";
    const std::lock_guard lock(log->mutex);
    for (const auto& entry : log->entries) {
      if (entry.message == breadcrumb) return true;
    }
    return false;
  }

  std::shared_ptr<test::RecordingLogWriter> log = std::make_shared<test::RecordingLogWriter>();
};

// A listening broker on install leads straight to status and ready. Not listening with no match
// information leads to the waitingForBroker wait, which polls status and ends ready or, on
// start_failed, startFailed. A false match flag leads to stop and then a second install before
// ready. checkingKeychain is logged exactly when the start ends ready.
TEST_F(StartAfterInstall, InstallAnswerChoosesTheCheckTheWaitOrTheTakeover) {
  using Command = LocalServiceCommand;
  struct Case {
    std::string name;
    LocalServiceStatus installAnswer;
    // Answers of the runs after `install`; every later run finds a listening broker.
    std::vector<LocalServiceStatus> laterAnswers;
    std::vector<Command> firstCommands;
    bool waited;
    LocalServiceStartPhase phase;
  };
  LocalServiceStatus notMatchingInstall = serviceStatus("installed", "not_listening");
  notMatchingInstall.brokerMatchesInstall = false;
  const LocalServiceStatus startFailed = serviceStatus("start_failed", "not_listening");
  const std::vector<Case> cases = {
      {"listening at once",
       serviceStatus("installed", "listening"),
       {},
       {Command::install, Command::status},
       false,
       LocalServiceStartPhase::ready},
      // No word on whether the broker matches the install: no takeover, only the wait.
      {"listening after a wait",
       serviceStatus("installed", "not_listening"),
       {serviceStatus("installed", "listening")},
       {Command::install, Command::status, Command::status},
       true,
       LocalServiceStartPhase::ready},
      {"start failed while waiting",
       serviceStatus("installed", "not_listening"),
       {startFailed, startFailed},
       {Command::install, Command::status, Command::status},
       true,
       LocalServiceStartPhase::startFailed},
      {"broker not matching the install",
       notMatchingInstall,
       {},
       {Command::install, Command::stop, Command::install},
       false,
       LocalServiceStartPhase::ready},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.service->runs.clear();
    fakes.service->outcomes.clear();
    scriptRun(c.installAnswer);
    for (const auto& answer : c.laterAnswers) scriptRun(answer);
    // Eight further listening answers keep the queue from running dry during the refreshes after
    // the start.
    for (int run = 0; run < 8; ++run) scriptRun(serviceStatus("ready", "listening"));
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = std::make_shared<test::FastClock>();
    AppModel model(collaborators);
    log->entries.clear();

    test::runTask(model.installOrStartLocalService());

    std::vector<Command> commands;
    for (const auto& run : fakes.service->runs) commands.push_back(run.command);
    // Only the leading commands are compared; resize drops the later status runs whose count the
    // refreshes decide.
    ASSERT_GE(commands.size(), c.firstCommands.size());
    commands.resize(c.firstCommands.size());
    EXPECT_EQ(commands, c.firstCommands);
    EXPECT_EQ(phaseWasSet("waitingForBroker"), c.waited);
    EXPECT_EQ(phaseWasSet("checkingKeychain"), c.phase == LocalServiceStartPhase::ready);
    EXPECT_EQ(model.localServiceStartPhase(), c.phase);
    EXPECT_FALSE(model.localServiceActionInProgress());
  }
}

// A throwing stop runs once, with no timeout. Its text becomes the status line and the service
// line under an error banner. The previous status record is kept as it was, with no refresh. The
// listening-observed flag is cleared, the watchdog is ended and the guard is lowered.
TEST_F(ServiceStart, FailedStopIsReportedAndKeepsTheStatusWithoutARefresh) {
  AppModel model(fakes.collaborators());
  const LocalServiceStatus running = statusWith(fakes.identity, "ready", "listening", "loaded");
  test::writable(model.localServiceStatus) = running;
  test::writable(model.localServiceBrokerListeningObserved) = true;
  // Started beforehand so the test can see that even a failed stop ends the watchdog.
  test::internals(model).startBrokerListenerHandoffWatchdog(90);
  fakes.service->runs.clear();
  const LocalServiceControlError error(LocalServiceControlError::Kind::timedOut, "stop");
  fakes.service->outcomes = {[error](LocalServiceCommand) -> LocalServiceStatus { throw error; }};

  test::runTask(model.stopLocalService());

  ASSERT_EQ(fakes.service->runs.size(), 1u);
  EXPECT_EQ(fakes.service->runs[0].command, LocalServiceCommand::stop);
  EXPECT_EQ(fakes.service->runs[0].timeoutSeconds, std::nullopt);
  EXPECT_EQ(model.statusMessage(), error.what());
  ASSERT_TRUE(model.statusBanner().has_value());
  EXPECT_EQ(model.statusBanner()->kind, StatusBanner::Kind::error);
  EXPECT_EQ(model.localServiceMessage(), error.what());
  EXPECT_EQ(model.localServiceStatus(), running);
  EXPECT_FALSE(model.localServiceBrokerListeningObserved());
  EXPECT_FALSE(test::internals(model).brokerListenerHandoffTask().has_value());
  EXPECT_FALSE(model.localServiceActionInProgress());
}

// With a port that already listens, the handler does nothing when no start runs. When a start runs
// with a stale-broker status, the watchdog stops after its first accepted probe: no message
// change, no window activation, no attach under way.
TEST_F(ServiceStart, ListenerHandlerActsOnlyWhileACleanStartRuns) {
  fakes.ports->listening = true;
  AppModel model(fakes.collaborators());
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::ready;
  test::writable(model.localServiceMessage) = "unchanged";

  // Phase ready and no start running: nothing happens.
  test::internals(model).handleBrokerListeningObservedForDashboardHandoff();
  EXPECT_EQ(model.localServiceMessage(), "unchanged");
  EXPECT_EQ(fakes.windows->activations, 0);

  // A start runs, but the script reports a stale broker: the watchdog's accepted probe ends it
  // without any effect.
  test::writable(model.localServiceActionInProgress) = true;
  test::writable(model.localServiceStatus) = statusWith(fakes.identity, "stale_broker", "mismatch");
  test::internals(model).startBrokerListenerHandoffWatchdog(90);
  // One probe only: the watchdog ended on that first accepted answer.
  EXPECT_EQ(fakes.ports->probedPorts, std::vector<uint16_t>{47382});
  ASSERT_TRUE(test::internals(model).brokerListenerHandoffTask().has_value());
  EXPECT_TRUE(test::internals(model).brokerListenerHandoffTask()->isFinished());
  EXPECT_FALSE(model.localServiceBrokerListeningObserved());
  EXPECT_EQ(model.localServiceMessage(), "unchanged");
  EXPECT_EQ(fakes.windows->activations, 0);
  EXPECT_FALSE(test::internals(model).brokerAttachInProgress());
}

// The broker URL carries no port, so the watchdog probes the identity's port set above.
TEST_F(ServiceStart, WatchdogFallsBackToTheIdentityPortAndGivesUpAtItsDeadline) {
  fakes.identity = test::testIdentity(fakes.home, 47999);
  AppModel model(fakes.collaborators());
  test::writable(model.brokerURL) = QUrl(QStringLiteral("http://127.0.0.1"));

  test::internals(model).startBrokerListenerHandoffWatchdog(90);
  ASSERT_TRUE(test::waitUntil([&] { return test::internals(model).brokerListenerHandoffTask()->isFinished(); }, 5000));

  // Nothing listens: a probe every half second for 90 seconds of the model's time.
  ASSERT_EQ(fakes.ports->probedPorts.size(), 180u);
  EXPECT_EQ(fakes.ports->probedPorts.front(), 47999);
  // Each pause goes through the model's clock at 500 ms, so the deadline counts model time, not
  // real time.
  for (const auto pause : fakes.clock->sleeps) EXPECT_EQ(pause, std::chrono::milliseconds(500));
  EXPECT_TRUE(test::internals(model).brokerListenerHandoffTask()->isFinished());
  EXPECT_EQ(fakes.windows->activations, 0);
}

TEST_F(ServiceStart, DestroyingTheModelEndsTheStartAndItsLoopsAtOnce) {
  // The broker never listens: the start polls the status with pauses between, while the ticker and
  // the watchdog sleep too.
  fakes.service->outcomes.push_back(
      [this](LocalServiceCommand) { return statusWith(fakes.identity, "installed", "not_listening", "loaded"); });
  // One answer for install and thirty for the polls, all not listening, keep the start waiting
  // until the reset below.
  for (int poll = 0; poll < 30; ++poll) {
    fakes.service->outcomes.push_back(
        [this](LocalServiceCommand) { return statusWith(fakes.identity, "installed", "not_listening", "loaded"); });
  }
  auto model = std::make_unique<AppModel>(fakes.collaborators());
  QCoro::Task<void> start = model->installOrStartLocalService();
  // Two runs mean install has answered and polling has begun, with the ticker and watchdog both
  // running.
  ASSERT_TRUE(test::waitUntil([&] { return fakes.service->runs.size() >= 2; }, 5000));
  // The futures are copied out while the model still exists; after the reset they are the only
  // handles left to check.
  const QFuture<void> ticker = *test::internals(*model).startElapsedTask();
  const QFuture<void> watchdog = *test::internals(*model).brokerListenerHandoffTask();
  ASSERT_FALSE(start.isReady());
  ASSERT_FALSE(ticker.isFinished());
  ASSERT_FALSE(watchdog.isFinished());

  // No pass of the event loop in between: the model's destructor itself wakes them.
  model.reset();
  EXPECT_TRUE(start.isReady());
  EXPECT_TRUE(ticker.isFinished());
  EXPECT_TRUE(watchdog.isFinished());
}

// Bringing the window forward activates it once and logs a breadcrumb naming the dashboard-handoff
// driver and the current phase.
TEST_F(ServiceStart, BringingTheWindowForwardNamesThePhase) {
  AppModel model(fakes.collaborators());
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::checkingKeychain;
  test::internals(model).bringMainWindowForwardForDashboardHandoff();
  EXPECT_EQ(fakes.windows->activations, 1);
  EXPECT_EQ(breadcrumbs(), std::vector<std::string>{"firstrun-breadcrumb: window-activate (dashboard-handoff driver) "
                                                    "[phase=checkingKeychain]"});
}

}  // namespace
}  // namespace orv
