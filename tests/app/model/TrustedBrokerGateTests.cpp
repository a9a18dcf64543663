// Every session-bound command sends only to a broker the model holds healthy and verified when the
// request would leave, against a loopback broker double.
#include "app/model/FriendlyErrorMessage.h"
#include "app/session/OperatorSessionCalls.h"
#include "core/OperatorSessionRules.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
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
  } brokers[] = {{"port taken by another program", false, true},
                 {"identity not verified", true, false},
                 {"healthy and verified", true, true}};
  for (const auto& c : cases) {
    for (const auto& b : brokers) {
      SCOPED_TRACE(std::string(c.name) + ", " + b.name);
      holdBroker(b.healthReady, b.verified);
      test::writable(model().connections) = {test::link("github", "work")};
      test::writable(model().statusMessage) = "Idle";
      scriptRun(serviceStatus("ready", "listening"));
      const size_t before = broker.requests().size();

      runTask(c.run(model()));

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

}  // namespace
}  // namespace orv
