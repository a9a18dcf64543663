#pragma once

#include "app/model/AppModelCollaborators.h"

#include <chrono>

namespace orv::test {

// Time that runs `factor` times faster than the machine's: every wait of the model really happens
// on the event loop, only shorter, and work done in between (a script run, a probe) counts too.
// Unlike FakeClock, a loop that sleeps between steps never spins without yielding.
class FastClock final : public Clock {
 public:
  explicit FastClock(int factor = 20) : factor_(factor) {}

  std::chrono::steady_clock::time_point now() const override {
    return origin_ + (std::chrono::steady_clock::now() - origin_) * factor_;
  }
  QCoro::Task<void> sleep(std::chrono::milliseconds duration, const Cancellation& cancellation) override {
    return sleepUnlessCancelled(duration / factor_, cancellation);
  }

 private:
  int factor_;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

}  // namespace orv::test
