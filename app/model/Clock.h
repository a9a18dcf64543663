#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace orv {

class Cancellation;

// Time as the model's operations see it, so tests run timed waits without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  // Resumes on the main thread after `duration`, or at once when `cancellation` is cancelled first
  // (see Cancellation); `cancellation` must outlive the sleep.
  virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration, const Cancellation& cancellation) = 0;
};

}  // namespace orv
