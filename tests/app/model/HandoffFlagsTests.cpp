// The agent handoff flags the overview and the sidebar footer read: whether a handoff can be attempted,
// and whether the last verification proves it for the active profile at the current broker URL.
#include "app/model/AppModel.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/BrokerDouble.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <string>

namespace orv {
namespace {

using test::keyOf;
using test::link;

// Every step has the title "check", and its detail follows `ok`.
AgentHandoffVerificationStep step(AgentHandoffVerificationStep::Kind kind, bool ok) {
  return {.kind = kind, .ok = ok, .title = "check", .detail = ok ? "passed" : "failed"};
}

class HandoffFlags : public testing::Test {
 protected:
  // Every test of the base flag holds.
  void ready() {
    test::writable(model.health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model.brokerIdentityVerified) = true;
    test::writable(model.operatorStatus) = test::operatorStatusRecord(true, "local-file");
    test::writable(model.operatorSessionID) = "session-1";
    test::writable(model.connections) = {link("github")};
    test::writable(model.masterKeys) = {keyOf("hermes")};
  }

  // brokerURL is read at call time, so a report built here carries whatever URL the model holds at
  // that moment.
  AgentHandoffVerificationReport passing(std::string profile) const {
    AgentHandoffVerificationReport report;
    report.profile = std::move(profile);
    report.brokerURL = model.brokerURL().toString().toStdString();
    report.steps = {step(AgentHandoffVerificationStep::Kind::profilePresent, true),
                    step(AgentHandoffVerificationStep::Kind::brokerHealth, true)};
    return report;
  }

  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

// needsApproval still counts as ready, while timedOut and failed do not. A missing session breaks
// readiness only while vault protection is enabled, and a revoked key does not count as a key.
TEST_F(HandoffFlags, BaseReadyNeedsEveryConditionInPlace) {
  const struct {
    const char* change;
    std::function<void(AppModel&)> apply;
    bool baseReady;
  } cases[] = {
      {"nothing", [](AppModel&) {}, true},
      {"unhealthy",
       [](AppModel& m) { test::writable(m.health) = test::healthRecord(false, "tarnlink-broker", {}, "unlocked"); },
       false},
      {"unverified", [](AppModel& m) { test::writable(m.brokerIdentityVerified) = false; }, false},
      {"timed out", [](AppModel& m) { test::internals(m).setStartPhase(LocalServiceStartPhase::timedOut); }, false},
      {"failed", [](AppModel& m) { test::internals(m).setStartPhase(LocalServiceStartPhase::failed("x")); }, false},
      {"needs approval", [](AppModel& m) { test::internals(m).setStartPhase(LocalServiceStartPhase::needsApproval); },
       true},
      {"no session", [](AppModel& m) { test::writable(m.operatorSessionID) = ""; }, false},
      {"no session, no protection",
       [](AppModel& m) {
         test::writable(m.operatorSessionID) = "";
         test::writable(m.operatorStatus) = test::operatorStatusRecord(false, "local-file");
       },
       true},
      {"no connected account", [](AppModel& m) { test::writable(m.connections) = {}; }, false},
      {"only a revoked key", [](AppModel& m) { test::writable(m.masterKeys) = {keyOf("hermes", "revoked")}; }, false},
  };
  // ready() and the idle phase run before every case to undo what the previous case's `apply`
  // changed.
  for (const auto& c : cases) {
    ready();
    test::internals(model).setStartPhase(LocalServiceStartPhase::idle);
    c.apply(model);
    // The case name goes into the failure message.
    EXPECT_EQ(model.agentHandoffBaseReady(), c.baseReady) << c.change;
  }
}

TEST_F(HandoffFlags, VerifiedNeedsAPassingReportForTheActiveProfileAtTheCurrentURL) {
  ready();
  // The profile comes from the first master key: "hermes" gives "hermes-tolve-orv".
  EXPECT_EQ(model.activeAgentHandoffProfile(), "hermes-tolve-orv");
  EXPECT_FALSE(model.agentHandoffVerified());
  test::writable(model.lastAgentHandoffVerification) = passing("hermes-tolve-orv");
  EXPECT_TRUE(model.agentHandoffVerified());

  AgentHandoffVerificationReport failing = passing("hermes-tolve-orv");
  // One failing step among passing ones makes the whole report fail.
  failing.steps.push_back(step(AgentHandoffVerificationStep::Kind::readOnlySmoke, false));
  test::writable(model.lastAgentHandoffVerification) = failing;
  EXPECT_FALSE(model.agentHandoffVerified());

  // A report without steps passes.
  AgentHandoffVerificationReport empty = passing("hermes-tolve-orv");
  // A report with no steps has no failing step, which is why it still passes.
  empty.steps.clear();
  test::writable(model.lastAgentHandoffVerification) = empty;
  EXPECT_TRUE(model.agentHandoffVerified());

  // Another first key, or another broker URL, and the report no longer proves the handoff.
  test::writable(model.masterKeys) = {keyOf("codex"), keyOf("hermes")};
  // With "codex" as the first key, the profile becomes "codex-tolve-orv" and no longer matches the
  // report's "hermes-tolve-orv".
  EXPECT_EQ(model.activeAgentHandoffProfile(), "codex-tolve-orv");
  EXPECT_FALSE(model.agentHandoffVerified());
  test::writable(model.masterKeys) = {keyOf("hermes")};
  EXPECT_TRUE(model.agentHandoffVerified());
  test::writable(model.brokerURL) = QUrl(QStringLiteral("http://127.0.0.1:1"));
  // The report still names the old URL, so a URL change alone is enough to stop it matching.
  EXPECT_FALSE(model.agentHandoffVerified());
  // The new address is checked again; even once the peer and the session are back, the report was made
  // for the old address.
  ASSERT_TRUE(test::waitUntil([&] { return !model.isRefreshing(); }, 20000));
  // waitUntil gives up after 20000 ms. The assertion then stops the test before it reads state
  // from a refresh that is still running.
  ready();
  test::writable(model.masterKeys) = {keyOf("hermes")};
  // `empty` was built before the URL changed, so it still carries the old address.
  test::writable(model.lastAgentHandoffVerification) = empty;
  EXPECT_FALSE(model.agentHandoffVerified());
}

TEST_F(HandoffFlags, TheActiveProfileFallsBackToTheCreatedKeysThenTheDefault) {
  model.createdMasterKeyProfile = "";
  // No keys exist here, because ready() is not called. An empty created profile therefore leaves
  // only the default "agent-tolve-orv".
  EXPECT_EQ(model.activeAgentHandoffProfile(), "agent-tolve-orv");
  model.createdMasterKeyProfile = "writer-tolve-orv";
  EXPECT_EQ(model.activeAgentHandoffProfile(), "writer-tolve-orv");
  // A key's profile that breaks the profile rule gives the default.
  test::writable(model.masterKeys) = {keyOf(std::string(70, 'a'))};
  // A 70-character profile breaks the rule and yields the default, while "my agent" becomes
  // "my_agent-tolve-orv", with the blank turned into an underscore.
  EXPECT_EQ(model.activeAgentHandoffProfile(), "agent-tolve-orv");
  test::writable(model.masterKeys) = {keyOf("my agent")};
  EXPECT_EQ(model.activeAgentHandoffProfile(), "my_agent-tolve-orv");
}

}  // namespace
}  // namespace orv
