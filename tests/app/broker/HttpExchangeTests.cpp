/*
 * Tests the HTTP exchange layer that runs on libcurl. It checks how much memory an endless answer
 * costs when it is cut at the answer cap. It checks that the table of options is exactly what an
 * exchange sets, and that any option the library refuses ends the exchange before it connects. It
 * checks the gate on library version and thread-safe start, and the one log entry that gate
 * writes. It checks how HttpTransport's thread pool counts deadlines and shuts down. Loopback
 * servers count connections and requests, so each test can show what reached the wire.
 */
#include "app/broker/BrokerClient.h"
#include "app/broker/HttpExchange.h"
#include "app/broker/HttpLibrary.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RawLoopbackServer.h"
#include "tests/support/RecordingLogWriter.h"
#include "tests/support/RunTask.h"
#include "tests/support/TestTime.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using Outcome = HttpExchangeResult::Outcome;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"), 0 when absent.
int64_t statusBytes(const std::string& field) {
  // Lines read "Field:   N kB". The rfind at position 0 is a prefix test, and the kilobyte figure
  // is scaled to bytes. A missing file or field leaves the loop and returns 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    int64_t kilobytes = 0;
    value >> kilobytes;
    return kilobytes * 1024;
  }
  return 0;
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer is detected through the GCC macro or, on Clang, through __has_feature. Any
// other build counts as not sanitized.
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif
#else
constexpr bool addressSanitized = false;
#endif

TEST(HttpExchangeMemory, AnEndlessAnswerAtTheProductionCapHoldsLittleMoreThanTheCap) {
  if (addressSanitized) GTEST_SKIP() << "the address sanitizer keeps freed blocks resident";
  constexpr int64_t cap = BrokerClient::defaultMaximumAnswerBytes;
  test::LoopbackHttpServer server([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/small") return response.set_content("{}", "application/json");
    // The provider never ends: it writes 64 KiB of spaces on every call, so only the answer cap
    // can stop the exchange.
    response.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      static const std::string piece(64 * 1024, ' ');
      return sink.write(piece.data(), piece.size());
    });
  });
  HttpExchangeRequest request;
  // The deadline is long enough that the cap, and not the timeout, ends the exchange, which the
  // answerTooLarge check relies on.
  request.deadline = test::realWait(60s);
  request.answerCap = cap;

  // A fresh process of its own, so the peak counts this answer alone: what the test run held before
  // is not in it.
  const test::ForkedChildOutcome child = test::runInForkedChild([&] {
    // The library loaded and started by a first small exchange, then the peak set to what is resident now.
    request.url = server.baseURL() + "/small";
    const bool warm = exchangeHttpHere(request).outcome == Outcome::answered;
    // Writing 5 to clear_refs is the Linux request that resets VmHWM to the current resident size,
    // so the later peak counts only the endless exchange.
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t before = statusBytes("VmRSS");
    request.url = server.baseURL() + "/endless";
    const HttpExchangeResult result = exchangeHttpHere(request);
    const int64_t peak = statusBytes("VmHWM");
    // The child hands back one line of four numbers: whether the warm-up worked, the outcome as an
    // integer, the resident size before, and the peak. The parent parses them back in that order.
    return std::to_string(warm) + " " + std::to_string(static_cast<int>(result.outcome)) + " " +
           std::to_string(before) + " " + std::to_string(peak) + "\n";
  });
  ASSERT_TRUE(child.exitedCleanly);
  const std::string& line = child.output;

  std::istringstream fields(line);
  int warm = 0, outcome = -1;
  int64_t before = 0, peak = 0;
  ASSERT_TRUE(fields >> warm >> outcome >> before >> peak) << line;
  EXPECT_TRUE(warm);
  EXPECT_EQ(outcome, static_cast<int>(Outcome::answerTooLarge));
  ASSERT_GT(before, 0) << "no VmRSS";
  const int64_t rise = peak - before;
  std::printf("peak resident size: %.1f MiB before, %.1f MiB at the peak, a rise of %.1f MiB at a cap of %.0f MiB\n",
              static_cast<double>(before) / (1 << 20), static_cast<double>(peak) / (1 << 20),
              static_cast<double>(rise) / (1 << 20), static_cast<double>(cap) / (1 << 20));
  // The peak may rise by the cap plus 16 MiB of slack. For example, starting at 40 MiB resident,
  // the peak must stay below 56 MiB plus the cap.
  EXPECT_LT(rise, cap + (int64_t{16} << 20));
}

using Reply = test::RawLoopbackServer::Reply;

// A POST sends a JSON body to /v1/killswitch, and a GET asks for /v1/operator/status. The
// connection check always passes, so only the library and the server decide each outcome, and a
// 1024-byte cap is enough for the small replies used here.
HttpExchangeRequest requestTo(const test::RawLoopbackServer& server, bool viaPost,
                              std::chrono::milliseconds deadline = test::realWait(20s)) {
  HttpExchangeRequest request;
  request.url = server.baseURL() + (viaPost ? "/v1/killswitch" : "/v1/operator/status");
  request.headers = {{"x-orv-operator-session", "s"}};
  if (viaPost) request.body = QByteArray(R"({"enabled":true})");
  request.deadline = deadline;
  request.answerCap = 1024;
  request.connectionCheck = [](const ConnectionEnds&) { return true; };
  return request;
}

// The host's library with its option entries wrapped: each option set is noted, and `refused`, if any,
// is answered as an option this build of the library does not know.
class WatchedLibrary {
 public:
  // Copies the host library's calls and wraps the four setter entries. Each wrapper records the
  // option under the mutex, then returns CURLE_UNKNOWN_OPTION for the refused option or passes the
  // call on to the real setter.
  explicit WatchedLibrary(std::optional<CURLoption> refused = std::nullopt) {
    library.calls = hostHttpLibrary().calls;
    // A generic lambda, because the four setters take values of different types and each one needs
    // its own wrapper.
    const auto watch = [this, refused](auto next) {
      return [this, refused, next](CURL* easy, CURLoption option, auto value) {
        {
          const std::lock_guard lock(mutex_);
          set_.insert(option);
        }
        return option == refused ? CURLE_UNKNOWN_OPTION : next(easy, option, value);
      };
    };
    library.calls.setNumber = watch(library.calls.setNumber);
    library.calls.setSize = watch(library.calls.setSize);
    library.calls.setPointer = watch(library.calls.setPointer);
    library.calls.setCallback = watch(library.calls.setCallback);
  }

  // Returns a copy taken under the lock, so the caller never reads the set while a wrapper is
  // writing to it.
  std::set<CURLoption> set() const {
    const std::lock_guard lock(mutex_);
    return set_;
  }

  HttpLibrary library;

 private:
  mutable std::mutex mutex_;
  std::set<CURLoption> set_;
};

TEST(HttpExchangeOptions, AnOptionTheLibraryRefusesFailsTheExchangeBeforeItConnects) {
  struct Row {
    CURLoption option;
    const char* name;
    bool postOnly = false;
  };
// #option turns the option into its name, which must then appear in the error text of the exchange
// it fails.
#define ORV_OPTION(option, postOnly) \
  Row { option, #option, postOnly }
  const Row rows[] = {
      ORV_OPTION(CURLOPT_ERRORBUFFER, false),
      ORV_OPTION(CURLOPT_URL, false),
      ORV_OPTION(CURLOPT_PROTOCOLS_STR, false),
      ORV_OPTION(CURLOPT_DEFAULT_PROTOCOL, false),
      ORV_OPTION(CURLOPT_PATH_AS_IS, false),
      ORV_OPTION(CURLOPT_PROXY, false),
      ORV_OPTION(CURLOPT_FRESH_CONNECT, false),
      ORV_OPTION(CURLOPT_FORBID_REUSE, false),
      ORV_OPTION(CURLOPT_FOLLOWLOCATION, false),
      ORV_OPTION(CURLOPT_HTTP_VERSION, false),
      ORV_OPTION(CURLOPT_NOSIGNAL, false),
      ORV_OPTION(CURLOPT_HTTPHEADER, false),
      ORV_OPTION(CURLOPT_HTTP_CONTENT_DECODING, false),
      ORV_OPTION(CURLOPT_TIMEOUT_MS, false),
      ORV_OPTION(CURLOPT_CONNECTTIMEOUT_MS, false),
      ORV_OPTION(CURLOPT_MAXFILESIZE_LARGE, false),
      ORV_OPTION(CURLOPT_WRITEFUNCTION, false),
      ORV_OPTION(CURLOPT_WRITEDATA, false),
      ORV_OPTION(CURLOPT_HEADERFUNCTION, false),
      ORV_OPTION(CURLOPT_HEADERDATA, false),
      ORV_OPTION(CURLOPT_PREREQFUNCTION, false),
      ORV_OPTION(CURLOPT_PREREQDATA, false),
      ORV_OPTION(CURLOPT_NOPROGRESS, false),
      ORV_OPTION(CURLOPT_XFERINFOFUNCTION, false),
      ORV_OPTION(CURLOPT_XFERINFODATA, false),
      ORV_OPTION(CURLOPT_POST, true),
      ORV_OPTION(CURLOPT_POSTFIELDSIZE_LARGE, true),
      ORV_OPTION(CURLOPT_POSTFIELDS, true),
  };
#undef ORV_OPTION
  test::RawLoopbackServer server([](size_t, const std::string&) { return Reply::answer(); });

  // The table holds every option an exchange sets.
  const WatchedLibrary watching;
  std::set<CURLoption> listed;
  // One GET and one POST together set every option an exchange can set. Comparing their set with
  // the table shows the table lists each of them and nothing extra.
  for (const bool viaPost : {false, true}) {
    const HttpExchangeResult result = exchangeHttpHere(requestTo(server, viaPost), watching.library);
    EXPECT_EQ(result.outcome, Outcome::answered) << result.errorText;
  }
  for (const Row& row : rows) listed.insert(row.option);
  EXPECT_EQ(watching.set(), listed);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const WatchedLibrary refusing(row.option);
    for (const bool viaPost : {false, true}) {
      // Post-only options are set only on a POST, so refusing one during a GET would not fail
      // anything.
      if (row.postOnly && !viaPost) continue;
      const HttpExchangeResult result = exchangeHttpHere(requestTo(server, viaPost), refusing.library);
      EXPECT_EQ(result.outcome, Outcome::failed);
      EXPECT_NE(result.errorText.find(row.name), std::string::npos) << result.errorText;
    }
  }
  // One more plain exchange: the listener saw its connection and the first two, no other.
  EXPECT_EQ(exchangeHttpHere(requestTo(server, true), watching.library).outcome, Outcome::answered);
  // The three connections are the two listing exchanges and this last one. No exchange whose
  // option was refused reached the listener.
  EXPECT_EQ(server.connectionsAccepted(), 3u);
  EXPECT_EQ(server.requests().size(), 3u);
}

// Each case gives a fake version and feature bits. A version_num holds one byte each for major,
// minor and patch: 0x075400 is 7.84.0, which is below 0x075500, 7.85.0, so it is refused as older.
// The missing thread-safe bit is reported on its own or added after the age.
TEST(HttpLibraryStart, ALibraryTooOldOrWithoutAThreadSafeStartIsRefusedAndSaysWhatItLacks) {
  const struct {
    const char* name;
    unsigned version;
    bool threadSafe;
    // Empty: the library is used.
    std::string unusable;
  } cases[] = {
      {"7.79.1", 0x074f01, true, "The HTTP library libcurl 7.79.1 cannot be used: it is older than 7.85.0"},
      {"7.84.0", 0x075400, true, "The HTTP library libcurl 7.84.0 cannot be used: it is older than 7.85.0"},
      {"7.84.0, no thread-safe start", 0x075400, false,
       "The HTTP library libcurl 7.84.0 cannot be used: it is older than 7.85.0 and cannot be started safely "
       "while other threads run"},
      {"7.88.1, no thread-safe start", 0x075801, false,
       "The HTTP library libcurl 7.88.1 cannot be used: it cannot be started safely while other threads run"},
      {"7.85.0", 0x075500, true, ""},
  };
  test::RawLoopbackServer server([](size_t, const std::string&) { return Reply::answer(); });
  size_t answered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    curl_version_info_data info{};
    info.version_num = c.version;
    info.features = CURL_VERSION_IPV6 | (c.threadSafe ? CURL_VERSION_THREADSAFE : 0);
    HttpLibraryCalls calls = hostHttpLibrary().calls;
    // The fake version info and the counted globalInit replace only these two entries; every other
    // call goes to the host's real library.
    calls.versionInfo = [&info] { return &info; };
    int starts = 0;
    calls.globalInit = [&starts](long) {
      ++starts;
      return CURLE_OK;
    };
    test::RecordingLogWriter log;
    const HttpLibrary library = startHttpLibrary(calls, "", log);
    EXPECT_EQ(library.unusable, c.unusable);
    // globalInit runs exactly once for a usable library and never for a refused one.
    EXPECT_EQ(starts, c.unusable.empty() ? 1 : 0);
    for (const bool viaPost : {false, true}) {
      const HttpExchangeResult result = exchangeHttpHere(requestTo(server, viaPost), library);
      EXPECT_EQ(result.outcome, c.unusable.empty() ? Outcome::answered : Outcome::failed);
      if (!c.unusable.empty()) {
        EXPECT_EQ(result.errorText, c.unusable);
      }
      if (result.outcome == Outcome::answered) ++answered;
    }
    // Written once, when the library was looked at, however many exchanges fail on it.
    const std::vector<platform::SystemLogEntry> written =
        c.unusable.empty() ? std::vector<platform::SystemLogEntry>{}
                           : std::vector<platform::SystemLogEntry>{{"com.orvane.mac", "broker", c.unusable}};
    EXPECT_EQ(log.entries, written);
  }
  // Only the usable case connected, once for its GET and once for its POST, so the refused
  // libraries never reached the server.
  EXPECT_EQ(server.connectionsAccepted(), answered);
  EXPECT_EQ(server.requests().size(), answered);

  // A library that could not be loaded says why, the same way.
  test::RecordingLogWriter log;
  // Empty calls together with a load error stand for a library that could not be opened. Its text
  // is reported, and logged once, the same way as a refused version.
  const HttpLibrary missing = startHttpLibrary({}, "libcurl.so.4: cannot open shared object file", log);
  const std::string text = "The HTTP library could not be loaded: libcurl.so.4: cannot open shared object file";
  EXPECT_EQ(missing.unusable, text);
  EXPECT_EQ(exchangeHttpHere(requestTo(server, true), missing).errorText, text);
  EXPECT_EQ(log.entries, (std::vector<platform::SystemLogEntry>{{"com.orvane.mac", "broker", text}}));
  EXPECT_EQ(server.connectionsAccepted(), answered);
}

// Answers each request once `release` is set, or after 30 s at the most.
test::RawLoopbackServer::Decide answerOnceReleased(const std::atomic<bool>& release) {
  // Blocks the server thread, checking every 5 ms. The 30 s limit keeps the server from hanging
  // forever if a test fails before it sets release.
  return [&release](size_t, const std::string&) {
    const auto limit = std::chrono::steady_clock::now() + test::realWait(30s);
    while (!release && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
    return Reply::answer();
  };
}

// With a single thread, the first exchange holds the only worker until release is set, so the
// second has to wait in the queue.
TEST(HttpTransportDeadline, TimeSpentWaitingForATransportThreadCountsAgainstTheDeadline) {
  // The first request is answered only when the test says so.
  std::atomic<bool> release{false};
  test::RawLoopbackServer server(answerOnceReleased(release));
  HttpTransport transport(1, hostHttpLibrary);
  QCoro::Task<HttpExchangeResult> first = transport.exchange(requestTo(server, true, test::realWait(30s)));
  // Waiting for the server to see the first request proves that the one thread is busy before the
  // second exchange is queued.
  ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));

  constexpr auto shortDeadline = 200ms;
  const auto queued = std::chrono::steady_clock::now();
  QCoro::Task<HttpExchangeResult> second = transport.exchange(requestTo(server, false, shortDeadline));
  // The second call's deadline passes while the one thread is still busy with the first.
  std::this_thread::sleep_until(queued + shortDeadline + 50ms);
  release = true;

  EXPECT_EQ(test::runTask(std::move(first), test::realWait(30s)).outcome, Outcome::answered);
  // The second exchange times out without ever connecting, and only one connection is accepted. So
  // its deadline runs from the call to exchange(), not from the moment a thread picks it up.
  EXPECT_EQ(test::runTask(std::move(second), test::realWait(30s)).outcome, Outcome::timedOut);
  EXPECT_EQ(server.connectionsAccepted(), 1u);
  EXPECT_EQ(server.requests().size(), 1u);
}

// Transport threads that got under way, and those whose thread-exit work has run. That work takes a
// moment, as a library's own may (OpenSSL frees what the thread held).
std::atomic<int> transportThreadsStarted{0};
std::atomic<int> transportThreadsEnded{0};

// A thread_local of this type is built on each transport thread the first time that thread looks
// up the library. Its destructor runs as the thread exits and sleeps 100 ms, so slow exit work
// that is still running when the count is checked will show up.
struct ThreadExitWork {
  ThreadExitWork() { ++transportThreadsStarted; }
  ~ThreadExitWork() {
    std::this_thread::sleep_for(100ms);
    ++transportThreadsEnded;
  }
};

// Once the transport has gone, each of its threads has ended, its thread-exit work included: none of it
// runs on into what the process does next, such as its exit and the libraries' cleanup there.
TEST(HttpTransportEnd, ItsThreadsHaveEndedWhollyOnceItHasGone) {
  // Every exchange fails at once with this text and never opens a connection, so only the lifetime
  // of the threads is under test.
  static const HttpLibrary unusable{{}, "not for this test"};
  {
    HttpTransport transport(4, []() -> const HttpLibrary& {
      thread_local ThreadExitWork exitWork;
      (void)exitWork;
      return unusable;
    });
    HttpExchangeRequest request;
    request.url = "http://127.0.0.1:9/";
    request.deadline = test::realWait(20s);
    request.answerCap = 1024;
    std::vector<QCoro::Task<HttpExchangeResult>> calls;
    // Eight calls on four threads, so several threads start and pick up work.
    for (int index = 0; index < 8; ++index) calls.push_back(transport.exchange(request));
    for (QCoro::Task<HttpExchangeResult>& call : calls) {
      EXPECT_EQ(test::runTask(std::move(call), test::realWait(20s)).errorText, "not for this test");
    }
  }
  EXPECT_GT(transportThreadsStarted.load(), 0);
  // Equal counts right after the transport's scope has closed show that its destructor waits for
  // every thread to end, thread_local destructors included.
  EXPECT_EQ(transportThreadsEnded.load(), transportThreadsStarted.load());
}

// As the transport goes, the exchange it is running gives up and the one waiting for a thread never
// connects: both end as cancelled, long before their deadlines.
TEST(HttpTransportEnd, WhatRunsAndWhatWaitsEndCancelled) {
  std::atomic<bool> release{false};
  test::RawLoopbackServer server(answerOnceReleased(release));
  std::optional<QCoro::Task<HttpExchangeResult>> running;
  std::optional<QCoro::Task<HttpExchangeResult>> waiting;
  const auto started = std::chrono::steady_clock::now();
  {
    HttpTransport transport(1, hostHttpLibrary);
    running = transport.exchange(requestTo(server, true, test::realWait(30s)));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    waiting = transport.exchange(requestTo(server, false, test::realWait(30s)));
  }
  // The server is released only after the transport is gone, so the server's answer cannot be what
  // ends the running exchange.
  release = true;
  EXPECT_EQ(test::runTask(std::move(*running), test::realWait(20s)).outcome, Outcome::cancelled);
  EXPECT_EQ(test::runTask(std::move(*waiting), test::realWait(20s)).outcome, Outcome::cancelled);
  // Both exchanges end well before their 30 s deadlines, so it is cancellation that ends them and
  // not a timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, test::realWait(20s));
  // A single connection shows that the waiting exchange never connected.
  EXPECT_EQ(server.connectionsAccepted(), 1u);
}

}  // namespace
}  // namespace orv
