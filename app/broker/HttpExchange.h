#pragma once

#include "platform/ProcessLookup.h"

#include <QByteArray>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

// One TCP connection as its client end sees it.
using ConnectionEnds = platform::TCPConnectionEnds;

// Decides whether a request may be written on a connection. Runs on a transport thread, after the
// connection is established and before its first byte, so it must be safe to call from any thread.
using ConnectionCheck = std::function<bool(const ConnectionEnds&)>;

// One HTTP/1.1 request and its whole answer, over a connection of its own that carries nothing else:
// the request is written once and never again, whatever happens to the connection. No proxy, no
// redirect followed, no cookie, no cache, http only.
struct HttpExchangeRequest {
  std::string url;
  // Sent in this order, after the transport's own Host header.
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  // A POST with this body when present, a GET otherwise.
  std::optional<QByteArray> body;
  // From the start of the exchange to the answer's last byte.
  std::chrono::milliseconds deadline{0};
  // The largest answer body taken; a larger one, declared or arriving, ends the exchange.
  int64_t answerCap = 0;
  // When set, the connection is checked before anything is written on it.
  ConnectionCheck connectionCheck;
};

struct HttpExchangeResult {
  enum class Outcome {
    answered,           // `status` and `body` hold the whole answer
    connectionRefused,  // the connection check refused the connection: nothing was written on it
    answerTooLarge,
    timedOut,
    cannotConnect,
    connectionLost,  // closed or reset before the whole answer arrived
    cannotFindHost,
    cancelled,  // the application is going away
    failed,     // described by `errorText`
  };

  Outcome outcome = Outcome::failed;
  int status = 0;
  QByteArray body;
  std::string errorText;
};

// Waits for `future` and resumes from the waiting thread's event loop, also when the result is in
// already: work started on another thread is never finished inside the call that started it, so the
// caller (a property's observer, say) returns before the result is handled, however fast it came.
template <typename T>
QCoro::Task<T> awaitFromEventLoop(QFuture<T> future) {
  QFutureWatcher<T> watcher;
  // The watcher reports the end as an event, also for a future that has ended.
  watcher.setFuture(future);
  co_await qCoro(&watcher, &QFutureWatcherBase::finished);
  co_return future.result();
}

// Runs the exchange on a transport thread; the calling thread only waits for the result, from its
// event loop. The answer's bytes are counted where they arrive, so no answer holds more than the cap
// whatever the calling thread is doing.
QCoro::Task<HttpExchangeResult> exchangeHttp(HttpExchangeRequest request);

// The same, run to its end on the calling thread: for the transport threads, and tests.
HttpExchangeResult exchangeHttpHere(const HttpExchangeRequest& request);

}  // namespace orv
