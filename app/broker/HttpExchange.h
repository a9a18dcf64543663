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
#include <memory>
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
  // From the call to the answer's last byte, the time spent waiting for a transport thread included.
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
    answerTooLarge,     // the body past the cap, or the heads past `maximumHeadBytes`
    timedOut,
    cannotConnect,
    connectionLost,  // closed or reset before the whole answer arrived
    cannotFindHost,
    cancelled,  // the application is going away
    failed,     // described by `errorText`
  };

  Outcome outcome = Outcome::failed;
  // With `answered`: the final status, or an informational one (1xx but 100) whose head ended the
  // exchange, with no body.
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

// The most the heads of one answer may take, counted as the library hands them over: every status
// line, field and trailer, informational heads included.
inline constexpr int64_t maximumHeadBytes = 64 * 1024;

struct HttpLibrary;

// Threads that run exchanges, started as calls need them, up to a number. Calls past the number of
// threads wait their turn, their deadlines running; one whose deadline passed while it waited fails as
// timed out without connecting.
class HttpTransport {
 public:
  // `library` is asked for on a transport thread, when an exchange is about to run.
  HttpTransport(int threads, std::function<const HttpLibrary&()> library);
  // Exchanges still running give up at their next progress report instead of holding the caller until
  // their deadline, and those still waiting for a thread end as cancelled. Returns once every thread has
  // ended, its thread-exit work included.
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Runs the exchange on a transport thread; the calling thread only waits for the result, from its
  // event loop. The answer's bytes are counted where they arrive, so no answer holds more than the cap
  // whatever the calling thread is doing.
  QCoro::Task<HttpExchangeResult> exchange(HttpExchangeRequest request);

  // The application's: 16 threads over the host's library. It ends as the application object goes (or,
  // in a process without one, at exit); calls made after that end as cancelled.
  static HttpTransport& shared();

 private:
  // What the destructor does, for the shared transport, which ends before it goes.
  void end();

  struct State;
  std::unique_ptr<State> state_;
};

// `HttpTransport::shared().exchange(request)`.
QCoro::Task<HttpExchangeResult> exchangeHttp(HttpExchangeRequest request);

// The exchange run to its end on the calling thread, over the host's library or `library`: for tests.
HttpExchangeResult exchangeHttpHere(const HttpExchangeRequest& request);
HttpExchangeResult exchangeHttpHere(const HttpExchangeRequest& request, const HttpLibrary& library);

}  // namespace orv
