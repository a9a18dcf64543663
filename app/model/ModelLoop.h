#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>

namespace orv {

// The stop switch of a loop the model runs on its own (the elapsed ticker, the listener
// watchdog): the loop holds the promise and checks it between steps; the model keeps the future,
// whose cancel() asks the loop to stop. The future finishes when the loop ends.
struct ModelLoop {
  std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();

  ModelLoop() { promise->start(); }
  QFuture<void> handle() const { return promise->future(); }
  bool cancelled() const { return promise->isCanceled(); }
  void finish() const { promise->finish(); }
};

}  // namespace orv
