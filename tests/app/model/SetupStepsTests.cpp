// The overview's setup guidance read from the model: the five steps, the step to do next, the app to
// suggest and the onboarding layout; and the approval card's legacy trust guidance and repair.
#include "app/model/AppModel.h"
#include "support/JSON.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/BrokerDouble.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::app;
using test::key;
using test::link;

// Checks how the model turns service, vault, app, key and proof state into the overview's five
// setup steps, the step to do next, the suggested app and whether onboarding shows. It also checks
// the approval card's legacy unlock guidance and trust repair. The helpers stack state:
// brokerReady sets ok health and a verified identity, and unlocked adds an enabled local-file
// operator status with a session. everythingInPlace adds a ready connector, its link and one key.
// passing builds a report for the active profile and broker URL with one ok step. Table tests
// build fresh fakes and a fresh model per row, and the repair tests read the requests a broker
// double recorded.
AgentHandoffVerificationReport passing(const AppModel& model) {
  AgentHandoffVerificationReport report;
  report.profile = model.activeAgentHandoffProfile();
  report.brokerURL = model.brokerURL().toString().toStdString();
  report.steps = {
      {.kind = AgentHandoffVerificationStep::Kind::profilePresent, .ok = true, .title = "t", .detail = "d"}};
  return report;
}

void brokerReady(AppModel& model) {
  test::writable(model.health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  test::writable(model.brokerIdentityVerified) = true;
}

// The session ID is what makes the vault count as unlocked. The "locked vault" row has the same
// operator status without a session and reads "Unlock local vault".
void unlocked(AppModel& model) {
  brokerReady(model);
  test::writable(model.operatorStatus) = test::operatorStatusRecord(true, "local-file");
  test::writable(model.operatorSessionID) = "session-1";
}

void everythingInPlace(AppModel& model) {
  unlocked(model);
  test::writable(model.connectors) = {app("github", {}, "ready")};
  test::writable(model.connections) = {link("github")};
  test::writable(model.masterKeys) = {key("k1")};
}

// Maps a step state to the letter used in the expected strings. '?' is returned only for a value
// outside the three enumerators, since the switch has no default.
char stateLetter(SetupStepState state) {
  switch (state) {
    case SetupStepState::done: return 'D';
    case SetupStepState::next: return 'N';
    case SetupStepState::blocked: return 'B';
  }
  return '?';
}

// Fixture model for the tests that share one model. The table tests build their own model per row
// instead.
class SetupSteps : public testing::Test {
 protected:
  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

// The rows show the gating. While the broker step is not done, every step is blocked and the next
// step stays "broker". The operator step is done only with a session, and the provider step needs
// a connection. The key step needs a connection and a key. Proof is done only after a passing
// verification.
TEST_F(SetupSteps, StepsAndNextStepFollowTheSetup) {
  const struct {
    const char* name;
    std::function<void(AppModel&)> arrange;
    // Letters for broker, operator, provider, master-key, proof: Done, Next, Blocked.
    std::string states;
    std::vector<std::string> details;
    std::string operatorSymbol;
    std::string next;
  } cases[] = {
      {"before the first refresh",
       [](AppModel&) {},
       "BBBBB",
       {"Start setup", "Vault ready", "0 apps connected", "0 agent keys active", "Run live smoke after linking"},
       "lock.open.fill",
       "broker"},
      {"service needs repair",
       [](AppModel& m) { test::internals(m).setStartPhase(LocalServiceStartPhase::startFailed); },
       "BBBBB",
       {"Needs repair", "Vault ready", "0 apps connected", "0 agent keys active", "Run live smoke after linking"},
       "lock.open.fill",
       "broker"},
      {"locked vault",
       [](AppModel& m) {
         brokerReady(m);
         // Operator status without a session counts as locked: the operator step becomes next and
         // its symbol changes to lock.fill. With the service off instead, the same status only
         // reads "After turn on".
         test::writable(m.operatorStatus) = test::operatorStatusRecord(true, "local-file");
       },
       "DNBBB",
       {"Ready on this Mac", "Unlock local vault", "0 apps connected", "0 agent keys active",
        "Run live smoke after linking"},
       "lock.fill",
       "operator"},
      {"locked vault, service off",
       [](AppModel& m) { test::writable(m.operatorStatus) = test::operatorStatusRecord(true, "local-file"); },
       "BBBBB",
       {"Start setup", "After turn on", "0 apps connected", "0 agent keys active", "Run live smoke after linking"},
       "lock.fill",
       "broker"},
      {"unlocked, nothing connected",
       unlocked,
       "DDNBB",
       {"Ready on this Mac", "Vault ready", "0 apps connected", "0 agent keys active", "Run live smoke after linking"},
       "lock.open.fill",
       "provider"},
      {"one health-checked account, two links of it, no key",
       [](AppModel& m) {
         unlocked(m);
         test::writable(m.connectors) = {app("github", {}, "ready"), app("notion")};
         // The app count includes every link: a second link of the same app and one whose id is
         // not in the catalogue both count, giving 4. Health checks count only links to the ready
         // connector, here the two "github" links.
         test::writable(m.connections) = {link("github"), link("github", "work"), link("notion"), link("gone")};
       },
       "DDDNB",
       {"Ready on this Mac", "Vault ready", "4 apps connected", "0 agent keys active", "2 health checks available"},
       "lock.open.fill",
       "master-key"},
      {"one health-checked account",
       [](AppModel& m) {
         unlocked(m);
         test::writable(m.connectors) = {app("github", {}, "ready")};
         test::writable(m.connections) = {link("github")};
       },
       "DDDNB",
       {"Ready on this Mac", "Vault ready", "1 app connected", "0 agent keys active", "1 health checks available"},
       "lock.open.fill",
       "master-key"},
      {"a key without a connected app",
       [](AppModel& m) {
         unlocked(m);
         // A key alone leaves the key step blocked, because the provider step is still next.
         test::writable(m.masterKeys) = {key("k1")};
       },
       "DDNBB",
       {"Ready on this Mac", "Vault ready", "0 apps connected", "1 agent key active", "Run live smoke after linking"},
       "lock.open.fill",
       "provider"},
      {"everything in place, never verified",
       everythingInPlace,
       "DDDDN",
       {"Ready on this Mac", "Vault ready", "1 app connected", "1 agent key active", "Verify wrapper and broker"},
       "lock.open.fill",
       "proof"},
      {"verified handoff",
       [](AppModel& m) {
         everythingInPlace(m);
         // A passing report for the active profile and current broker URL marks proof done, and
         // proof stays the next step.
         test::writable(m.lastAgentHandoffVerification) = passing(m);
       },
       "DDDDD",
       {"Ready on this Mac", "Vault ready", "1 app connected", "1 agent key active", "Handoff verified"},
       "lock.open.fill",
       "proof"},
      {"timed out with a healthy broker",
       [](AppModel& m) {
         everythingInPlace(m);
         // A timed-out start blocks the proof step even with healthy broker state. Its detail
         // falls back to the health-check count, and proof is still returned as next.
         test::internals(m).setStartPhase(LocalServiceStartPhase::timedOut);
       },
       "DDDDB",
       {"Ready on this Mac", "Vault ready", "1 app connected", "1 agent key active", "1 health checks available"},
       "lock.open.fill",
       "proof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AppModelFakes caseFakes;
    AppModel subject(caseFakes.collaborators());
    c.arrange(subject);
    const std::vector<SetupStepSummary> steps = subject.setupSteps();
    // Stops this row before steps[1] is indexed if the model returns a different number of steps.
    ASSERT_EQ(steps.size(), 5u);
    std::string states;
    std::vector<std::string> ids;
    std::vector<std::string> details;
    for (const SetupStepSummary& step : steps) {
      states += stateLetter(step.state);
      ids.push_back(step.id);
      details.push_back(step.detail);
    }
    // Step ids keep this fixed order in every state.
    EXPECT_EQ(ids, (std::vector<std::string>{"broker", "operator", "provider", "master-key", "proof"}));
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(details, c.details);
    EXPECT_EQ(steps[1].systemImage, c.operatorSymbol);
    // nextSetupStep has a value in every row, even when all five steps are done.
    ASSERT_TRUE(subject.nextSetupStep().has_value());
    EXPECT_EQ(subject.nextSetupStep()->id, c.next);
  }
}

// Read from the default model. The table above shows that only the operator step's symbol changes
// with state.
TEST_F(SetupSteps, TitlesAndSymbolsAreFixed) {
  std::vector<std::string> titles;
  std::vector<std::string> symbols;
  for (const SetupStepSummary& step : model.setupSteps()) {
    titles.push_back(step.title);
    symbols.push_back(step.systemImage);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Turn On", "Unlock vault", "Apps", "Agent Key", "Proof Check"}));
  EXPECT_EQ(symbols, (std::vector<std::string>{"network", "lock.open.fill", "app.connected.to.app.below.fill",
                                               "key.fill", "checkmark.seal.fill"}));
}

// The rows trace the rule: first an unconnected "github", then an unconnected "telegram", else the
// first unconnected id in catalogue order. With everything connected, the first catalogue entry is
// still returned ("slack"). An empty catalogue gives none even when links exist.
TEST_F(SetupSteps, RecommendationPrefersGitHubThenTelegramThenCatalogueOrder) {
  const struct {
    std::vector<std::string> catalogue;
    std::vector<std::string> connected;
    std::string recommended;  // empty: none
  } cases[] = {
      {{"slack", "telegram", "github"}, {}, "github"},
      {{"slack", "notion", "telegram", "github"}, {"github"}, "telegram"},
      {{"slack", "notion"}, {}, "slack"},
      {{"slack", "notion", "github", "telegram"}, {"slack", "github", "telegram"}, "notion"},
      {{"slack", "github"}, {"slack", "github"}, "slack"},
      {{}, {}, ""},
      {{}, {"github"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.catalogue) + " connected " + testing::PrintToString(c.connected));
    // connectors is cleared before each new catalogue is written, because the fixture model is
    // reused across rows.
    test::writable(model.connectors) = {};
    std::vector<ConnectorSummary> catalogue;
    for (const std::string& id : c.catalogue) catalogue.push_back(app(id));
    test::writable(model.connectors) = catalogue;
    std::vector<ConnectionSummary> links;
    for (const std::string& id : c.connected) links.push_back(link(id));
    test::writable(model.connections) = links;
    const std::optional<ConnectorSummary> recommended = model.recommendedUnconnectedConnector();
    // An absent recommendation is compared as an empty id.
    EXPECT_EQ(recommended ? recommended->id : std::string(), c.recommended);
  }
}

// Onboarding shows for an untouched or merely unlocked setup and while waiting for the broker. It
// hides once any link or key exists, after a failed start, or when the broker field reports a port
// conflict.
TEST_F(SetupSteps, OnboardingShowsOnlyWhileNothingIsSetUpAndNothingFailed) {
  const struct {
    const char* name;
    std::function<void(AppModel&)> arrange;
    bool shows;
  } cases[] = {
      {"fresh install, service off", [](AppModel&) {}, true},
      {"unlocked, nothing connected", unlocked, true},
      {"one connected app, no key",
       [](AppModel& m) {
         unlocked(m);
         test::writable(m.connections) = {link("github")};
       },
       false},
      {"an active key, no app",
       [](AppModel& m) {
         unlocked(m);
         test::writable(m.masterKeys) = {key("k1")};
       },
       false},
      {"failed start", [](AppModel& m) { test::internals(m).setStartPhase(LocalServiceStartPhase::failed("boom")); },
       false},
      {"port conflict",
       [](AppModel& m) {
         LocalServiceStatus status = m.localServiceStatus();
         status.broker = "port_conflict";
         test::writable(m.localServiceStatus) = status;
       },
       false},
      {"waiting for the broker",
       [](AppModel& m) { test::internals(m).setStartPhase(LocalServiceStartPhase::waitingForBroker); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AppModelFakes caseFakes;
    AppModel subject(caseFakes.collaborators());
    c.arrange(subject);
    EXPECT_EQ(subject.shouldShowOverviewOnboarding(), c.shows);
  }
}

// In these rows, an enabled local-file status with the legacy switch gives the no-prompt text. A
// disabled status, or the mac-keychain method with the switch, gives the Always Allow text.
// Without the switch, both methods give the migrate text.
TEST_F(SetupSteps, ApprovalGuidanceFollowsTheUnlockMethodAndLegacySwitch) {
  const struct {
    bool enabled;
    const char* method;
    const char* legacySwitch;
    const char* guidance;
  } cases[] = {
      {true, "local-file", "1",
       "Unlock the vault from the local owner-only file. No macOS password prompt is expected."},
      {false, "local-file", "1",
       "The first time, macOS may ask for your login password. Choose Always Allow so Orvane won't ask again."},
      {true, "mac-keychain", "yes",
       "The first time, macOS may ask for your login password. Choose Always Allow so Orvane won't ask again."},
      {true, "Local-File", nullptr,
       "This install is still reporting the legacy macOS unlock backend. Repair & Restart migrates the local service "
       "back to ORV's owner-only local vault."},
      {true, "mac-keychain", nullptr,
       "This install is still reporting the legacy macOS unlock backend. Repair & Restart migrates the local service "
       "back to ORV's owner-only local vault."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.legacySwitch ? " legacy" : ""));
    test::AppModelFakes caseFakes;
    // Set before the model is constructed, since the model receives its environment through
    // collaborators().
    if (c.legacySwitch) caseFakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = c.legacySwitch;
    AppModel subject(caseFakes.collaborators());
    test::writable(subject.operatorStatus) = test::operatorStatusRecord(c.enabled, c.method);
    EXPECT_EQ(subject.keychainApprovalGuidance(), c.guidance);
  }
}

// Broker-double fixture: its recorded requests show whether a repair call went out.
class OperatorTrustRepair : public test::ModelWithBroker {};

// Without the legacy switch the repair stops with the disabled message, whether or not the service
// is ready. With the switch but no ready service, it asks to turn on first. In every row the
// stored status stays empty, the in-progress flag ends false and no request is sent.
TEST_F(OperatorTrustRepair, SendsNothingOutsideLegacyModeOrWithoutAReadyService) {
  const struct {
    const char* name;
    bool legacy;
    bool ready;
    const char* message;
  } cases[] = {
      {"legacy off", false, true,
       "Legacy unlock repair is disabled. Use Repair & Restart to restore the local vault path."},
      {"legacy off, service off", false, false,
       "Legacy unlock repair is disabled. Use Repair & Restart to restore the local vault path."},
      {"legacy on, service off", true, false, "Turn on Orvane before repairing legacy unlock trust"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies the fixture's fakes, so each row's environment change stays within that row.
    test::AppModelFakes caseFakes = fakes;
    if (c.legacy) caseFakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
    AppModel subject(caseFakes.collaborators());
    if (c.ready) brokerReady(subject);
    // Request count before the call; an equal count afterwards proves nothing was sent.
    const size_t before = broker.requests().size();
    test::runTask(subject.repairOperatorKeychainTrust());
    EXPECT_EQ(subject.keychainTrustMessage(), c.message);
    EXPECT_FALSE(subject.keychainTrustRepairInProgress());
    EXPECT_EQ(subject.keychainTrustStatus(), KeychainTrustStatusResponse::empty);
    EXPECT_EQ(broker.requests().size(), before);
  }
}

TEST_F(OperatorTrustRepair, ReportsTheOperatorItemsResult) {
  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
  // Shared start of a status body. Each row appends its repairResults array and the closing brace.
  const std::string answerStart = R"({"ok":true,"platform":"darwin","keychainEnabled":true,"trustedAppPaths":[],)"
                                  R"("trustedAppPathStatus":[],"items":[])";
  // Builds one repair result object for the given item id and status.
  const auto result = [](const std::string& id, const std::string& status) {
    return R"({"id":")" + id + R"(","label":"l","service":"s","account":"a","status":")" + status + R"("})";
  };
  // Only the "operator-bootstrap" result decides the message, matched by exact status, so
  // "Repaired" falls through to the needs-attention text. "missing" gives the no-item text. When
  // that id is absent, the message follows the body's ok flag.
  const struct {
    const char* name;
    int httpStatus;
    std::string body;
    const char* message;
  } cases[] = {
      {"repaired", 200, answerStart + R"(,"repairResults":[)" + result("operator-bootstrap", "repaired") + "]}",
       "Unlock trust repaired. Choose Always Allow if macOS asks once more."},
      {"missing", 200,
       answerStart + R"(,"repairResults":[)" + result("root-key", "repaired") + "," +
           result("operator-bootstrap", "missing") + "]}",
       "No unlock item to repair yet. It appears after you first unlock the vault."},
      {"other case of repaired", 200,
       answerStart + R"(,"repairResults":[)" + result("operator-bootstrap", "Repaired") + "]}",
       "Unlock trust repair needs attention. Try unlocking the vault again."},
      {"only other ids, ok", 200, answerStart + R"(,"repairResults":[)" + result("root-key", "repaired") + "]}",
       "Legacy unlock trust looks ready"},
      {"no results, not ok", 200,
       R"({"ok":false,"platform":"darwin","keychainEnabled":true,"trustedAppPaths":[],"trustedAppPathStatus":[],"items":[]})",
       "Legacy unlock trust needs attention"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is registered again before each fresh model sends its request. The platform check
    // shows the stored status is taken from the body.
    broker.answer("POST /v1/local/keychain/repair-trust", c.httpStatus, c.body);
    AppModel subject(fakes.collaborators());
    brokerReady(subject);
    test::runTask(subject.repairOperatorKeychainTrust());
    EXPECT_EQ(subject.keychainTrustMessage(), c.message);
    EXPECT_FALSE(subject.keychainTrustRepairInProgress());
    EXPECT_EQ(subject.keychainTrustStatus().platform, "darwin");
  }
  // Only the last request is inspected. Its body targets just the operator-bootstrap item and
  // carries no operator session header.
  const auto requests = broker.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(parseJSON(requests.back().body), parseJSON(R"({"targets":["operator-bootstrap"]})"));
  EXPECT_FALSE(requests.back().hasHeader("x-orv-operator-session"));
}

// On a 500 the message is set to something other than the in-progress text. The stored status
// stays empty, as it was before the call, and the flag is cleared.
TEST_F(OperatorTrustRepair, AFailedRequestKeepsTheStoredStatus) {
  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
  broker.answer("POST /v1/local/keychain/repair-trust", 500, R"({"error":"keychain busy"})");
  brokerReady(model());
  test::runTask(model().repairOperatorKeychainTrust());
  EXPECT_NE(model().keychainTrustMessage(), "");
  EXPECT_NE(model().keychainTrustMessage(), "Repairing the legacy macOS unlock item");
  EXPECT_EQ(model().keychainTrustStatus(), KeychainTrustStatusResponse::empty);
  EXPECT_FALSE(model().keychainTrustRepairInProgress());
}

}  // namespace
}  // namespace orv
