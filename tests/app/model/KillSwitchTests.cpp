// The kill switch and the emergency revocation of every active agent key, against a loopback broker
// double and a scripted service runner.
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using orv::test::runTask;

namespace orv {
namespace {

// Builds a key through test::key and then sets its display name. The status defaults to the exact
// spelling "active", the only status the emergency revoke acts on; the "Active" row below shows
// that a capitalised status is skipped.
MasterKeySummary agentKey(std::string id, std::string name, std::string status = "active") {
  MasterKeySummary key = test::key(std::move(id), std::move(status));
  key.name = std::move(name);
  return key;
}

// Joins the id without encoding, so "k 1/2" gives "POST /v1/master-keys/k 1/2/revoke". The broker
// double matches and counts requests under this form.
std::string revokeRoute(const std::string& id) { return "POST /v1/master-keys/" + id + "/revoke"; }

// The broker's list of keys, as GET /v1/master-keys answers it.
std::string listedKeys(const std::vector<MasterKeySummary>& keys) {
  // Every listed key gets the same agentId, empty scopes and creation time. Only id, name and
  // status vary, and those are the fields the cases steer.
  JSON list = JSON::array();
  for (const MasterKeySummary& key : keys) {
    list.push_back({{"id", key.id},
                    {"name", key.name},
                    {"agentId", "hermes-tolve-orv"},
                    {"scopes", JSON::array()},
                    {"createdAt", "2026-12-01T09:00:00Z"},
                    {"status", key.status}});
  }
  return JSON({{"keys", list}}).dump();
}

// Each test starts with the switch POST answering 200. A test that needs a refusal overrides that
// answer, as ARefusedSwitchRevokesNothingAndKeepsTheFlag does with 503.
class KillSwitch : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    broker.answer("POST /v1/killswitch", 200, R"({"ok":true})");
  }
};

// Each row gives the keys the model holds, what the broker lists, the ids whose revocation fails,
// the expected revocation order, the status text just after the call starts, the final summary,
// and whether an error is recorded.
TEST_F(KillSwitch, EmergencyRevokeEngagesTheSwitchThenRevokesEachActiveKeyInTurnAndSummarisesAfterTheRefresh) {
  const struct {
    const char* name;
    std::vector<MasterKeySummary> keys;
    // What the broker lists once the switch holds; none: the keys the model knows.
    std::optional<std::vector<MasterKeySummary>> listed;
    // Each id listed here answers 500 with "store busy". It must also appear in revoked, because
    // only those ids get a route.
    std::set<std::string> failing;
    std::vector<std::string> revoked;
    // The progress text counts only the known keys that are exactly active, or reads "Engaging
    // kill switch" when there are none. The dashboard row therefore shows "Revoking 1 agent key"
    // although two keys end up revoked.
    std::string progress;
    std::string summary;
    bool failed;
  } cases[] = {
      {"no active key",
       {agentKey("old", "Old", "revoked")},
       std::vector{agentKey("old", "Old", "revoked")},
       {},
       {},
       "Engaging kill switch",
       "Kill switch engaged. No active agent keys needed revoking.",
       false},
      {"one key",
       {agentKey("mk_1", "Hermes")},
       std::nullopt,
       {},
       {"mk_1"},
       "Revoking 1 agent key",
       "Emergency revoke complete: 1 agent key revoked.",
       false},
      {"three keys, the second failing; keys not exactly active are left alone",
       {agentKey("mk_a", "Alpha"), agentKey("mk_x", "Shouting", "Active"), agentKey("mk_b", "Beta"),
        agentKey("mk_y", "Gone", "revoked"), agentKey("mk_c", "Gamma")},
       std::nullopt,
       {"mk_b"},
       {"mk_a", "mk_b", "mk_c"},
       "Revoking 3 agent keys",
       "Kill switch engaged, but 1 agent key could not be revoked: Beta",
       true},
      {"two failing, one unnamed and listed by its id",
       {agentKey("mk_d", ""), agentKey("mk_e", "Echo")},
       std::nullopt,
       {"mk_d", "mk_e"},
       {"mk_d", "mk_e"},
       "Revoking 2 agent keys",
       "Kill switch engaged, but 2 agent keys could not be revoked: mk_d, Echo",
       true},
      // A key made in the dashboard after the last refresh is revoked too, after the ones the model knew.
      {"a key the broker lists beside the known one",
       {agentKey("mk_1", "Hermes")},
       std::vector{agentKey("mk_new", "Dashboard"), agentKey("mk_1", "Hermes"), agentKey("mk_z", "Old", "revoked")},
       {},
       {"mk_1", "mk_new"},
       "Revoking 1 agent key",
       "Emergency revoke complete: 2 agent keys revoked.",
       false},
      {"no key known, one listed",
       {},
       std::vector{agentKey("mk_new", "")},
       {"mk_new"},
       {"mk_new"},
       "Engaging kill switch",
       "Kill switch engaged, but 1 agent key could not be revoked: mk_new",
       true},
  };
  // All rows share one model and one broker. The session, flag and key list are reset on each
  // pass, and requests are read from `before` onward so earlier rows do not count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writable(model().operatorSessionID) = "session-1";
    test::writable(model().killSwitchActive) = false;
    test::writable(model().masterKeys) = c.keys;
    // A row without its own list has the broker list exactly the known keys, so no extra key turns
    // up.
    broker.answer("GET /v1/master-keys", 200, listedKeys(c.listed.value_or(c.keys)));
    // Routes are registered only for the ids expected to be revoked. Each route answers 500 or 200
    // depending on whether the id is in failing.
    for (const std::string& id : c.revoked) {
      broker.answer(revokeRoute(id), c.failing.contains(id) ? 500 : 200,
                    c.failing.contains(id) ? R"({"error":"store busy"})" : "{}");
    }
    // One scripted status run serves the refresh that follows the revocations; the check at 148
    // expects exactly one run.
    scriptRun(serviceStatus("ready", "listening"));
    const size_t before = broker.requests().size();
    const size_t runsBefore = fakes.service->runs.size();

    // The task is created but not yet run. These checks therefore see the state it sets at once:
    // the running action's name and the progress text.
    QCoro::Task<void> revokeAll = model().emergencyRevokeAllAgentKeys();
    EXPECT_EQ(model().runningActions(), std::set<std::string>{"emergencyRevokeAll"});
    EXPECT_EQ(model().statusMessage(), c.progress);
    runTask(std::move(revokeAll));

    // The switch first, then the broker's list, the revocations in order, then only the refresh's reads.
    const std::vector<std::string> sent = broker.routes(before);
    // The minimum is the switch, the list and one revocation per expected id. Anything beyond that
    // belongs to the refresh.
    ASSERT_GE(sent.size(), 2 + c.revoked.size());
    EXPECT_EQ(sent[0], "POST /v1/killswitch");
    // The first request of this row is the switch POST, with body {"enabled":true} and the
    // operator session header.
    EXPECT_EQ(parseJSON(broker.requests()[before].body), JSON({{"enabled", true}}));
    EXPECT_EQ(broker.requests()[before].header("x-orv-operator-session"), "session-1");
    EXPECT_EQ(sent[1], "GET /v1/master-keys");
    EXPECT_EQ(broker.requests()[before + 1].header("x-orv-operator-session"), "session-1");
    for (size_t i = 0; i < c.revoked.size(); ++i) {
      EXPECT_EQ(sent[2 + i], revokeRoute(c.revoked[i]));
      // Each revocation sends an empty JSON object as its body.
      EXPECT_EQ(broker.requests()[before + 2 + i].body, "{}");
    }
    // After the revocations only reads follow, and the last one is the latest-proof read.
    for (size_t i = 2 + c.revoked.size(); i < sent.size(); ++i) EXPECT_TRUE(sent[i].starts_with("GET ")) << sent[i];
    EXPECT_EQ(fakes.service->runs.size(), runsBefore + 1);
    EXPECT_EQ(broker.routes(before).back(), "GET /v1/proof/latest");

    EXPECT_TRUE(model().killSwitchActive());
    EXPECT_EQ(model().statusMessage(), c.summary);
    // A row with a failed revocation records an action error and shows an error banner. A fully
    // successful row records neither.
    EXPECT_EQ(model().lastActionError().has_value(), c.failed);
    EXPECT_EQ(model().statusBanner()->kind == StatusBanner::Kind::error, c.failed);
    EXPECT_TRUE(model().runningActions().empty());
  }
}

// The key list answers 503. The revocation still goes ahead with the one key the model held, and
// the summary counts only that key; the unreadable list does not turn into an error.
TEST_F(KillSwitch, AnUnreadableKeyListLeavesTheEmergencyRevokeToTheKeysItTook) {
  test::writable(model().operatorSessionID) = "session-1";
  test::writable(model().masterKeys) = {agentKey("mk_1", "Hermes")};
  broker.answer("GET /v1/master-keys", 503, R"({"error":"store busy"})");
  broker.answer(revokeRoute("mk_1"), 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));

  runTask(model().emergencyRevokeAllAgentKeys());
  const std::vector<std::string> sent = broker.routes();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(std::vector(sent.begin(), sent.begin() + 3),
            (std::vector<std::string>{"POST /v1/killswitch", "GET /v1/master-keys", revokeRoute("mk_1")}));
  EXPECT_TRUE(model().killSwitchActive());
  EXPECT_EQ(model().statusMessage(), "Emergency revoke complete: 1 agent key revoked.");
  EXPECT_TRUE(model().runningActions().empty());
}

// The switch is refused with 503. Only that POST is sent: mk_1 has an answer ready but is never
// asked. The error text combines the status and the body's error field.
TEST_F(KillSwitch, ARefusedSwitchRevokesNothingAndKeepsTheFlag) {
  broker.answer("POST /v1/killswitch", 503, R"({"error":"broker paused"})");
  broker.answer(revokeRoute("mk_1"), 200, "{}");
  for (const bool wasActive : {false, true}) {
    SCOPED_TRACE(wasActive);
    // The flag is set both ways to show that a refusal keeps whatever value it had.
    test::writable(model().killSwitchActive) = wasActive;
    test::writable(model().masterKeys) = {agentKey("mk_1", "Hermes")};
    const size_t before = broker.requests().size();

    runTask(model().emergencyRevokeAllAgentKeys());
    EXPECT_EQ(broker.routes(before), std::vector<std::string>{"POST /v1/killswitch"});
    EXPECT_EQ(model().statusMessage(), "Broker request failed with HTTP 503: broker paused");
    EXPECT_EQ(model().lastActionError(), "Broker request failed with HTTP 503: broker paused");
    EXPECT_EQ(model().killSwitchActive(), wasActive);
    EXPECT_TRUE(model().runningActions().empty());

    // Switching alone keeps the flag the same way.
    runTask(model().setKillSwitch(!wasActive));
    EXPECT_EQ(model().killSwitchActive(), wasActive);
    EXPECT_EQ(model().statusMessage(), "Broker request failed with HTTP 503: broker paused");
  }
  // No service run happens in either pass, so a refused switch is followed by no refresh.
  EXPECT_TRUE(fakes.service->runs.empty());
}

// Both directions are checked. The progress text is read before the task runs, and the refresh
// that follows each switch uses one scripted run, two in total.
TEST_F(KillSwitch, ASuccessfulSwitchStoresTheValueAndRefreshes) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    test::writable(model().operatorSessionID) = "session-1";
    test::writable(model().killSwitchActive) = !enabled;
    scriptRun(serviceStatus("ready", "listening"));
    const size_t before = broker.requests().size();

    QCoro::Task<void> toggle = model().setKillSwitch(enabled);
    EXPECT_EQ(model().statusMessage(), enabled ? "Enabling kill switch" : "Disabling kill switch");
    runTask(std::move(toggle));

    // The first request sent in this pass is the switch POST.
    const auto request = broker.requests()[before];
    EXPECT_EQ(request.method + " " + request.target, "POST /v1/killswitch");
    EXPECT_EQ(parseJSON(request.body), JSON({{"enabled", enabled}}));
    EXPECT_EQ(request.header("x-orv-operator-session"), "session-1");
    EXPECT_EQ(model().killSwitchActive(), enabled);
    // No text of its own: the refresh has the last word.
    EXPECT_EQ(model().statusMessage(), "Local service checked");
    EXPECT_TRUE(model().runningActions().empty());
  }
  EXPECT_EQ(fakes.service->runs.size(), 2u);
}

// The id holds a space and a slash. The percent-encoded route must be counted twice, once from the
// single revoke and once from the emergency revoke, so both encode it the same way.
TEST_F(KillSwitch, AKeyIdIsOneSegmentAlikeInTheSingleAndTheEmergencyRevocation) {
  const std::string id = "k 1/2";
  const std::string encoded = "POST /v1/master-keys/k%201%2F2/revoke";
  // The double routes by the decoded path: an answer there proves the id arrived as one segment.
  broker.answer(revokeRoute(id), 200, "{}");
  // Two status runs are scripted, one for the refresh after each revocation.
  scriptRun(serviceStatus("ready", "listening"));
  scriptRun(serviceStatus("ready", "listening"));

  runTask(model().revoke(agentKey(id, "Spaced")));
  EXPECT_EQ(model().lastActionError(), std::nullopt);
  // Sets the key list so the emergency revoke has this one key to act on.
  test::writable(model().masterKeys) = {agentKey(id, "Spaced")};
  runTask(model().emergencyRevokeAllAgentKeys());
  EXPECT_EQ(model().statusMessage(), "Emergency revoke complete: 1 agent key revoked.");
  EXPECT_EQ(broker.count(encoded), 2u);

  // Ids of path characters go as they are.
  broker.answer(revokeRoute("mk_7.a-b"), 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));
  runTask(model().revoke(agentKey("mk_7.a-b", "Plain")));
  EXPECT_EQ(broker.count(revokeRoute("mk_7.a-b")), 1u);
}

}  // namespace
}  // namespace orv
