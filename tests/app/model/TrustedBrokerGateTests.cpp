// Every session-bound command sends only to a broker the model holds healthy and verified when the
// request would leave, against a loopback broker double.
#include "app/model/FriendlyErrorMessage.h"
#include "app/session/OperatorSessionCalls.h"
#include "core/OperatorSessionRules.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInModel.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using orv::test::runTask;

namespace orv {
namespace {

constexpr const char* sessionHeader = "x-orv-operator-session";

QCoro::Task<void> connectCursor(AppModel& model) {
  for (const AgentClientDescriptor& client : AgentClientDescriptor::all()) {
    if (client.id != "cursor") continue;
    co_await model.connectAgentApp(client);
  }
}

QCoro::Task<void> linkGitHub(AppModel& model) {
  co_await model.linkAPIKey("work", "Work", SecretBytes::fromText("ghp_1"), std::nullopt);
}

class TrustedBrokerGate : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    test::writable(model().operatorSessionID) = "session-1";
    test::writable(model().connectors) = {test::app("github", "GitHub")};
    test::writable(model().selectedConnectorID) = "github";
    test::writable(model().connections) = {test::link("github", "work")};
    test::writable(model().masterKeys) = {test::key("mk_1", "active", "hermes-tolve-orv")};
    test::secret(model().backupPassphrase) = "backup words";
    model().backupPayload = R"({"cipher":"c"})";
    model().proxyMasterKeyID = "mk_1";
    for (const char* route :
         {"POST /v1/backups/export", "POST /v1/backups/restore", "POST /v1/credentials/github",
          "POST /v1/connections/github/work/revoke", "POST /v1/master-keys/mk_1/revoke",
          "POST /v1/approvals/ap_1/approve", "POST /v1/approvals/ap_1/deny", "POST /v1/killswitch", "POST /v1/execute",
          "POST /v1/proxy/services", "POST /v1/proxy/profiles", "POST /v1/proxy/profiles/pp_1/revoke"}) {
      broker.answer(route, 200, R"({"ok":true})");
    }
    broker.answer("GET /v1/connections/github/work/health", 200,
                  R"({"connectorId":"github","accountId":"work","status":"healthy"})");
    broker.answer("POST /v1/master-keys", 200,
                  R"({"key":"orv_mk_0123456789abcdef","record":{"id":"mk_2","name":"Hermes","agentId":"hermes",)"
                  R"("scopes":["github"],"createdAt":"2026-12-01T09:00:00Z","status":"active"}})");
    broker.answer("POST /v1/agents/cursor/connect", 200, R"({"action":"written","brokerAccepted":true})");
  }

  // The broker as the model last saw it: its health answer ready or not, its identity checked or not.
  void holdBroker(bool healthReady, bool verified) {
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    // Another program holding the port: the state the service check reports while the last
    // identity check still stands.
    test::writable(model().localServiceStatus) =
        healthReady ? serviceStatus("ready", "listening") : serviceStatus("port_conflict", "port_conflict");
    test::writable(model().brokerIdentityVerified) = verified;
  }
};

TEST_F(TrustedBrokerGate, ASessionBoundCommandSendsOnlyWhileTheBrokerIsHealthyAndVerified) {
  const BrokerClientError refusal = OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  const struct {
    const char* name;
    std::function<QCoro::Task<void>(AppModel&)> run;
    std::string firstRoute;
    bool carriesSession;
    // The text a refused command shows: the refusal in the broker's words, in the friendly ones, or the
    // command's own check that comes before the request.
    std::string refused;
  } cases[] = {
      {"export", [](AppModel& m) { return m.exportBackup(); }, "POST /v1/backups/export", true, refusal.what()},
      {"restore", [](AppModel& m) { return m.restoreBackup(); }, "POST /v1/backups/restore", true, refusal.what()},
      {"connect an app", linkGitHub, "POST /v1/credentials/github", true, friendlyErrorMessage(refusal, false)},
      {"health check", [](AppModel& m) { return m.checkSelectedHealth("work"); },
       "GET /v1/connections/github/work/health", true, refusal.what()},
      {"revoke a connection", [](AppModel& m) { return m.revoke(test::link("github", "work")); },
       "POST /v1/connections/github/work/revoke", true, refusal.what()},
      {"connect an agent app", connectCursor, "POST /v1/agents/cursor/connect", true,
       friendlyErrorMessage(refusal, false)},
      {"create an agent key", [](AppModel& m) { return m.createMasterKey(); }, "POST /v1/master-keys", true,
       "Turn on or repair Orvane before creating an agent key."},
      {"revoke an agent key", [](AppModel& m) { return m.revoke(test::key("mk_1")); },
       "POST /v1/master-keys/mk_1/revoke", true, refusal.what()},
      {"approve", [](AppModel& m) { return m.approve(test::approval("ap_1")); }, "POST /v1/approvals/ap_1/approve",
       true, refusal.what()},
      {"deny", [](AppModel& m) { return m.deny(test::approval("ap_1")); }, "POST /v1/approvals/ap_1/deny", true,
       refusal.what()},
      {"kill switch", [](AppModel& m) { return m.setKillSwitch(true); }, "POST /v1/killswitch", true, refusal.what()},
      {"emergency revoke", [](AppModel& m) { return m.emergencyRevokeAllAgentKeys(); }, "POST /v1/killswitch", true,
       refusal.what()},
      {"risky write", [](AppModel& m) { return m.requestProtectedWrite(); }, "POST /v1/execute", false,
       friendlyErrorMessage(refusal, false)},
      {"create a proxy", [](AppModel& m) { return m.createProxyProfile(); }, "POST /v1/proxy/services", true,
       refusal.what()},
      {"revoke a proxy", [](AppModel& m) { return m.revoke(test::proxyProfile("pp_1")); },
       "POST /v1/proxy/profiles/pp_1/revoke", true, refusal.what()},
  };
  const struct {
    const char* name;
    bool healthReady;
    bool verified;
    // What the listener rule finds at the send: the held state says what was true at the last refresh.
    bool listenersOurs;
    // What the kernel says of the connection the request would leave on.
    bool connectionOurs = true;
  } brokers[] = {{"port taken by another program", false, true, true},
                 {"identity not verified", true, false, true},
                 {"held verified, another user listens now", true, true, false},
                 {"listeners ours, the connection reaches another user's program", true, true, true, false},
                 {"healthy and verified", true, true, true}};
  for (const auto& c : cases) {
    for (const auto& b : brokers) {
      SCOPED_TRACE(std::string(c.name) + ", " + b.name);
      holdBroker(b.healthReady, b.verified);
      test::writable(model().operatorSessionID) = "session-1";
      test::writable(model().connections) = {test::link("github", "work")};
      test::writable(model().statusMessage) = "Idle";
      fakes.peers->listenersAreOurs = [ours = b.listenersOurs] { return ours; };
      fakes.connectionsReachOurBroker->store(b.connectionOurs);
      scriptRun(serviceStatus("ready", "listening"));
      const size_t before = broker.requests().size();
      const size_t runsBefore = fakes.service->runs.size();

      runTask(c.run(model()));

      if (!b.listenersOurs || !b.connectionOurs) {
        // The refresh the refusal started runs on its own; wait for it before reading what was sent.
        ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }));
        const auto sent = broker.requests();
        for (size_t i = before; i < sent.size(); ++i) {
          EXPECT_NE(sent[i].method + " " + sent[i].target, c.firstRoute);
          EXPECT_FALSE(sent[i].hasHeader(sessionHeader)) << sent[i].target;
        }
        EXPECT_FALSE(model().brokerIdentityVerified());
        EXPECT_GT(fakes.service->runs.size(), runsBefore) << "a refresh started";
        EXPECT_TRUE(model().runningActions().empty());
        fakes.service->outcomes.clear();
        continue;
      }
      const auto sent = broker.requests();
      if (!b.healthReady || !b.verified) {
        EXPECT_EQ(sent.size(), before) << "nothing reaches the listener";
        EXPECT_EQ(model().statusMessage(), c.refused);
        EXPECT_TRUE(model().runningActions().empty());
        fakes.service->outcomes.clear();
        continue;
      }
      ASSERT_GT(sent.size(), before);
      EXPECT_EQ(sent[before].method + " " + sent[before].target, c.firstRoute);
      EXPECT_EQ(sent[before].header(sessionHeader), c.carriesSession ? "session-1" : "");
    }
  }
}

// The rule is read before each request of a command, not once when the command begins: a listener that
// changes between the kill switch and the revocations gets none of them.
TEST_F(TrustedBrokerGate, TheListenerIsReadBeforeEachRequestOfAnEmergencyRevoke) {
  holdBroker(true, true);
  test::writable(model().masterKeys) = {test::key("mk_1", "active", "hermes"), test::key("mk_2", "active", "iris")};
  broker.answer("GET /v1/master-keys", 200,
                R"({"keys":[{"id":"mk_1","name":"Hermes","agentId":"hermes","scopes":["github"],)"
                R"("createdAt":"2026-12-01T09:00:00Z","status":"active"}]})");
  broker.answer("POST /v1/master-keys/mk_2/revoke", 200, R"({"ok":true})");
  int checks = 0;
  // The kill switch and the key list leave; then another user takes the port.
  fakes.peers->listenersAreOurs = [&checks] { return ++checks <= 2; };
  scriptRun(serviceStatus("ready", "listening"));

  runTask(model().emergencyRevokeAllAgentKeys());
  ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }));

  std::vector<std::string> routes;
  for (const auto& request : broker.requests()) {
    if (request.hasHeader(sessionHeader)) routes.push_back(request.method + " " + request.target);
  }
  EXPECT_EQ(routes, (std::vector<std::string>{"POST /v1/killswitch", "GET /v1/master-keys"}));
  EXPECT_FALSE(model().brokerIdentityVerified());
}

// A client built without a connection check would let every session-bound request leave unchecked: the
// model sends none of them, and each fails as a refused connection would.
class TrustedBrokerGateWithoutACheck : public TrustedBrokerGate {
 protected:
  void SetUp() override {
    fakes.clientChecksConnections = false;
    TrustedBrokerGate::SetUp();
  }
};

TEST_F(TrustedBrokerGateWithoutACheck, NoSessionBoundRequestLeaves) {
  const BrokerClientError refusal = OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  const struct {
    const char* name;
    std::function<QCoro::Task<void>(AppModel&)> run;
  } cases[] = {
      {"kill switch", [](AppModel& m) { return m.setKillSwitch(true); }},
      {"revoke an agent key", [](AppModel& m) { return m.revoke(test::key("mk_1")); }},
      {"health check", [](AppModel& m) { return m.checkSelectedHealth("work"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    holdBroker(true, true);
    test::writable(model().statusMessage) = "Idle";
    runTask(c.run(model()));
    EXPECT_EQ(model().statusMessage(), refusal.what());
    EXPECT_TRUE(model().runningActions().empty());
  }
  for (const auto& request : broker.requests()) EXPECT_FALSE(request.hasHeader(sessionHeader)) << request.target;
  // The reads that carry nothing secret still go.
  scriptRun(serviceStatus("ready", "listening"));
  runTask(model().refresh());
  EXPECT_FALSE(broker.requests().empty());
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

constexpr uid_t kNobody = 65534;

// The real stand-in broker and the real peer check. The broker stops behind the model's back, so the
// model still holds it healthy and verified, and a program of another user takes the port.
class TrustedBrokerGateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(standIn.start());
    ASSERT_TRUE(model().serviceHealthyAndVerified());
    held = {model().health(), model().localServiceStatus(), model().operatorSessionID()};
    standIn.standIn->run(LocalServiceCommand::stop);
    ASSERT_TRUE(model().serviceHealthyAndVerified()) << "the model did not see the broker stop";

    const int port = standIn.model->brokerURL().port();
    // The broker's connections may linger in TIME_WAIT for a moment.
    ASSERT_TRUE(test::waitUntil([&] {
      try {
        foreign = std::make_unique<test::LoopbackHttpServer>(
            [](const httplib::Request&, httplib::Response& response) {
              response.set_content(R"({"ok":true})", "application/json");
            },
            port, kNobody);
        return true;
      } catch (const std::runtime_error&) {
        return false;
      }
    }));
    if (foreign->socketOwnerError() == EPERM) GTEST_SKIP() << "a socket cannot be handed to another user here";
    ASSERT_EQ(foreign->socketOwnerError(), 0);
  }

  AppModel& model() { return *standIn.model; }

  // The state the model held before the broker stopped.
  void holdVerifiedState() {
    test::writable(model().health) = held.health;
    test::writable(model().localServiceStatus) = held.status;
    test::writable(model().operatorSessionID) = held.session;
    test::writable(model().brokerIdentityVerified) = true;
  }

  struct Held {
    BrokerHealth health;
    LocalServiceStatus status;
    std::string session;
  };

  test::StandInModel standIn;
  Held held;
  std::unique_ptr<test::LoopbackHttpServer> foreign;
};

TEST_F(TrustedBrokerGateEndToEnd, AnotherUsersListenerGetsNoSessionBoundRequest) {
  const struct {
    const char* name;
    std::function<QCoro::Task<void>(AppModel&)> run;
  } commands[] = {
      {"export with a passphrase",
       [](AppModel& m) {
         test::secret(m.backupPassphrase) = "backup words";
         return m.exportBackup();
       }},
      {"kill switch", [](AppModel& m) { return m.setKillSwitch(true); }},
      {"emergency revoke", [](AppModel& m) { return m.emergencyRevokeAllAgentKeys(); }},
      {"risky write", [](AppModel& m) { return m.requestProtectedWrite(); }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    holdVerifiedState();
    ASSERT_TRUE(model().serviceHealthyAndVerified());
    const size_t before = foreign->requests().size();

    test::runTask(command.run(model()));
    EXPECT_TRUE(model().isRefreshing()) << "a refresh started";
    ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }, 60000));

    const auto received = foreign->requests();
    for (size_t i = before; i < received.size(); ++i) {
      EXPECT_EQ(received[i].method, "GET") << received[i].target;
      EXPECT_FALSE(received[i].hasHeader(sessionHeader)) << received[i].target;
      EXPECT_TRUE(received[i].body.empty()) << received[i].target;
    }
    EXPECT_FALSE(model().brokerIdentityVerified());
  }
  // The listener was reachable where the client dials: the refreshes' plain health read got there.
  bool healthRead = false;
  for (const auto& request : foreign->requests()) healthRead = healthRead || request.target == "/health";
  EXPECT_TRUE(healthRead);
}

}  // namespace
}  // namespace orv
