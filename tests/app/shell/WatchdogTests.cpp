/*
 * Tests the delegate's two watchdog tasks on the fixture's fake clock, counting recorded sleeps of
 * each length to count passes and attempts. The main-window watchdog sleeps 1 s between at most 90
 * passes; it rebuilds a missing or shrunken window, then brings the window forward 250 ms later.
 * The broker-handoff watchdog sleeps 2 s between at most 60 attempts and stops once the model
 * shows an ok, verified broker with the expected service name. Starting either watchdog again
 * cancels the task that is running, and sleepUnlessStopped returns early for a stopped loop.
 */
#include "app/shell/OrvaneAppDelegate.h"

#include "app/shell/LoopSleep.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/BrokerDouble.h"

#include <gtest/gtest.h>

#include <QMainWindow>

namespace orv {
namespace {

using namespace std::chrono_literals;

class Watchdog : public test::ShellFixture {
 protected:
  // The broker as a healthy, verified system broker leaves it.
  static BrokerHealth health(bool ok, std::optional<std::string> service) {
    // Only ok and service vary between cases; vault is always "unlocked", so it never decides a
    // case.
    BrokerHealth answer;
    answer.ok = ok;
    answer.service = std::move(service);
    answer.vault = "unlocked";
    return answer;
  }
  // Sets all three conditions the ready test checks: ok health, the expected service name and a
  // verified identity. The model's properties are written through test::writable.
  static void makeReady(AppModel& model) {
    test::writable(model.health) = health(true, "tarnlink-broker");
    test::writable(model.brokerIdentityVerified) = true;
  }
};

TEST_F(Watchdog, MainWindowWatchdogMakesNinetyPassesOneSecondApartAndRebuildsAShrunkenWindow) {
  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  advance(1s);
  // This is the baseline for the first start, so later counts measure only the rebuild.
  const size_t settled = bringForwards();
  QMainWindow* first = delegate->mainWindow();

  // Clearing the minimum size first lets the resize actually shrink the window below its usual
  // floor.
  first->setMinimumSize(0, 0);
  first->resize(200, 150);
  // The resize has to be delivered before the next pass, or that pass would still see the old
  // size.
  processEvents();
  advance(1s);
  EXPECT_NE(delegate->mainWindow(), first) << "rebuilt within a pass";
  advance(250ms);
  EXPECT_EQ(bringForwards(), settled + 1) << "and brought forward 0.25 s later";

  // 200 s is well past 90 one-second passes, so the task has ended and the count stops at exactly
  // 90.
  advance(200s);
  EXPECT_EQ(clock->sleepsOf(1s), 90u);
  EXPECT_TRUE(delegate->mainWindowWatchdogTask()->isFinished());

  // After its 90 passes a shrunken window waits for the next start.
  QMainWindow* second = delegate->mainWindow();
  second->setMinimumSize(0, 0);
  second->resize(200, 150);
  processEvents();
  // With the task finished, nothing rebuilds the shrunken window, however long the clock runs.
  advance(10s);
  EXPECT_EQ(delegate->mainWindow(), second);
}

TEST_F(Watchdog, ClosedMainWindowStaysHiddenWhileTheWatchdogRuns) {
  const auto delegate = makeDelegate();
  // The watchdog is started alone, without startApplicationIfNeeded, so the window it finds at
  // 1.25 s is one it built itself.
  delegate->startMainWindowWatchdog();
  advance(1250ms);
  ASSERT_NE(delegate->mainWindow(), nullptr) << "a missing window is built";
  delegate->mainWindow()->close();
  advance(5s);
  EXPECT_FALSE(delegate->mainWindow()->isVisible());
}

TEST_F(Watchdog, RestartRetiresTheRunningTaskAtOnce) {
  const auto delegate = makeDelegate();
  delegate->startMainWindowWatchdog();
  delegate->startBrokerHandoffWatchdog();
  advance(5s);
  // Copies of the old futures are kept because the restart replaces the tasks the delegate hands
  // out.
  const QFuture<void> oldWindowTask = *delegate->mainWindowWatchdogTask();
  const QFuture<void> oldBrokerTask = *delegate->brokerHandoffWatchdogTask();
  // Baselines for sleeps the old tasks have taken, so the new tasks' full runs can be counted on
  // top of them.
  const size_t passes = clock->sleepsOf(1s);
  const size_t attempts = clock->sleepsOf(2s);

  delegate->startMainWindowWatchdog();
  delegate->startBrokerHandoffWatchdog();
  // The stop cuts the old sleeps short without the clock moving.
  ASSERT_TRUE(waitUntil([&] { return oldWindowTask.isFinished() && oldBrokerTask.isFinished(); }));
  EXPECT_TRUE(oldWindowTask.isCanceled());
  EXPECT_TRUE(oldBrokerTask.isCanceled());
  EXPECT_FALSE(delegate->mainWindowWatchdogTask()->isFinished());

  advance(300s);
  // In 300 s each new task makes a full run: 90 one-second passes and 60 two-second attempts,
  // which takes 120 s.
  EXPECT_EQ(clock->sleepsOf(1s), passes + 90u);
  EXPECT_EQ(clock->sleepsOf(2s), attempts + 60u);
}

TEST_F(Watchdog, BrokerWatchdogMakesAtMostSixtyAttemptsTwoSecondsApart) {
  const auto delegate = makeDelegate();
  delegate->startBrokerHandoffWatchdog();
  // Sleeps begin at 0, 2, 4, 6 and 8 s, so nine one-second steps see five of them.
  for (int second = 0; second < 9; ++second) advance(1s);
  EXPECT_EQ(clock->sleepsOf(2s), 5u) << "one attempt at once, then one every 2 s";
  advance(200s);
  EXPECT_EQ(clock->sleepsOf(2s), 60u);
  EXPECT_TRUE(delegate->brokerHandoffWatchdogTask()->isFinished());
  // The broker never became ready, so nothing is brought forward even after all 60 attempts.
  EXPECT_EQ(bringForwards(), 0u);
}

TEST_F(Watchdog, BrokerReadyTestNeedsEveryCondition) {
  // Each case starts from a ready model and breaks exactly one condition.
  struct Case {
    std::string name;
    std::function<void(AppModel&)> change;
  };
  const std::vector<Case> cases = {
      {"another service", [](AppModel& m) { test::writable(m.health) = health(true, "other-broker"); }},
      {"no service name", [](AppModel& m) { test::writable(m.health) = health(true, std::nullopt); }},
      {"not ok", [](AppModel& m) { test::writable(m.health) = health(false, "tarnlink-broker"); }},
      {"unverified", [](AppModel& m) { test::writable(m.brokerIdentityVerified) = false; }},
  };
  for (const Case& c : cases) {
    // A fresh delegate for each case keeps one case's watchdog from counting sleeps in the next.
    const auto delegate = makeDelegate();
    makeReady(delegate->model());
    c.change(delegate->model());
    const size_t before = clock->sleepsOf(2s);
    delegate->startBrokerHandoffWatchdog();
    advance(2s);
    // A recorded 2 s sleep means the attempt found the broker not ready.
    EXPECT_GT(clock->sleepsOf(2s), before) << c.name << ": the watchdog keeps trying";
  }
}

TEST_F(Watchdog, BrokerReadyAtStartGivesNoAttachAndNoBringForward) {
  const auto delegate = makeDelegate();
  makeReady(delegate->model());
  delegate->startBrokerHandoffWatchdog();
  advance(10s);
  EXPECT_TRUE(delegate->brokerHandoffWatchdogTask()->isFinished());
  // Ready at the first check: the task ends before any sleep, and no attach is made.
  EXPECT_EQ(clock->sleepsOf(2s), 0u);
  EXPECT_EQ(bringForwards(), 0u);
}

TEST_F(Watchdog, BrokerMadeReadyBetweenAttemptsByAnotherPathEndsWithoutBringingForward) {
  const auto delegate = makeDelegate();
  delegate->startBrokerHandoffWatchdog();
  advance(1s);
  makeReady(delegate->model());
  advance(10s);
  EXPECT_TRUE(delegate->brokerHandoffWatchdogTask()->isFinished());
  // Exactly one sleep: it began before makeReady, and the check after it ends the task.
  EXPECT_EQ(clock->sleepsOf(2s), 1u);
  EXPECT_EQ(bringForwards(), 0u);
}

TEST_F(Watchdog, BrokerMadeReadyByAnAttachBringsTheMainWindowForward) {
  // The fakes point at a temporary home and at a broker double that answers healthy for the test
  // identity.
  test::TemporaryFolder home;
  test::BrokerDouble broker;
  fakes.home = home.path();
  fakes.identity = test::testIdentity(home.path(), broker.port());
  fakes.ports->listening = true;
  broker.answerHealthy(fakes.identity);
  const auto delegate = makeDelegate();
  AppModel& model = delegate->model();
  // A start under way, as while the service script runs.
  test::writable(model.localServiceActionInProgress) = true;
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::installing;

  delegate->startBrokerHandoffWatchdog();
  // The task finishes without the clock moving, so the first attempt succeeds before any 2 s
  // sleep.
  ASSERT_TRUE(waitUntil([&] { return delegate->brokerHandoffWatchdogTask()->isFinished(); }));
  EXPECT_TRUE(model.brokerIdentityVerified());
  // The bring-forward follows a successful attach only after a 250 ms delay on the fake clock.
  EXPECT_EQ(bringForwards(), 0u);
  advance(250ms);
  EXPECT_EQ(bringForwards(), 1u);
  EXPECT_TRUE(delegate->brokerHandoffWatchdogTask()->isFinished());
  EXPECT_EQ(clock->sleepsOf(2s), 0u);
}

TEST_F(Watchdog, StoppedLoopCutsItsSleepShortAndAnUnstoppedOneWaitsForTheClock) {
  // Both sleepers share one lifetime; they differ only in which loop is stopped.
  const auto lifetime = std::make_shared<Cancellation>();
  const ModelLoop stopped;
  const ModelLoop running;
  bool stoppedWoke = false;
  bool runningWoke = false;
  // woke is set only after the sleep returns, whether it returned early or on time.
  const auto sleeper = [&](ModelLoop loop, bool& woke) -> QCoro::Task<void> {
    co_await sleepUnlessStopped(clock, 10s, loop, lifetime);
    woke = true;
  };
  sleeper(stopped, stoppedWoke);
  sleeper(running, runningWoke);
  // Cancelling this loop's handle ends only its sleep; the other keeps waiting on the clock.
  stopped.handle().cancel();
  EXPECT_TRUE(waitUntil([&] { return stoppedWoke; }));
  EXPECT_FALSE(runningWoke);
  advance(10s);
  EXPECT_TRUE(runningWoke);
}

}  // namespace
}  // namespace orv
