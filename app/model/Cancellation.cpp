#include "app/model/Cancellation.h"

#include <QTimer>

#include <coroutine>
#include <utility>

namespace orv {

Cancellation::~Cancellation() { cancel(); }

void Cancellation::cancel() {
  if (cancelled_) return;
  // Set first: a sleep that the wake-up below leads to must not wait any more.
  cancelled_ = true;
  emit cancelled();
}

namespace {

// One sleep, kept in the sleeping coroutine's frame. It ends when its timer fires or the
// cancellation is cancelled, whichever comes first; the other one is then cut off, so the
// coroutine resumes exactly once.
class Wait {
 public:
  Wait(std::chrono::milliseconds duration, const Cancellation& cancellation)
      : duration_(duration), cancellation_(cancellation) {}
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // What co_await is given; a handle only, since the compiler may copy it.
  struct Awaiter {
    Wait* wait;
    bool await_ready() const noexcept { return wait->cancellation_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiting) const { wait->begin(waiting); }
    void await_resume() const noexcept {}
  };

 private:
  void begin(std::coroutine_handle<> waiting) {
    waiting_ = waiting;
    timer_.setSingleShot(true);
    // Both connections end with the timer, which lives exactly as long as this wait.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { wake(); });
    QObject::connect(&cancellation_, &Cancellation::cancelled, &timer_, [this] { wake(); });
    timer_.start(duration_);
  }

  void wake() {
    timer_.stop();
    QObject::disconnect(&cancellation_, nullptr, &timer_, nullptr);
    // The resumed coroutine may end this wait, and the timer with it: nothing is touched after.
    if (std::coroutine_handle<> waiting = std::exchange(waiting_, nullptr)) waiting.resume();
  }

  std::chrono::milliseconds duration_;
  const Cancellation& cancellation_;
  QTimer timer_;
  std::coroutine_handle<> waiting_;
};

}  // namespace

QCoro::Task<void> sleepUnlessCancelled(std::chrono::milliseconds duration, const Cancellation& cancellation) {
  Wait wait(duration, cancellation);
  co_await Wait::Awaiter{&wait};
}

}  // namespace orv
