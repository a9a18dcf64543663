/*
 * Drives a BrokerClient against loopback servers and checks its contract: how request URLs are
 * built and percent-encoded, which HTTP statuses succeed, how a failure message is drawn from the
 * answer body, and how each transport failure maps to a BrokerTransportError kind. The fixture
 * owns one LoopbackHttpServer whose base URL feeds a client with a five-second time-out. Each test
 * sets the server's answer or handler first, then calls through runTask, which hands back the
 * task's value or rethrows its error, and last reads the requests the server recorded. Raw servers
 * and silent listeners are used where a test needs bytes or behaviour a normal HTTP server would
 * not produce.
 */
#include "app/broker/BrokerClient.h"
#include "core/OperatorSessionRules.h"
#include "support/JSON.h"

#include "app/broker/ServiceRecords.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RawLoopbackServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/TestTime.h"
#include "tests/support/Waiting.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::runTask;

// A 39-byte body that decodes as a healthy BrokerHealth and has no "error" member; the raw replies
// below declare Content-Length: 39 to carry it exactly.
constexpr const char* healthy = R"({"ok":true,"service":"tarnlink-broker"})";

class BrokerClientTest : public ::testing::Test {
 protected:
  // Runs a GET to completion and decodes the answer as BrokerHealth, so a decoding failure
  // surfaces here as JSONDecodingError.
  BrokerHealth getHealth(const QString& path = u"/health"_s, BrokerClient::Headers headers = {}) {
    return runTask(client.get<BrokerHealth>(base, path, std::move(headers)));
  }

  // Always POSTs to the session path and returns the raw answer bytes undecoded, which lets tests
  // compare bodies byte for byte.
  QByteArray post(JSON::object_t body, BrokerClient::Headers headers = {}) {
    return runTask(client.postJSON(base, u"/v1/operator/session"_s, std::move(body), std::move(headers)));
  }

  // Members initialise in declaration order, so the server must stay declared before base, which
  // reads its URL.
  LoopbackHttpServer server;
  QUrl base{QString::fromStdString(server.baseURL())};
  // The argument is the request time-out in seconds; the time-out tests below confirm the unit by
  // their elapsed-time checks.
  BrokerClient client{5};
};

TEST_F(BrokerClientTest, GetAppendsThePathAndDecodesTheRecord) {
  // The extra "unlisted" member shows that members the record does not know are ignored rather
  // than failing the decode.
  server.answer(200, R"({"ok":true,"service":"tarnlink-broker","vault":"locked","unlisted":[1,2]})");
  const BrokerHealth health = getHealth();
  EXPECT_TRUE(health.ok);
  EXPECT_EQ(health.service, "tarnlink-broker");
  EXPECT_EQ(health.vault, "locked");

  // A base URL with a trailing "/" gives the same address; one client serves parallel calls.
  auto first = client.get<BrokerHealth>(QUrl(base.toString() + u"/"_s), u"/health"_s);
  auto second = client.get<BrokerHealth>(base, u"/v1/operator/status"_s);
  EXPECT_TRUE(runTask(std::move(first)).ok);
  EXPECT_TRUE(runTask(std::move(second)).ok);

  const auto requests = server.requests();
  // One request from getHealth plus the two parallel calls; a lost or doubled request would change
  // the count.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(requests[0].target, "/health");
  // A GET sends no body, so it must not claim a content type either.
  EXPECT_FALSE(requests[0].hasHeader("content-type"));
  // The parallel calls may arrive in either order.
  std::vector<std::string> parallel{requests[1].target, requests[2].target};
  std::sort(parallel.begin(), parallel.end());
  EXPECT_EQ(parallel, (std::vector<std::string>{"/health", "/v1/operator/status"}));
}

// The cases sit on both sides of each bound: 199 and 200, 299 and 300, plus common client and
// server errors.
TEST_F(BrokerClientTest, OnlyStatusesFrom200Through299Succeed) {
  const struct {
    int status;
    bool succeeds;
  } cases[] = {{200, true},  {201, true},  {299, true},  {199, false},
               {300, false}, {404, false}, {407, false}, {500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.answer(c.status, healthy);
    if (c.succeeds) {
      EXPECT_TRUE(getHealth().ok);
      EXPECT_EQ(post({}), QByteArray(healthy));
      continue;
    }
    // Each failing status is checked through both GET and POST, since the two share the status
    // rule but return different types.
    for (const bool viaPost : {false, true}) {
      try {
        viaPost ? (void)post({}) : (void)getHealth();
        ADD_FAILURE() << "no error";
      } catch (const BrokerClientError& error) {
        EXPECT_EQ(error.status(), c.status);
        // No "error" member, so the whole body; an informational answer carries none.
        EXPECT_EQ(error.message(), c.status < 200 ? "Broker request failed" : healthy);
      }
    }
  }
}

TEST_F(BrokerClientTest, FailedAnswersCarryTheBrokersMessage) {
  const struct {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {401, "{\"error\":\"  Invalid or expired local operator session \\n\"}",
       "Invalid or expired local operator session"},
      {403, "{\"error\":\"\\u2003denied\\u2028\"}", "denied"},  // Unicode white space counts
      {500, " {\"error\":\"   \"}\n", "{\"error\":\"   \"}"},
      {500, "{\"error\":null}", "{\"error\":null}"},
      {400, "{\"error\":{\"text\":\"nested\"}}", "{\"error\":{\"text\":\"nested\"}}"},
      {400, "{\"message\":\"only message\"}", "{\"message\":\"only message\"}"},
      {400, "[\"error\"]", "[\"error\"]"},
      {503, "\n  Service Unavailable\t\n", "Service Unavailable"},
      {502, "", "Broker request failed"},
      {502, " \n\t\r\n ", "Broker request failed"},
      {502, "\xff\xfe not UTF-8", "Broker request failed"},
  };
  // For each case the expected message shows the rule: a non-blank string "error" member is
  // trimmed of all white space, including Unicode spaces; a blank, null or nested "error", or a
  // body without one, falls back to the whole trimmed body; an empty, blank or non-UTF-8 body
  // gives the fixed "Broker request failed".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.answer(c.status, c.body);
    try {
      getHealth();
      ADD_FAILURE() << "no error";
    } catch (const BrokerClientError& error) {
      EXPECT_EQ(error.status(), c.status);
      EXPECT_EQ(error.message(), c.message);
      // what() joins status and message, e.g. "Broker request failed with HTTP 401: Invalid or
      // expired local operator session".
      EXPECT_EQ(std::string(error.what()),
                "Broker request failed with HTTP " + std::to_string(c.status) + ": " + c.message);
    }
  }
}

TEST_F(BrokerClientTest, SuccessfulAnswersThatDoNotDecodeFailWithTheDecoderError) {
  // Empty text, non-JSON, a missing "ok", an "ok" that is a string and an array all reach the
  // decoder with status 200, so the error is the decoder's and not a BrokerClientError.
  for (const char* body : {"", "not json", "{}", R"({"ok":"true"})", R"([{"ok":true}])"}) {
    SCOPED_TRACE(body);
    server.answer(200, body);
    EXPECT_THROW(getHealth(), JSONDecodingError);
  }
  server.answer(200, "");
  EXPECT_EQ(post({}), QByteArray());  // a POST hands back whatever came, even nothing
}

TEST_F(BrokerClientTest, PostSendsCompactJSONAndCallerHeadersReplaceDefaults) {
  server.answer(200, R"({"ok":true,"sessionId":"s","expiresAt":"later"})");
  const JSON::object_t body{{"label", "mac-app"}, {"count", 2}, {"nested", {{"list", {true, nullptr, 0.5}}}}};
  // A caller header that has no default is sent alongside the defaults.
  const QByteArray answer = post(body, {{u"x-orv-operator-bootstrap"_s, u"secret"_s}});
  EXPECT_EQ(decodeJSON<OperatorSessionResponse>(answer.toStdString()).sessionId, "s");

  // Caller headers whose names match defaults only in letter case still replace them, as the
  // single counts below check.
  post({}, {{u"Content-Type"_s, u"text/plain"_s}, {u"User-Agent"_s, u"orv-tests"_s}});
  getHealth(u"/health"_s, {{u"Accept"_s, u"application/json"_s}, {u"x-orv-operator-session"_s, u"abc"_s}});

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/operator/session");
  EXPECT_EQ(parseJSON(requests[0].body), JSON(body));
  // Compact output: no space or newline anywhere in the serialized body.
  EXPECT_EQ(requests[0].body.find_first_of(" \n"), std::string::npos);
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("x-orv-operator-bootstrap"), "secret");
  // Answers come as sent, so the size cap counts what arrives and nothing unpacks into more.
  EXPECT_EQ(requests[0].header("accept-encoding"), "identity");

  // An empty object body still goes out as "{}", not as an empty body.
  EXPECT_EQ(requests[1].body, "{}");
  EXPECT_EQ(requests[1].headers.count("content-type"), 1u);
  EXPECT_EQ(requests[1].header("content-type"), "text/plain");
  EXPECT_EQ(requests[1].headers.count("user-agent"), 1u);
  EXPECT_EQ(requests[1].header("user-agent"), "orv-tests");

  EXPECT_EQ(requests[2].header("x-orv-operator-session"), "abc");
  EXPECT_EQ(requests[2].headers.count("accept"), 1u);
  EXPECT_EQ(requests[2].header("accept"), "application/json");
}

TEST_F(BrokerClientTest, ABodyThatCannotBeSerializedSendsNothing) {
  // A lone 0xff byte is not valid UTF-8, so serialization throws before any connection is made,
  // and the server sees no request.
  EXPECT_THROW(post({{"label", "\xff"}}), JSON::exception);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrokerClientTest, RedirectsAreNeverFollowed) {
  const std::string elsewhere = server.baseURL() + "/elsewhere";
  for (const int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    // Every target except /elsewhere answers with the redirect status and a Location pointing at
    // /elsewhere, which would answer healthy if reached.
    server.setHandler([status, elsewhere](const httplib::Request& request, httplib::Response& response) {
      if (request.target == "/elsewhere") {
        response.set_content(healthy, "application/json");
      } else {
        response.status = status;
        response.set_header("Location", elsewhere);
      }
    });
    // The server is shared across statuses, so requests are counted from this mark.
    const size_t before = server.requests().size();
    try {
      post({}, {{u"x-orv-operator-session"_s, u"secret"_s}});
      ADD_FAILURE() << "no error";
    } catch (const BrokerClientError& error) {
      EXPECT_EQ(error.status(), status);
      EXPECT_EQ(error.message(), "Broker request failed");
    }
    EXPECT_THROW(getHealth(u"/health"_s, {{u"x-orv-operator-session"_s, u"secret"_s}}), BrokerClientError);
    const auto requests = server.requests();
    // Exactly the two calls arrived and none went to the Location target, so the session header
    // was never sent there.
    ASSERT_EQ(requests.size(), before + 2);
    for (size_t index = before; index < requests.size(); ++index) EXPECT_NE(requests[index].target, "/elsewhere");
  }
}

// A single path string is encoded as a whole: a space becomes %20, "%" becomes %25 so
// already-encoded text is encoded again, "?" and "#" stay part of the path rather than starting a
// query or fragment, and non-ASCII text goes out as its UTF-8 bytes, while unreserved and
// sub-delimiter characters and a trailing "/" pass unchanged.
TEST_F(BrokerClientTest, PercentEncodesThePathItself) {
  server.answer(200, healthy);
  const struct {
    const char* path;
    const char* target;
  } cases[] = {
      {"/v1/connections/github/me@example.com/health", "/v1/connections/github/me@example.com/health"},
      {"/v1/connections/a b/100%/health", "/v1/connections/a%20b/100%25/health"},
      {"/v1/connections/pre%2Fencoded/x", "/v1/connections/pre%252Fencoded/x"},
      {"/v1/x?query=1#part", "/v1/x%3Fquery=1%23part"},
      {"/v1/\xc3\xbc\"<>\\^`{|}", "/v1/%C3%BC%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"/v1/-._~!$&'()*+,;=:@", "/v1/-._~!$&'()*+,;=:@"},
      {"/v1/trailing/", "/v1/trailing/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(getHealth(QString::fromUtf8(c.path)).ok);
    EXPECT_EQ(server.requests().back().target, c.target);
  }
}

// Segments are encoded one by one, so a "/" inside a segment becomes %2F instead of splitting it,
// and an empty last segment leaves a trailing "/".
TEST_F(BrokerClientTest, EncodesEachPathSegmentOnItsOwnSlashIncluded) {
  server.answer(200, healthy);
  const struct {
    BrokerClient::PathSegments path;
    const char* target;
  } cases[] = {
      {{u"v1"_s, u"connections"_s, u"github"_s, u"default"_s, u"health"_s}, "/v1/connections/github/default/health"},
      {{u"v1"_s, u"connections"_s, u"github"_s, u"a/b c%?#"_s, u"revoke"_s},
       "/v1/connections/github/a%2Fb%20c%25%3F%23/revoke"},
      {{u"v1"_s, u"credentials"_s, u"pre%2Fencoded"_s}, "/v1/credentials/pre%252Fencoded"},
      {{u"v1"_s, u"me@example.com"_s, u"-._~!$&'()*+,;=:@"_s}, "/v1/me@example.com/-._~!$&'()*+,;=:@"},
      {{u"v1"_s, u"\u00fc\"<>"_s}, "/v1/%C3%BC%22%3C%3E"},
      {{u"v1"_s, u""_s}, "/v1/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_TRUE(runTask(client.get<BrokerHealth>(base, c.path)).ok);
    EXPECT_EQ(server.requests().back().target, c.target);
    runTask(client.postJSON(base, c.path, {}));
    EXPECT_EQ(server.requests().back().method, "POST");
    EXPECT_EQ(server.requests().back().target, c.target);

    // Without a "/" inside a segment, the same bytes as the joined path.
    const QString joined = u"/"_s + QStringList(c.path.begin(), c.path.end()).join(u'/');
    // Only when no segment holds a "/" can the joined string name the same path, so other cases
    // skip this comparison.
    if (std::none_of(c.path.begin(), c.path.end(), [](const QString& segment) { return segment.contains(u'/'); })) {
      EXPECT_EQ(BrokerClient::requestURL(base, c.path), BrokerClient::requestURL(base, joined));
    }
  }
  // A base that already has a path prefix with a trailing "/" keeps the prefix, and the segments
  // follow it without a doubled "/".
  const QUrl prefixed(u"http://127.0.0.1:47382/prefix/"_s);
  EXPECT_EQ(
      BrokerClient::requestURL(prefixed, BrokerClient::PathSegments{u"v1"_s, u"a b"_s}).toString(QUrl::FullyEncoded),
      u"http://127.0.0.1:47382/prefix/v1/a%20b"_s);
}

// Sets environment variables for one scope and puts each back, or removes it, when the scope ends.
class ScopedEnvironment {
 public:
  void set(const char* name, const std::string& value) {
    // The old value is copied into a std::string before setenv, which may invalidate the pointer
    // getenv returned.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    // Restoring in reverse order means a name set twice ends with the value it had before the
    // first set.
    for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) {
      if (entry->second) {
        ::setenv(entry->first, entry->second->c_str(), 1);
      } else {
        ::unsetenv(entry->first);
      }
    }
  }

 private:
  // Names are kept as raw pointers, so callers must pass strings that outlive this object; the
  // tests pass literals.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(BrokerClientTest, ProxiesAreNeverUsed) {
  const int deadPort = test::closedLoopbackPort();
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(deadPort);
  ScopedEnvironment environment;
  // Every proxy variable points at a closed port, so a client that used any of them would fail to
  // connect.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) environment.set(name, deadProxy);
  // An empty no_proxy exempts no host, not even the loopback one.
  environment.set("no_proxy", "");
  server.answer(200, healthy);
  EXPECT_TRUE(getHealth().ok);
  EXPECT_EQ(post({}), QByteArray(healthy));
  // Both calls reached the server directly.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(BrokerClientTransport, AClosedPortCannotBeConnected) {
  // Nothing listens on this port, so connecting is refused at once rather than timing out.
  const QUrl base(QString(u"http://127.0.0.1:%1"_s).arg(test::closedLoopbackPort()));
  const BrokerClient client{5};
  for (const bool viaPost : {false, true}) {
    try {
      viaPost ? (void)runTask(client.postJSON(base, u"/v1/operator/session"_s, {}))
              : (void)runTask(client.get<BrokerHealth>(base, u"/health"_s));
      ADD_FAILURE() << "no error";
    } catch (const BrokerTransportError& error) {
      EXPECT_EQ(error.kind(), BrokerTransportError::Kind::cannotConnectToHost);
      EXPECT_STREQ(error.what(), "Could not connect to the server.");
    }
  }
}

// Marks the shared flag only after the awaited task has finished, so the test can see when
// resumption happened.
QCoro::Task<void> noteEnd(QCoro::Task<int> task, std::shared_ptr<bool> ended) {
  co_await std::move(task);
  *ended = true;
}

TEST(BrokerClientTransport, AnAnswerIsHandledFromTheEventLoopNeverInsideTheCallThatStartedIt) {
  // However soon the transport thread is done, even before the caller waits: a property's observer
  // that starts a call returns before its answer is handled.
  const auto ready = std::make_shared<bool>(false);
  // The future is already finished before the await, the earliest an answer can possibly be ready.
  QCoro::Task<void> waiting = noteEnd(awaitFromEventLoop(QtFuture::makeReadyFuture(7)), ready);
  // The coroutine has started but is not resumed yet: resumption waits for the event loop even for
  // a ready future.
  EXPECT_FALSE(*ready) << "resumed inside the call";
  // The flag is only set later, while waitUntil waits.
  EXPECT_TRUE(test::waitUntil([&] { return *ready; }));
  EXPECT_EQ(runTask(awaitFromEventLoop(QtFuture::makeReadyFuture(7))), 7);
}

TEST(BrokerClientTransport, ASilentServerTimesOutAfterTheRequestTimeout) {
  test::SilentLoopbackListener silent;
  const QUrl base(QString(u"http://127.0.0.1:%1"_s).arg(silent.port()));
  // A 0.3-second time-out keeps the test short while leaving a measurable wait.
  const BrokerClient client{0.3};
  for (const bool viaPost : {false, true}) {
    QElapsedTimer elapsed;
    elapsed.start();
    try {
      viaPost ? (void)runTask(client.postJSON(base, u"/v1/operator/session"_s, {{"label", "mac-app"}}))
              : (void)runTask(client.get<BrokerHealth>(base, u"/health"_s));
      ADD_FAILURE() << "no error";
    } catch (const BrokerTransportError& error) {
      EXPECT_EQ(error.kind(), BrokerTransportError::Kind::timedOut);
      EXPECT_STREQ(error.what(), "The request timed out.");
    }
    // 290 ms rather than 300 allows for timer rounding while still proving the call waited out the
    // time-out.
    EXPECT_GE(elapsed.elapsed(), 290);
  }
}

// Runs `call` for a GET and a POST and returns the transport error each failed with.
template <typename Call>
std::vector<BrokerTransportError> transportFailures(Call call) {
  // A call that succeeds is reported as a failure; any other exception type escapes to the test,
  // so the vector holds at most two errors.
  std::vector<BrokerTransportError> failures;
  for (const bool viaPost : {false, true}) {
    SCOPED_TRACE(viaPost ? "POST" : "GET");
    try {
      call(viaPost);
      ADD_FAILURE() << "no error";
    } catch (const BrokerTransportError& error) {
      failures.push_back(error);
    }
  }
  return failures;
}

// Serves the answer through `provider`, with a declared length or chunked.
void serveThrough(httplib::Response& response, bool declaresLength, size_t length,
                  const httplib::ContentProviderWithoutLength& provider) {
  // With a declared length the provider is wrapped to ignore the requested length, so one provider
  // can serve both framing modes.
  if (declaresLength) {
    response.set_content_provider(
        length, "application/json",
        [provider](size_t offset, size_t, httplib::DataSink& sink) { return provider(offset, sink); });
  } else {
    response.set_chunked_content_provider("application/json", provider);
  }
}

TEST_F(BrokerClientTest, TheTimeOutBoundsTheWholeExchangeEvenWhileTheAnswerDrips) {
  // A byte every 20 ms, for ever: every gap is far shorter than the time-out.
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    // The 500 case shows that an error status does not end the wait early: the body still has to
    // finish arriving.
    server.setHandler([status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(20ms);
        return sink.write(" ", 1);
      });
    });
    // Each gap is 20 ms but the answer never ends, so only a bound on the whole exchange, not an
    // idle time-out, can stop it.
    client.requestTimeout = 0.4;
    const auto failures = transportFailures([&](bool viaPost) {
      QElapsedTimer elapsed;
      elapsed.start();
      viaPost ? (void)post({}) : (void)getHealth();
      // The call lasted at least the 400 ms time-out, less 10 ms for timer rounding.
      EXPECT_GE(elapsed.elapsed(), 390);
    });
    for (const auto& failure : failures) {
      EXPECT_EQ(failure.kind(), BrokerTransportError::Kind::timedOut);
      EXPECT_STREQ(failure.what(), "The request timed out.");
    }
  }
}

// The most the two loopback sockets between the server and the client may hold aside: what the
// server counts as sent although the client never read it.
size_t loopbackSocketBuffers() {
  size_t total = 0;
  // Each file holds three numbers, least, initial and most, of which only the most counts.
  for (const char* path : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
    std::ifstream file(path);
    size_t least = 0, initial = 0, most = 0;
    // If a file cannot be read, 32 MiB (33,554,432 bytes) is assumed for that socket.
    total += (file >> least >> initial >> most) ? most : size_t{32} << 20;
  }
  return total;
}

TEST_F(BrokerClientTest, AnAnswerLargerThanTheCapIsRefusedWhateverItsStatus) {
  // A small cap keeps the data each case moves small, so the cap, not the machine's speed, ends
  // each call; the time-out only stops a client that would read on for ever.
  constexpr size_t cap = 256 * 1024;
  constexpr size_t piece = 16 * 1024;
  const auto timeout = test::realWait(30s);
  // The wait is divided by 1000 to give the seconds the client takes, and the new client keeps the
  // cap.
  client = BrokerClient(static_cast<double>(timeout.count()) / 1000, cap);
  const struct {
    const char* name;
    int status;
    bool declaresLength;
    bool busyCaller;
  } cases[] = {
      {"endless, chunked", 200, false, false},
      {"endless error, chunked", 500, false, false},
      {"declares 512 MiB", 200, true, false},
      {"endless, chunked, the caller's thread busy", 200, false, true},
      {"declares 512 MiB, the caller's thread busy", 200, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own: one still busy writing an earlier endless answer must not hold this one up.
    LoopbackHttpServer own;
    base = QUrl(QString::fromStdString(own.baseURL()));
    // Shared and atomic because the handler counts on the server's thread while the test reads on
    // its own.
    auto sent = std::make_shared<std::atomic<size_t>>(0);
    own.setHandler([c, sent](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      // Declares 536,870,912 bytes (512 MiB) when a length is declared; the provider never ends by
      // itself either way.
      serveThrough(response, c.declaresLength, size_t{512} << 20, [sent](size_t, httplib::DataSink& sink) {
        static const std::string spaces(piece, ' ');
        if (!sink.write(spaces.data(), spaces.size())) return false;
        *sent += piece;
        return true;
      });
    });
    for (const bool viaPost : {false, true}) {
      SCOPED_TRACE(viaPost ? "POST" : "GET");
      sent->store(0);
      // Everything reaches the coroutine as parameters, not captures, because the lambda object is
      // a temporary gone before the task finishes while parameters live in the coroutine frame;
      // the client is bound by reference and outlives the task.
      QCoro::Task<void> call = [](const BrokerClient& sender, QUrl to, bool posting) -> QCoro::Task<void> {
        if (posting) {
          co_await sender.postJSON(to, u"/v1/operator/session"_s, {});
        } else {
          co_await sender.get<BrokerHealth>(to, u"/health"_s);
        }
      }(client, base, viaPost);
      // The answer arrives whether or not the caller's thread is free to take it.
      if (c.busyCaller) std::this_thread::sleep_for(test::realWait(500ms));
      // The cap, not the time-out, ends each call: a client that read on past the cap would time out on
      // the endless answers. The runner outwaits the client, so a time-out shows as one.
      try {
        // The runner waits 10 seconds longer than the client, so a client time-out arrives as a
        // BrokerTransportError rather than as the runner giving up.
        runTask(std::move(call), timeout + 10s);
        ADD_FAILURE() << "no error";
      } catch (const BrokerTransportError& failure) {
        EXPECT_EQ(failure.kind(), BrokerTransportError::Kind::answerTooLarge);
        EXPECT_STREQ(failure.what(), "The broker's answer is too large.");
      }
      // Whatever the length claims, the client took no more than the cap and one read: the server got no
      // further than that and what the two loopback sockets hold aside.
      EXPECT_LE(sent->load(), cap + 2 * piece + loopbackSocketBuffers());
    }
  }

  // Right at the cap an answer is whole; one byte more is too much.
  base = QUrl(QString::fromStdString(server.baseURL()));
  // Exactly 262,144 bytes are accepted whole; at 262,145 both GET and POST are refused.
  server.answer(200, std::string(cap, ' '));
  EXPECT_EQ(static_cast<size_t>(post({}).size()), cap);
  server.answer(200, std::string(cap + 1, ' '));
  const auto failures = transportFailures([&](bool viaPost) { viaPost ? (void)post({}) : (void)getHealth(); });
  for (const auto& failure : failures) EXPECT_EQ(failure.kind(), BrokerTransportError::Kind::answerTooLarge);
}

TEST_F(BrokerClientTest, AnAnswerCutShortIsATransportFailureWhateverItsStatus) {
  // The answer promises 64 bytes; the broker sends the start and closes the connection. (Qt does
  // not always tell a chunked answer closed before its last chunk from a whole one, so the length
  // is declared.)
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    server.setHandler([status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      serveThrough(response, true, 64, [](size_t offset, httplib::DataSink& sink) {
        // Only the first provider call writes, 12 bytes; any later offset returns false and ends
        // the answer well short of the 64 bytes promised.
        return offset == 0 && sink.write("{\"error\":\"cut", 12);
      });
    });
    for (const auto& failure : transportFailures([&](bool viaPost) { viaPost ? (void)post({}) : (void)getHealth(); })) {
      // A truncated answer is a lost connection even under 500, not a status error with a partial
      // message.
      EXPECT_EQ(failure.kind(), BrokerTransportError::Kind::networkConnectionLost);
    }
  }
}

TEST_F(BrokerClientTest, ARequestLeavesOnlyOnAConnectionItsCheckAllows) {
  server.answer(200, healthy);
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "refused");
    // Shared because the check is copied into the derived client, while the test must still read
    // what it recorded.
    auto checked = std::make_shared<std::vector<ConnectionEnds>>();
    int refusalsReported = 0;
    // The derived client only lives inside this loop body, so capturing the counter by reference
    // is sound.
    const BrokerClient checking = client
                                      .checkingConnections([checked, allowed](const ConnectionEnds& ends) {
                                        checked->push_back(ends);
                                        return allowed;
                                      })
                                      .reportingRefusedConnections([&refusalsReported] { ++refusalsReported; });
    const size_t before = server.requests().size();
    for (const bool viaPost : {false, true}) {
      SCOPED_TRACE(viaPost ? "POST" : "GET");
      try {
        viaPost ? (void)runTask(checking.postJSON(base, u"/v1/killswitch"_s, {{"enabled", true}},
                                                  {{u"x-orv-operator-session"_s, u"s"_s}}))
                : (void)runTask(
                      checking.get<BrokerHealth>(base, u"/v1/connectors"_s, {{u"x-orv-operator-session"_s, u"s"_s}}));
        EXPECT_TRUE(allowed);
      } catch (const BrokerClientError& error) {
        EXPECT_FALSE(allowed);
        EXPECT_EQ(error.status(), 401);
        // A refused connection appears to the caller as a 401 with the identity-not-verified text,
        // not as a transport failure.
        EXPECT_EQ(error.message(), OperatorSessionText::identityNotVerified);
      }
    }
    // Each call asked once, about the connection it made to the server.
    ASSERT_EQ(checked->size(), 2u);
    for (const ConnectionEnds& ends : *checked) {
      EXPECT_EQ(ends.remoteAddress, "127.0.0.1");
      EXPECT_EQ(ends.remotePort, server.port());
      EXPECT_EQ(ends.localAddress, "127.0.0.1");
      // A nonzero local port shows the ends come from a socket that is really connected.
      EXPECT_NE(ends.localPort, 0);
    }
    // A refused connection carried nothing.
    EXPECT_EQ(server.requests().size() - before, allowed ? 2u : 0u);
    // Each refusal is reported once, so two refused calls report twice.
    EXPECT_EQ(refusalsReported, allowed ? 0 : 2);
  }
  // Without a check, a client sends as before.
  EXPECT_TRUE(runTask(client.withoutConnectionCheck().get<BrokerHealth>(base, u"/health"_s)).ok);
}

TEST(BrokerClientTransport, ARequestWhoseConnectionClosesBeforeTheAnswerIsNeverSentAgain) {
  // The first request of each server is answered on a kept connection; every later one is read and
  // its connection closed without an answer.
  const BrokerClient client{5};
  const struct {
    const char* name;
    bool afterAnAnswer;
    bool viaPost;
  } cases[] = {
      {"GET on a new connection", false, false},
      {"POST on a new connection", false, true},
      {"GET after an answered request", true, false},
      {"POST after an answered request", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only when afterAnAnswer is set does the first request get an answer, the "{}" the warm-up
    // call expects; every other request is read and its connection closed.
    test::RawLoopbackServer server([&c](size_t index, const std::string&) {
      return c.afterAnAnswer && index == 0 ? test::RawLoopbackServer::Reply::answer()
                                           : test::RawLoopbackServer::Reply::close();
    });
    const QUrl base(QString::fromStdString(server.baseURL()));
    const auto send = [&] {
      c.viaPost ? (void)runTask(client.postJSON(base, u"/v1/master-keys/k/revoke"_s, {}))
                : (void)runTask(client.get<BrokerHealth>(base, u"/v1/master-keys"_s));
    };
    if (c.afterAnAnswer) {
      // A first answered call leaves a kept connection that the next request may reuse.
      EXPECT_EQ(runTask(client.postJSON(base, u"/v1/killswitch"_s, {})), QByteArray("{}"));
    }
    try {
      send();
      ADD_FAILURE() << "no error";
    } catch (const BrokerTransportError& error) {
      EXPECT_EQ(error.kind(), BrokerTransportError::Kind::networkConnectionLost);
    }
    // One request for the failing call, plus the warm-up when there is one: had the client sent it
    // again, the count would be one higher.
    EXPECT_EQ(server.requests().size(), c.afterAnAnswer ? 2u : 1u);
  }
}

TEST(BrokerClientTransport, AnAnswersHeadsAreBoundedAndAnInformationalHeadIsTheAnswer) {
  using Reply = test::RawLoopbackServer::Reply;
  // Long enough that no row can end by timing out on a busy machine: the kind of failure decides.
  const auto timeout = test::realWait(20s);
  const BrokerClient client{static_cast<double>(timeout.count()) / 1000};
  // One 112-byte header line, repeated without end in the rows that use it.
  const std::string filler = "X-Filler: " + std::string(100, 'f') + "\r\n";
  const struct {
    const char* name;
    Reply reply;
    // The status the call fails with, or 0 for an answer too large; 200 when it is answered.
    int status;
  } cases[] = {
      {"endless header lines", Reply::endless("HTTP/1.1 200 OK\r\n", filler), 0},
      {"one endless header line", Reply::endless("HTTP/1.1 200 OK\r\nX-Long: ", std::string(1024, 'l')), 0},
      {"endless 100 Continue heads", Reply::endless("", "HTTP/1.1 100 Continue\r\n\r\n"), 0},
      {"endless trailers",
       Reply::endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n", filler), 0},
      {"199, then close", Reply::raw("HTTP/1.1 199 Early\r\n\r\n", Reply::Then::close), 199},
      {"199 with an empty body, kept open", Reply::raw("HTTP/1.1 199 Early\r\nContent-Length: 0\r\n\r\n"), 199},
      {"103, then 200",
       Reply::raw("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                  "HTTP/1.1 200 OK\r\nContent-Length: 39\r\n\r\n" +
                  std::string(healthy)),
       103},
      {"101, then silence", Reply::raw("HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\n\r\n"), 101},
      {"100, then 200",
       Reply::raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 39\r\n\r\n" + std::string(healthy)),
       200},
  };
  // The rows show the rules: heads that never end, in lines, one line, repeated 100 Continue heads
  // or trailers, end as answerTooLarge; a 1xx head other than 100 is taken as the final answer and
  // fails with its status; 100 Continue is skipped and the 200 after it answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::RawLoopbackServer server([&c](size_t, const std::string&) { return c.reply; });
    const QUrl base(QString::fromStdString(server.baseURL()));
    for (const bool viaPost : {false, true}) {
      SCOPED_TRACE(viaPost ? "POST" : "GET");
      try {
        if (viaPost) {
          EXPECT_EQ(runTask(client.postJSON(base, u"/v1/killswitch"_s, {}), timeout + 10s), QByteArray(healthy));
        } else {
          EXPECT_TRUE(runTask(client.get<BrokerHealth>(base, u"/health"_s), timeout + 10s).ok);
        }
        // Reached only for the 100 Continue row, the one row expected to be answered.
        EXPECT_EQ(c.status, 200) << "answered";
      } catch (const BrokerTransportError& error) {
        // Status 0 marks the rows whose heads never end.
        EXPECT_EQ(c.status, 0) << error.what();
        EXPECT_EQ(error.kind(), BrokerTransportError::Kind::answerTooLarge) << error.what();
      } catch (const BrokerClientError& error) {
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.message(), "Broker request failed");
      }
    }
  }
}

TEST_F(BrokerClientTest, ALongMessageIsCutAtACharacterBoundary) {
  // The limit counts characters, not bytes.
  const size_t limit = BrokerClient::maximumErrorMessageCharacters;
  // "e" with a combining accent is one character of three bytes, so the cut falls after it.
  const std::string accented = "e\u0301";
  // Over 200,000 bytes, far beyond the limit, with leading white space in its case that trimming
  // removes before the cut.
  const std::string page = "<html>" + std::string(200'000, 'x') + "</html>";
  const struct {
    const char* name;
    std::string body;
    std::string message;
  } cases[] = {
      {"a 200 KB page", "\n " + page, page.substr(0, limit)},
      {"an error member", "{\"error\":\" " + std::string(limit - 1, 'a') + "e\\u0301" + std::string(5000, 'b') + "\"}",
       std::string(limit - 1, 'a') + accented},
      {"a character straddling the limit", std::string(limit - 1, 'a') + accented + std::string(10, 'c'),
       std::string(limit - 1, 'a') + accented},
      {"exactly the limit", std::string(limit, 'd'), std::string(limit, 'd')},
  };
  // The "error" member's leading space is trimmed before the cut, and a body of exactly the limit
  // is kept whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer(500, c.body);
    try {
      getHealth();
      ADD_FAILURE() << "no error";
    } catch (const BrokerClientError& error) {
      EXPECT_EQ(error.message(), c.message);
      EXPECT_EQ(std::string(error.what()), "Broker request failed with HTTP 500: " + c.message);
    }
  }
}

}  // namespace
}  // namespace orv
