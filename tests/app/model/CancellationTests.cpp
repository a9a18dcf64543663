// Sleeps that a cancellation ends at once, so nothing stays suspended after its owner.
#include "app/model/Cancellation.h"

#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

TEST(Cancellation, WakesEverySleepWaitingOnItBeforeCancelReturns) {
  Cancellation cancellation;
  std::vector<QCoro::Task<void>> sleeps;
  for (int sleep = 0; sleep < 3; ++sleep) sleeps.push_back(sleepUnlessCancelled(1min, cancellation));
  for (const auto& sleep : sleeps) EXPECT_FALSE(sleep.isReady());

  cancellation.cancel();
  EXPECT_TRUE(cancellation.isCancelled());
  for (const auto& sleep : sleeps) EXPECT_TRUE(sleep.isReady());

  // Once cancelled, a sleep does not wait at all; cancelling again changes nothing.
  EXPECT_TRUE(sleepUnlessCancelled(1min, cancellation).isReady());
  cancellation.cancel();
  EXPECT_TRUE(cancellation.isCancelled());
}

TEST(Cancellation, DestroyingItWakesTheSleep) {
  auto cancellation = std::make_unique<Cancellation>();
  QCoro::Task<void> sleep = sleepUnlessCancelled(1min, *cancellation);
  cancellation.reset();
  EXPECT_TRUE(sleep.isReady());
}

TEST(Cancellation, AnUncancelledSleepEndsAfterItsDuration) {
  const Cancellation cancellation;
  const auto before = std::chrono::steady_clock::now();
  test::runTask(sleepUnlessCancelled(20ms, cancellation), 5s);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
  EXPECT_FALSE(cancellation.isCancelled());
}

}  // namespace
}  // namespace orv
