#include "app/shell/LoopSleep.h"

#include <QFutureWatcher>

namespace orv {

QCoro::Task<void> sleepUnlessStopped(std::shared_ptr<Clock> clock, std::chrono::milliseconds duration, ModelLoop loop,
                                     std::shared_ptr<const Cancellation> lifetime) {
  if (loop.cancelled() || lifetime->isCancelled()) co_return;
  Cancellation stop;
  // A future has no signal of its own; its watcher reports the cancel on the next event-loop pass.
  QFutureWatcher<void> watcher;
  QObject::connect(&watcher, &QFutureWatcherBase::canceled, &stop, &Cancellation::cancel);
  QObject::connect(lifetime.get(), &Cancellation::cancelled, &stop, &Cancellation::cancel);
  watcher.setFuture(loop.handle());
  co_await clock->sleep(duration, stop);
}

}  // namespace orv
