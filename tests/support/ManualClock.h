#pragma once

#include "app/model/AppModelCollaborators.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace orv::test {

// Time that moves only when the test calls advance(). Unlike FakeClock, where every sleep jumps at
// once, sleepers wait for their own deadline, so timers that run side by side keep their true order
// and spacing: a 0.1 s delay that schedules a 0.25 s one wakes it at 0.35 s.
class ManualClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return current; }

  QCoro::Task<void> sleep(std::chrono::milliseconds duration, const Cancellation& cancellation) override {
    sleeps.push_back(duration);
    if (cancellation.isCancelled()) co_return;
    auto wake = std::make_shared<Cancellation>();
    sleepers.push_back({current + duration, order++, wake});
    QObject::connect(&cancellation, &Cancellation::cancelled, wake.get(), &Cancellation::cancel);
    // Woken by advance() or by the cancellation, never by the timer.
    co_await sleepUnlessCancelled(std::chrono::hours(24), *wake);
  }

  // Moves time forward by `duration`, waking each sleeper at its deadline in deadline order (ties in the
  // order they began), and lets the event loop run after each, so what a woken sleeper starts is seen.
  void advance(std::chrono::milliseconds duration) {
    const auto target = current + duration;
    settle();
    for (;;) {
      std::erase_if(sleepers, [](const Sleeper& sleeper) { return sleeper.wake->isCancelled(); });
      const auto next = std::min_element(sleepers.begin(), sleepers.end(), [](const Sleeper& a, const Sleeper& b) {
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
      });
      if (next == sleepers.end() || next->deadline > target) break;
      current = next->deadline;
      const std::shared_ptr<Cancellation> wake = next->wake;
      sleepers.erase(next);
      wake->cancel();
      settle();
    }
    current = target;
  }

  // Sleepers still waiting.
  size_t pendingSleeps() const {
    return static_cast<size_t>(std::count_if(sleepers.begin(), sleepers.end(),
                                             [](const Sleeper& sleeper) { return !sleeper.wake->isCancelled(); }));
  }
  size_t sleepsOf(std::chrono::milliseconds duration) const {
    return static_cast<size_t>(std::count(sleeps.begin(), sleeps.end(), duration));
  }

  std::chrono::steady_clock::time_point current{};
  // Every sleep asked for, in order.
  std::vector<std::chrono::milliseconds> sleeps;

 private:
  struct Sleeper {
    std::chrono::steady_clock::time_point deadline;
    uint64_t order;
    std::shared_ptr<Cancellation> wake;
  };

  static void settle() {
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
  }

  std::vector<Sleeper> sleepers;
  uint64_t order = 0;
};

}  // namespace orv::test
