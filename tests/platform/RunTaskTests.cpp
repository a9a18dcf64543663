#include "tests/support/RunTask.h"
#include "tests/support/TestTime.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace orv {
namespace {

using namespace std::chrono_literals;

QCoro::Task<int> delayedValue(std::chrono::milliseconds delay, int value) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(delay);
  co_await timer;
  co_return value;
}

QCoro::Task<void> delayedFailure() {
  co_await delayedValue(5ms, 0);
  throw std::logic_error("boom");
}

TEST(RunTask, ReturnsTheResultRethrowsAndTimesOut) {
  EXPECT_EQ(test::runTask(delayedValue(10ms, 42)), 42);
  EXPECT_THROW(test::runTask(delayedFailure()), std::logic_error);
  // The time-out stretches with the test time scale, so the task outlasts it at any scale.
  const auto timeout = 50ms;
  const auto late = test::realWait(timeout) + 150ms;
  EXPECT_THROW(test::runTask(delayedValue(late, 1), timeout), test::TaskTimedOut);
  // Let the abandoned coroutine finish, so nothing of it outlives the test.
  QTest::qWait(static_cast<int>((late + 200ms).count()));
}

}  // namespace
}  // namespace orv
