// The stand-ins of the slow-down experiments (SlowDown.cmake): each takes the calls of one function of
// a figure's code path, adds the work slower code would do, and calls the real function, which the
// linker names __real_<symbol>. Built only into the one program the experiment slows, which names the
// function's symbol in ORV_BENCH_WRAPPED.
#if defined(ORV_BENCH_SLOW_SEALED_ENVELOPE)
#include "vault/Crypto.h"

namespace orv::crypto {

SecretBytes realSharedSecret(const P256PrivateKey* key, const P256PublicKey& peer) asm("__real_" ORV_BENCH_WRAPPED);

// Every agreement computed twice.
SecretBytes twiceSharedSecret(const P256PrivateKey* key, const P256PublicKey& peer) asm("__wrap_" ORV_BENCH_WRAPPED);
SecretBytes twiceSharedSecret(const P256PrivateKey* key, const P256PublicKey& peer) {
  realSharedSecret(key, peer);
  return realSharedSecret(key, peer);
}

}  // namespace orv::crypto

#elif defined(ORV_BENCH_SLOW_CONNECTOR_LIST)
#include "support/JSON.h"

namespace orv::json {

std::string realRequireString(const JSON& object, const char* key) asm("__real_" ORV_BENCH_WRAPPED);

// Every required string member read twice.
std::string twiceRequireString(const JSON& object, const char* key) asm("__wrap_" ORV_BENCH_WRAPPED);
std::string twiceRequireString(const JSON& object, const char* key) {
  realRequireString(object, key);
  return realRequireString(object, key);
}

}  // namespace orv::json

#elif defined(ORV_BENCH_SLOW_REFRESH_CYCLE)
#include <qcoro/qcorotask.h>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <deque>
#include <optional>

namespace orv {

QCoro::Task<QByteArray> realSend(QNetworkRequest request, std::optional<QByteArray> body,
                                 std::chrono::milliseconds deadline) asm("__real_" ORV_BENCH_WRAPPED);

namespace {

// Lets one list request through at a time; the next in line is resumed from the event loop.
struct Turn {
  bool taken = false;
  std::deque<std::coroutine_handle<>> waiting;

  // Hands the turn to the next in line, or frees it.
  void pass() {
    if (waiting.empty()) {
      taken = false;
      return;
    }
    const std::coroutine_handle<> next = waiting.front();
    waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
  }
};

// Awaits the turn. QCoro hands on a copy of what is awaited, so this holds the turn by pointer.
struct TakeTurn {
  Turn* turn;

  bool await_ready() const {
    if (turn->taken) return false;
    turn->taken = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> waiter) const { turn->waiting.push_back(waiter); }
  void await_resume() const {}
};

bool isList(const QUrl& url) {
  static const QStringList lists = {
      QStringLiteral("/v1/connectors"),  QStringLiteral("/v1/approvals"),      QStringLiteral("/v1/connections"),
      QStringLiteral("/v1/master-keys"), QStringLiteral("/v1/proxy/profiles"), QStringLiteral("/v1/proxy/services"),
      QStringLiteral("/v1/audit"),
  };
  return lists.contains(url.path());
}

Turn turn;

// The seven lists of a refresh made one after another: each waits until the one before has its answer.
QCoro::Task<QByteArray> oneAtATime(QNetworkRequest request, std::optional<QByteArray> body,
                                   std::chrono::milliseconds deadline) {
  if (!isList(request.url())) co_return co_await realSend(std::move(request), std::move(body), deadline);
  co_await TakeTurn{&turn};
  std::optional<QByteArray> answer;
  try {
    answer = co_await realSend(std::move(request), std::move(body), deadline);
  } catch (...) {
    turn.pass();
    throw;
  }
  turn.pass();
  co_return std::move(*answer);
}

}  // namespace

// Not a coroutine itself: g++ 12 cannot name a coroutine's parts after an assembler name.
QCoro::Task<QByteArray> oneAtATimeSend(QNetworkRequest request, std::optional<QByteArray> body,
                                       std::chrono::milliseconds deadline) asm("__wrap_" ORV_BENCH_WRAPPED);
QCoro::Task<QByteArray> oneAtATimeSend(QNetworkRequest request, std::optional<QByteArray> body,
                                       std::chrono::milliseconds deadline) {
  return oneAtATime(std::move(request), std::move(body), deadline);
}

}  // namespace orv

#elif defined(ORV_BENCH_SLOW_START)
#include <chrono>
#include <cstring>
#include <vector>

namespace orv {

class TarnlinkMacApp;
void realLaunch(TarnlinkMacApp* app) asm("__real_" ORV_BENCH_WRAPPED);

// 150 ms of CPU and 40 MB more resident memory before the first window.
void slowLaunch(TarnlinkMacApp* app) asm("__wrap_" ORV_BENCH_WRAPPED);
void slowLaunch(TarnlinkMacApp* app) {
  static std::vector<char> kept(40u << 20);
  std::memset(kept.data(), 1, kept.size());
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  volatile unsigned long spins = 0;
  while (std::chrono::steady_clock::now() < until) spins = spins + 1;
  realLaunch(app);
}

}  // namespace orv

#endif
