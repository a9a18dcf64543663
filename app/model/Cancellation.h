#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

namespace orv {

// A switch that ends waits early. Cancelling it is final and wakes, synchronously and before
// cancel() returns, every sleep that waits on it; a sleep begun after that does not wait at all.
// The model cancels its own when it goes away, so that none of its loops stays suspended in a
// sleep; destroying a Cancellation cancels it too, so a sleep never waits on a dead one.
class Cancellation final : public QObject {
  Q_OBJECT

 public:
  Cancellation() = default;
  ~Cancellation() override;

  bool isCancelled() const { return cancelled_; }
  void cancel();

 signals:
  void cancelled();

 private:
  bool cancelled_ = false;
};

// Resumes on the calling thread's event loop after `duration`, or at once when `cancellation` is
// cancelled first. The clocks' sleeps are built on it.
QCoro::Task<void> sleepUnlessCancelled(std::chrono::milliseconds duration, const Cancellation& cancellation);

}  // namespace orv
