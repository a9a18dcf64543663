#include "tests/support/RunTask.h"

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
  EXPECT_THROW(test::runTask(delayedValue(200ms, 1), 50ms), test::TaskTimedOut);
  // Let the abandoned coroutine finish, so nothing of it outlives the test.
  QTest::qWait(400);
}

}  // namespace
}  // namespace orv
