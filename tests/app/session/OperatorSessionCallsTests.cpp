/*
 * Checks the operator session calls and the broker health probes against a loopback HTTP server
 * that records each request and returns canned answers. Minting posts the bootstrap secret in a
 * header, checking a held session reuses the connector catalogue, and refusals surface as
 * BrokerClientError, which the helpers classify by status and text. The probe tests show that a
 * port check runs before any HTTP request, and that a broker which never answers fails the probe
 * after about a second.
 */
#include "app/session/BrokerProbes.h"
#include "app/session/OperatorSessionCalls.h"

#include "core/OperatorSessionRules.h"
#include "support/JSON.h"
#include "tests/support/BrokerRefusal.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "vault/OperatorBootstrap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::refusalOf;
using test::runTask;
using Clock = std::chrono::steady_clock;

// Wraps the text's bytes as SecretBytes with no terminator.
SecretBytes secret(std::string_view text) {
  return SecretBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

class OperatorSessionCallsTest : public ::testing::Test {
 protected:
  OperatorSessionResponse mint(std::string_view unlockSecret = "orv_boot_123") {
    return runTask(OperatorSessionCalls::mintOperatorSession(client, base, secret(unlockSecret)));
  }
  bool accepted(const QString& sessionId = u"sess_1"_s) {
    return runTask(OperatorSessionCalls::operatorSessionAccepted(client, base, sessionId));
  }

  LoopbackHttpServer server;
  QUrl base{QString::fromStdString(server.baseURL())};
  BrokerClient client{6};
};

TEST_F(OperatorSessionCallsTest, MintingSendsOnlyTheBootstrapHeaderAndTheLabel) {
  // Unknown members such as extra are ignored when decoding the answer.
  server.answer(200, R"({"sessionId":"sess_new","expiresAt":"2026-12-14T10:00:00Z","extra":1})");
  EXPECT_EQ(mint().sessionId, "sess_new");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/operator/session");
  EXPECT_EQ(requests[0].header("x-orv-operator-bootstrap"), "orv_boot_123");
  // A mint must not carry the session header, and its body holds only the label.
  EXPECT_FALSE(requests[0].hasHeader("x-orv-operator-session"));
  EXPECT_EQ(parseJSON(requests[0].body), parseJSON(R"({"label":"mac-app"})"));
}

TEST_F(OperatorSessionCallsTest, MintRefusalsAndUndecodableAnswersPassThrough) {
  // Passphrase-required is recognised only when status 401 comes with this exact text; the same
  // text under 403 is not recognised.
  server.answer(401, R"({"error":"Operator passphrase is required"})");
  const BrokerClientError passphrase = refusalOf([&] { mint(); });
  EXPECT_TRUE(OperatorSessionCalls::isOperatorPassphraseRequired(passphrase));
  EXPECT_FALSE(OperatorSessionCalls::isInvalidOrExpiredOperatorSession(passphrase));

  server.answer(403, R"({"error":"Operator passphrase is required"})");
  EXPECT_FALSE(OperatorSessionCalls::isOperatorPassphraseRequired(refusalOf([&] { mint(); })));

  // A success answer without expiresAt fails to decode rather than yielding a partial session.
  server.answer(200, R"({"sessionId":"sess_new"})");
  EXPECT_THROW(mint(), JSONDecodingError);
}

TEST_F(OperatorSessionCallsTest, AHeldSessionIsReCheckedWithTheCatalogue) {
  server.answer(200, R"({"connectors":[]})");
  EXPECT_TRUE(accepted());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v1/connectors");
  EXPECT_EQ(requests[0].header("x-orv-operator-session"), "sess_1");
  EXPECT_FALSE(requests[0].hasHeader("x-orv-operator-bootstrap"));

  // A 401 with the expired-session text returns false; the same text under 500 is thrown instead.
  server.answer(401, R"({"error":"Invalid or expired local operator session"})");
  EXPECT_FALSE(accepted());

  server.answer(500, R"({"error":"Invalid or expired local operator session"})");
  EXPECT_EQ(refusalOf([&] { accepted(); }).status(), 500);
}

TEST(OperatorSessionCalls, HeadersAndMissingSecretRefusals) {
  // An empty session id yields no headers at all, so callers can pass the id without checking it
  // first.
  EXPECT_TRUE(OperatorSessionCalls::operatorHeaders(u""_s).isEmpty());
  const BrokerClient::Headers expected{{u"x-orv-operator-session"_s, u"sess_1"_s}};
  EXPECT_EQ(OperatorSessionCalls::operatorHeaders(u"sess_1"_s), expected);

  // For each unlock method, both an absent secret and an empty one are refused with 401 and that
  // method's message.
  for (const char* method : {"local-file", "secure-enclave", "mac-keychain"}) {
    for (bool empty : {false, true}) {
      const BrokerClientError refusal = refusalOf([&] {
        OperatorSessionCalls::requireOperatorSecret(empty ? std::optional(SecretBytes()) : std::nullopt, method);
      });
      EXPECT_EQ(refusal.status(), 401);
      EXPECT_EQ(refusal.message(), missingOperatorSecretMessage(method)) << method;
    }
  }
  EXPECT_EQ(OperatorBootstrap::text(OperatorSessionCalls::requireOperatorSecret(secret("s3"), "local-file")), "s3");
}

class BrokerProbesTest : public ::testing::Test {
 protected:
  bool probe(const QString& url) { return runTask(BrokerProbes::probeBrokerHealthDirect(QUrl(url))); }
  QString baseOf(int port) { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

  LoopbackHttpServer server;
};

TEST_F(BrokerProbesTest, OnlyAHealthySystemBrokerPassesTheHealthProbe) {
  // Healthy means a 200 whose JSON has ok true and exactly the lowercase service name; a name in
  // other case, a missing service or a non-JSON body fails.
  const struct {
    int status;
    const char* body;
    bool healthy;
  } cases[] = {
      {200, R"({"ok":true,"service":"tarnlink-broker"})", true},
      {503, R"({"ok":true,"service":"tarnlink-broker"})", false},
      {200, R"({"ok":false,"service":"tarnlink-broker"})", false},
      {200, R"({"ok":true,"service":"Tarnlink-Broker"})", false},
      {200, R"({"ok":true})", false},
      {200, "not json", false},
  };
  for (const auto& c : cases) {
    server.setHandler([c](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      response.set_content(c.body, "application/json");
    });
    EXPECT_EQ(probe(baseOf(server.port())), c.healthy) << c.status << " " << c.body;
  }
  // Every probe in the loop asked for /health.
  EXPECT_EQ(server.requests().back().target, "/health");
}

TEST_F(BrokerProbesTest, AClosedPortOrAURLWithoutPortSendsNothing) {
  // These probes stop at the port check: a closed port or a URL without a port sends no HTTP
  // request, and the open server port reports listening without one.
  EXPECT_FALSE(probe(baseOf(test::closedLoopbackPort())));
  EXPECT_FALSE(probe(u"http://127.0.0.1"_s));
  EXPECT_FALSE(runTask(BrokerProbes::loopbackPortIsListening(static_cast<uint16_t>(test::closedLoopbackPort()))));
  EXPECT_TRUE(runTask(BrokerProbes::loopbackPortIsListening(static_cast<uint16_t>(server.port()))));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrokerProbesTest, TheGivenPortProbeDecidesWhetherAnythingIsSent) {
  int probedPort = 0;
  // Records the port it was asked about and reports that nothing listens, so the probe must return
  // false without contacting the running server.
  const BrokerProbes::PortProbe nothingListens = [&probedPort](uint16_t port) -> QCoro::Task<bool> {
    probedPort = port;
    co_return false;
  };
  server.setHandler([](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"ok":true,"service":"tarnlink-broker"})", "application/json");
  });
  EXPECT_FALSE(runTask(BrokerProbes::probeBrokerHealthDirect(QUrl(baseOf(server.port())), nothingListens)));
  EXPECT_EQ(probedPort, server.port());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrokerProbesTest, ABrokerThatNeverAnswersFailsTheProbeAfterOneSecond) {
  // Accepts connections but never replies, so the probe has to give up on its own time limit.
  test::SilentLoopbackListener silent;
  const auto start = Clock::now();
  EXPECT_FALSE(probe(baseOf(silent.port())));
  const auto elapsed = Clock::now() - start;
  // The lower bound shows the probe waits about a second instead of failing at once.
  EXPECT_GE(elapsed, 900ms);
  // Well before the client's usual time-out.
  EXPECT_LT(elapsed, test::realWait(4s));
}

}  // namespace
}  // namespace orv
