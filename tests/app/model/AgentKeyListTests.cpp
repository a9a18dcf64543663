// The agent-key form's presets and templates, the active keys and the revocation of one key,
// against a loopback broker double and a scripted service runner.
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using orv::test::runTask;

namespace orv {
namespace {

using test::link;

// A codex key named "Codex Agent" with the given scopes; the template test expects codex-tolve-orv
// from it.
MasterKeySummary agentKey(std::string id, std::string status, std::vector<std::string> scopes = {}) {
  MasterKeySummary key = test::key(std::move(id), std::move(status), "codex");
  key.name = "Codex Agent";
  key.scopes = std::move(scopes);
  return key;
}

class AgentKeyList : public test::ModelWithBroker {
 protected:
  // SetUp sets a max risk and a pending one-time key, which expectFormKept later checks are
  // untouched, along with an empty broker request log.
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    // The form fields a preset or template must leave alone.
    model().newMasterKeyMaxRisk = "high";
    test::internals(model()).holdCreatedMasterKey("orv_mk_pending");
    test::writable(model().createdMasterKeyProfileVerified) = true;
  }

  void expectFormKept() {
    EXPECT_EQ(model().newMasterKeyMaxRisk(), "high");
    EXPECT_EQ(test::internals(model()).createdMasterKey(), "orv_mk_pending");
    EXPECT_TRUE(broker.requests().empty());
  }
};

// Each preset sets the agent id, the name and the derived profile, clears the verified flag and
// keeps the typed apps; applying the same preset again raises no new banner.
TEST_F(AgentKeyList, APresetFillsTheAgentAndItsProfileAndRepeatingItRaisesNoSecondBanner) {
  const struct {
    const char* id;
    const char* name;
    const char* profile;
  } presets[] = {{"hermes", "Hermes Agent", "hermes-tolve-orv"},
                 {"openclaw", "OpenClaw Agent", "openclaw-tolve-orv"},
                 {"codex", "Codex Agent", "codex-tolve-orv"},
                 {"antigravity", "Antigravity Agent", "antigravity-tolve-orv"}};
  model().newMasterKeyConnectorIDs = "github";
  for (const auto& preset : presets) {
    SCOPED_TRACE(preset.id);
    // The flag is set again before each preset so its clearing is seen every time.
    test::writable(model().createdMasterKeyProfileVerified) = true;
    model().applyAgentPreset(preset.id, preset.name);
    EXPECT_EQ(model().newMasterKeyAgentID(), preset.id);
    EXPECT_EQ(model().newMasterKeyName(), preset.name);
    EXPECT_EQ(model().createdMasterKeyProfile(), preset.profile);
    EXPECT_FALSE(model().createdMasterKeyProfileVerified());
    EXPECT_EQ(model().statusMessage(), std::string("Selected ") + preset.name);
    EXPECT_EQ(model().newMasterKeyConnectorIDs(), "github");
    expectFormKept();

    // statusSeq counts raised banners, so an unchanged value means the repeat showed nothing new.
    const int64_t banners = test::internals(model()).statusSeq();
    model().applyAgentPreset(preset.id, preset.name);
    EXPECT_EQ(test::internals(model()).statusSeq(), banners);
  }
  // The profile rule applies to an agent id the presets do not offer.
  model().applyAgentPreset("my agent/2", "Mine");
  // The space and the slash each become an underscore before the suffix is added.
  EXPECT_EQ(model().createdMasterKeyProfile(), "my_agent_2-tolve-orv");
}

TEST_F(AgentKeyList, TheSuggestedConnectorsAreTheConnectedAppsOrNothing) {
  // Revoked accounts are dropped, duplicates collapse and ids sort, so notion, a revoked slack,
  // github and notion give "github,notion".
  test::writable(model().connections) = {link("notion"), link("slack", "default", "revoked"), link("github"),
                                         link("notion")};
  model().useSuggestedConnectorsForMasterKey();
  EXPECT_EQ(model().newMasterKeyConnectorIDs(), "github,notion");
  EXPECT_EQ(model().statusMessage(), "Using connected apps");

  // With only a revoked account there is nothing to suggest, so the field is emptied and a prompt
  // is shown.
  test::writable(model().connections) = {link("slack", "default", "revoked")};
  model().useSuggestedConnectorsForMasterKey();
  EXPECT_EQ(model().newMasterKeyConnectorIDs(), "");
  EXPECT_EQ(model().statusMessage(), "Connect an app first");
  expectFormKept();
}

// Scopes become app ids. A "connector:" prefix is taken as named even when that app is not
// connected, a bare id is trimmed and kept only when connected, and the result is deduplicated and
// sorted.
TEST_F(AgentKeyList, ATemplateLoadsTheKeysAgentAndItsGrantedApps) {
  test::writable(model().connections) = {link("github"), link("linear", "default", "revoked")};
  const struct {
    const char* name;
    std::vector<std::string> scopes;
    const char* apps;
  } cases[] = {
      {"a prefixed app as named, a connected bare app trimmed, an unconnected bare app dropped",
       {"connector:notion", " github ", "slack"},
       "github,notion"},
      {"a lone prefix yields an empty id", {"connector:"}, ""},
      {"an empty id sorts first", {"connector:", "github"}, ",github"},
      {"repeats once, a prefix only after trimming, the rest untouched",
       {"\tconnector:github", "github", "connector: linear", "linear", "tools:read"},
       " linear,github"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is set again so each template is seen clearing it.
    test::writable(model().createdMasterKeyProfileVerified) = true;
    model().useAgentKeyAsReplacementTemplate(agentKey("mk_1", "active", c.scopes));
    EXPECT_EQ(model().newMasterKeyConnectorIDs(), c.apps);
    EXPECT_EQ(model().newMasterKeyAgentID(), "codex");
    EXPECT_EQ(model().newMasterKeyName(), "Codex Agent");
    EXPECT_EQ(model().createdMasterKeyProfile(), "codex-tolve-orv");
    EXPECT_FALSE(model().createdMasterKeyProfileVerified());
    EXPECT_EQ(model().statusMessage(),
              "Loaded Codex Agent as a replacement template. Make a new agent key, verify setup, then revoke the "
              "stale key.");
    expectFormKept();
  }
}

// Only the exact status "active" counts: "Active" and "active " are left out, so a and e remain.
TEST_F(AgentKeyList, OnlyKeysExactlyActiveCount) {
  test::writable(model().masterKeys) = {agentKey("a", "active"), agentKey("b", "Active"), agentKey("c", "revoked"),
                                        agentKey("d", "active "), agentKey("e", "active")};
  std::vector<std::string> ids;
  for (const MasterKeySummary& key : model().activeMasterKeys()) ids.push_back(key.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "e"}));
  EXPECT_EQ(model().activeMasterKeysCount(), 2);
  test::writable(model().masterKeys) = {};
  EXPECT_EQ(model().activeMasterKeysCount(), 0);
}

// Before the broker answers, the revoke is listed as running and announced; afterwards the request
// carries an empty body and the session header, and the refresh reads the key list once.
TEST_F(AgentKeyList, ARevocationMarksItsKeySendsTheSessionAndRefreshes) {
  test::writable(model().operatorSessionID) = "session-1";
  broker.answer("POST /v1/master-keys/mk_1/revoke", 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));

  // The coroutine has run up to its wait on the broker, so the in-flight state can be read here.
  QCoro::Task<void> revocation = model().revoke(agentKey("mk_1", "active"));
  EXPECT_EQ(model().runningActions(), std::set<std::string>{"revokeKey:mk_1"});
  EXPECT_EQ(model().statusMessage(), "Revoking mk_1");
  runTask(std::move(revocation));

  const auto request = broker.requests().front();
  EXPECT_EQ(request.method + " " + request.target, "POST /v1/master-keys/mk_1/revoke");
  EXPECT_EQ(request.body, "{}");
  EXPECT_EQ(request.header("x-orv-operator-session"), "session-1");
  EXPECT_EQ(broker.count("GET /v1/master-keys"), 1u);
  // The final status comes from the refresh that follows the revoke.
  EXPECT_EQ(model().statusMessage(), "Local service checked");
  EXPECT_TRUE(model().runningActions().empty());
}

// A failed revoke shows "Broker request failed with HTTP <status>: <error>" as the client built
// it, leaves the key counted as active, and runs no refresh.
TEST_F(AgentKeyList, AFailedRevocationShowsTheClientsOwnTextAndDoesNotRefresh) {
  const struct {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      // A text the friendly mapping would have replaced.
      {401, R"({"error":"invalid or expired local operator session"})",
       "Broker request failed with HTTP 401: invalid or expired local operator session"},
      {409, R"({"error":"already revoked"})", "Broker request failed with HTTP 409: already revoked"},
  };
  test::writable(model().masterKeys) = {agentKey("mk_1", "active")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    broker.answer("POST /v1/master-keys/mk_1/revoke", c.status, c.body);
    const size_t before = broker.requests().size();
    runTask(model().revoke(agentKey("mk_1", "active")));
    EXPECT_EQ(model().statusMessage(), c.text);
    EXPECT_EQ(model().lastActionError(), c.text);
    // routes(before) lists only the requests made since that count, so only the revoke was sent.
    EXPECT_EQ(broker.routes(before), std::vector<std::string>{"POST /v1/master-keys/mk_1/revoke"});
    EXPECT_EQ(model().activeMasterKeysCount(), 1);
    EXPECT_TRUE(model().runningActions().empty());
  }
  EXPECT_TRUE(fakes.service->runs.empty());
}

}  // namespace
}  // namespace orv
