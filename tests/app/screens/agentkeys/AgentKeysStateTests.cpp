// The agent keys screen's rules as pure functions of the model's values: the body and its notice, the
// create card, the scope review, the created key's handoff card and the verification receipt; and the
// copy flash on a clock that moves only when the test says.
#include "app/design/BrandPalette.h"
#include "app/model/AppModel.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"
#include "app/screens/common/AgentHandoffVerificationReceiptState.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "app/screens/common/CopyFlash.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::AppModelFakes;
using Phase = CreatedKeyHandoffPhase;
using Area = HandoffVerificationArea;

// The inputs are positional. Read from the rows: the service gate, the vault unlock, then the two
// created values. A shut service gate always shows "power" whatever the rest. With the service
// ready, a shut vault shows "lock.fill". With both open, the cards show, plus the handoff card
// when either created value is set. The notice symbol and message are empty whenever cards show.
TEST(AgentKeysScreenState, TheServiceGateAlonePicksTheNoticeAndEitherCreatedValueShowsTheHandoffCard) {
  const struct {
    AgentKeysScreenInputs inputs;
    bool cards;
    bool handoff;
    std::string symbol;
    std::string message;
  } cases[] = {
      // Not healthy and verified counts as not ready, even with the vault open.
      {{false, true, false, false}, false, false, "power", std::string(AgentKeysText::offMessage)},
      {{false, false, true, true}, false, false, "power", std::string(AgentKeysText::offMessage)},
      {{true, false, true, true}, false, false, "lock.fill", std::string(AgentKeysText::lockedMessage)},
      {{true, true, false, false}, true, false, "", ""},
      {{true, true, false, true}, true, true, "", ""},
      {{true, true, true, false}, true, true, "", ""},
  };
  for (const auto& row : cases) {
    // make is a pure function of the inputs, so each row is checked without any widget or model.
    const AgentKeysScreenState state = AgentKeysScreenState::make(row.inputs);
    SCOPED_TRACE(row.symbol + " " + std::to_string(row.cards));
    EXPECT_EQ(state.showsCards, row.cards);
    EXPECT_EQ(state.showsHandoffCard, row.handoff);
    EXPECT_EQ(state.noticeSymbol, row.symbol);
    EXPECT_EQ(state.noticeMessage, row.message);
  }
}

TEST(AgentKeyCreateCardState, AFreshModelHighlightsHermesAndOnlyAnExactAgentIDHighlights) {
  AppModelFakes fakes;
  AppModel model(fakes.collaborators());
  // The designated initializers feed the model's fresh defaults in; this is the same path the
  // screen takes.
  const AgentKeyCreateCardState fresh = AgentKeyCreateCardState::make({.agentID = model.newMasterKeyAgentID(),
                                                                       .name = model.newMasterKeyName(),
                                                                       .connectorIDs = model.newMasterKeyConnectorIDs(),
                                                                       .maxRisk = model.newMasterKeyMaxRisk()});
  EXPECT_EQ(fresh.name, "Hermes Agent");
  EXPECT_EQ(fresh.agentID, "hermes");
  EXPECT_EQ(fresh.connectorIDs, "");
  // accessIndex is -1 when no level matches the risk tag. Asserting first keeps the lookup below
  // from indexing out of range.
  ASSERT_GE(fresh.accessIndex, 0);
  EXPECT_EQ(agentKeyAccessLevels[static_cast<size_t>(fresh.accessIndex)].title, "Ask before changes");
  // Preset order is fixed: index 0 is hermes, 1 openclaw and 3 antigravity, as the highlight cases
  // below rely on.
  ASSERT_EQ(fresh.presets.size(), 4u);
  EXPECT_EQ(fresh.presets[0].tint, BrandPalette::accent);
  for (size_t index = 1; index < 4; ++index) EXPECT_EQ(fresh.presets[index].tint, BrandPalette::pewter);
  EXPECT_EQ(fresh.presets[1].keyName, "OpenClaw Agent");
  EXPECT_EQ(fresh.presets[1].accessibilityLabel, "Use OpenClaw agent preset");

  const struct {
    std::string agentID;
    int highlighted;  // -1: none
  } cases[] = {{"openclaw", 1}, {"antigravity", 3}, {"Hermes", -1}, {" hermes", -1}, {"", -1}, {"custom", -1}};
  for (const auto& row : cases) {
    // Only agentID is given; the other inputs keep their defaults, which the tint does not depend
    // on.
    const AgentKeyCreateCardState state = AgentKeyCreateCardState::make({.agentID = row.agentID});
    for (int index = 0; index < 4; ++index) {
      EXPECT_EQ(state.presets[static_cast<size_t>(index)].tint,
                index == row.highlighted ? BrandPalette::accent : BrandPalette::pewter)
          << row.agentID << " preset " << index;
    }
  }
}

TEST(AgentKeyCreateCardState, CreateIsEnabledOnlyWhenTheModelAllowsItAndNothingRuns) {
  const struct {
    bool canCreate;
    bool creating;
    bool enabled;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
  for (const auto& row : cases) {
    const AgentKeyCreateCardState state =
        AgentKeyCreateCardState::make({.isCreating = row.creating, .canCreate = row.canCreate});
    EXPECT_EQ(state.createEnabled, row.enabled) << row.canCreate << row.creating;
    EXPECT_EQ(state.creating, row.creating);
  }
  // Access levels are looked up by exact tag: "low" gives 0 and "high" gives 2, while "HIGH"
  // matches nothing and gives -1.
  EXPECT_EQ(AgentKeyCreateCardState::make({.maxRisk = "low"}).accessIndex, 0);
  EXPECT_EQ(AgentKeyCreateCardState::make({.maxRisk = "high"}).accessIndex, 2);
  EXPECT_EQ(AgentKeyCreateCardState::make({.maxRisk = "HIGH"}).accessIndex, -1);
}

ConnectionSummary connection(std::string connectorId, std::string status = "connected") {
  // Every connection is on the "default" account, with the status "connected" unless a caller
  // passes another.
  return test::link(std::move(connectorId), "default", std::move(status));
}

// The model's create rule and the scope review together, on a ready, unlocked model.
class ScopeReviewOnModel : public ::testing::Test {
 protected:
  // Makes the broker healthy and verified, with github the only known connector. Connections start
  // empty and each test writes its own.
  ScopeReviewOnModel() {
    BrokerHealth health;
    health.ok = true;
    health.service = "tarnlink-broker";
    test::writable(model.health) = health;
    test::writable(model.brokerIdentityVerified) = true;
    ConnectorSummary github;
    github.id = "github";
    github.displayName = "GitHub";
    test::writable(model.connectors) = std::vector<ConnectorSummary>{github};
  }

  // Feeds the model's derived values into the pure review state, so these tests cover the model's
  // rule and the state's display together.
  AgentScopeReviewState review() const {
    return AgentScopeReviewState::make({.requestedConnectorIDs = model.requestedMasterKeyConnectorIDs(),
                                        .suggestedConnectorIDs = model.suggestedMasterKeyConnectorIDs(),
                                        .connectors = model.connectors(),
                                        .maxRisk = model.newMasterKeyMaxRisk(),
                                        .canCreate = model.canCreateMasterKey(),
                                        .blocker = model.masterKeyCreateBlocker()});
  }

  AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

TEST_F(ScopeReviewOnModel, OnlyConnectedAppsMayBeGrantedAndTheBlockerNamesTheOthersInFieldOrder) {
  ASSERT_TRUE(model.brokerHealthReady());
  ASSERT_TRUE(model.operatorUnlocked());
  // gmail has a connection but it is revoked, so it counts as not connected, just as slack with no
  // connection does.
  test::writable(model.connections) =
      std::vector<ConnectionSummary>{connection("github"), connection("gmail", "revoked")};
  const struct {
    std::string field;
    bool canCreate;
    std::vector<std::string> chips;
    std::string blocker;
  } cases[] = {
      {"", true, {"github"}, ""},
      {", ,,", true, {"github"}, ""},
      {"github", true, {"github"}, ""},
      {"github, telegram", false, {"github", "telegram"}, "Connect telegram before granting it to an agent."},
      {"slack,github,gmail",
       false,
       {"slack", "github", "gmail"},
       "Connect slack, gmail before granting it to an agent."},
  };
  for (const auto& row : cases) {
    model.newMasterKeyConnectorIDs = row.field;
    const AgentScopeReviewState state = review();
    const AgentKeyCreateCardState card =
        AgentKeyCreateCardState::make({.isCreating = false, .canCreate = model.canCreateMasterKey()});
    SCOPED_TRACE(row.field);
    EXPECT_EQ(card.createEnabled, row.canCreate);
    std::vector<std::string> chips;
    for (const auto& chip : state.chips) chips.push_back(chip.connectorID);
    EXPECT_EQ(chips, row.chips);
    EXPECT_EQ(state.blocker, row.blocker);
  }
  model.newMasterKeyConnectorIDs = "";
  // A chip's name comes from the known connector's displayName, "GitHub", not from its id.
  EXPECT_EQ(review().chips.front().name, "GitHub");

  // With no connections, an empty field suggests nothing: no chips, and the generic blocker asks
  // for any app.
  test::writable(model.connections) = std::vector<ConnectionSummary>{};
  model.newMasterKeyConnectorIDs = "";
  EXPECT_TRUE(review().chips.empty());
  EXPECT_EQ(review().blocker, "Connect an app before granting it to an agent.");
}

TEST(AgentScopeReviewState, ChipsStopAtSixAndNamesAndRiskFollowTheirRules) {
  const auto idsFrom = [](int count) {
    std::vector<std::string> ids;
    for (int index = 0; index < count; ++index) ids.push_back("app" + std::to_string(index));
    return ids;
  };
  // Chips stop at six and the rest become an overflow count: seven ids give six chips and "+1",
  // while exactly six give no overflow text.
  const AgentScopeReviewState seven = AgentScopeReviewState::make({.requestedConnectorIDs = idsFrom(7)});
  EXPECT_EQ(seven.chips.size(), 6u);
  EXPECT_EQ(seven.overflow, "+1");
  const AgentScopeReviewState six = AgentScopeReviewState::make({.requestedConnectorIDs = idsFrom(6)});
  EXPECT_EQ(six.chips.size(), 6u);
  EXPECT_EQ(six.overflow, "");
  // Nothing typed: the connected apps, split and trimmed.
  EXPECT_EQ(AgentScopeReviewState::scopeConnectorIDs({}, "github, telegram,"),
            (std::vector<std::string>{"github", "telegram"}));

  const struct {
    std::string id;
    std::string name;
  } names[] = {{"foo_bar-baz", "Foo_bar Baz"},
               {"google-drive", "Google Drive"},
               {"slack", "Slack"},
               {"-a--b-", "A B"},
               {"élan-vital", "Élan Vital"}};
  // With no known connector, the name is built from the id. It is split on hyphens with empty
  // parts dropped, and each part starts with a capital, while underscores stay inside a word. So
  // "-a--b-" becomes "A B" and "élan-vital" becomes "Élan Vital".
  for (const auto& row : names) EXPECT_EQ(ConnectorVisuals::displayName({}, row.id), row.name);
  ConnectorSummary known;
  known.id = "foo_bar-baz";
  known.displayName = "Foo";
  // A known connector's own displayName wins over the derived one.
  EXPECT_EQ(ConnectorVisuals::displayName({known}, "foo_bar-baz"), "Foo");

  const struct {
    std::string risk;
    std::string label;
    std::string symbol;
  } risks[] = {{"low", "Read only", "eye.fill"},
               {"medium", "Changes ask first", "hand.raised.fill"},
               {"high", "Reviewed tool changes", "hand.raised.fill"},
               {"HIGH", "Changes ask first", "hand.raised.fill"},
               {"", "Changes ask first", "hand.raised.fill"}};
  // Only the exact tags "low" and "high" get their own labels. Any other value, "HIGH" and the
  // empty string among them, takes the "Changes ask first" label with the raised-hand symbol.
  for (const auto& row : risks) {
    const AgentScopeReviewState state = AgentScopeReviewState::make({.maxRisk = row.risk});
    EXPECT_EQ(state.riskLabel, row.label) << row.risk;
    EXPECT_EQ(state.riskSymbol, row.symbol) << row.risk;
  }
  // A blocker shows only while creation is refused.
  EXPECT_EQ(AgentScopeReviewState::make({.canCreate = true, .blocker = "x"}).blocker, "");
  EXPECT_EQ(AgentScopeReviewState::make({.canCreate = false, .blocker = "x"}).blocker, "x");
}

// Every step built here is a profilePresent step titled "Local profile"; only the outcome and the
// detail vary.
AgentHandoffVerificationStep step(bool ok, std::string detail = "detail") {
  return {AgentHandoffVerificationStep::Kind::profilePresent, ok, "Local profile", std::move(detail)};
}

// The URL, wrapper and path are fixed texts that become receipt facts. checkedAt and configPath
// are left at their defaults.
AgentHandoffVerificationReport reportFor(std::string profile, std::vector<AgentHandoffVerificationStep> steps) {
  AgentHandoffVerificationReport report;
  report.profile = std::move(profile);
  report.brokerURL = "http://127.0.0.1:47382";
  report.wrapperCommand = "/opt/orv/script/orv-mcp-launch.sh";
  report.profilePath = "/home/al/.orvane-dev/state/agent-keys/hermes-tolve-orv.key";
  report.steps = std::move(steps);
  return report;
}

class HandoffCardOnModel : public ::testing::Test {
 protected:
  CreatedKeyHandoffCardState card(bool setupCopied = false) const {
    // The config is built from the model's raw profile name, and the report is looked up by the
    // config's profile. A name that breaks the rule therefore finds a report under its fallback
    // name.
    const AgentHandoffConfig config = model.makeAgentHandoffConfig(model.createdMasterKeyProfile());
    return CreatedKeyHandoffCardState::make({.config = config,
                                             .report = model.agentHandoffVerification(config.profile()),
                                             .runningActions = model.runningActions(),
                                             .keyHeld = model.createdMasterKeyHeld(),
                                             .saved = model.createdMasterKeyProfileVerified(),
                                             .setupCopied = setupCopied});
  }

  AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

// Each row sets the held key, the saved flag, an optional report and the copied flag. A report
// with no steps still counts as verified, and a single failing step makes the phase "needs
// attention". A report found before saving shows at once, yet copy stays off.
TEST_F(HandoffCardOnModel, ThePhaseTable) {
  const struct {
    const char* name;
    bool keyHeld;
    bool saved;
    std::optional<std::vector<AgentHandoffVerificationStep>> steps;
    bool copied;
    Phase phase;
    std::string guidance;
    std::string badge;
    Area area;
    std::string verifyTitle;
    bool verifyEnabled;
    bool copyEnabled;
    std::string copyTitle;
  } cases[] = {
      {"unsaved", true, false, std::nullopt, false, Phase::unsaved, std::string(CreatedKeyHandoffText::unsavedGuidance),
       "Not saved yet", Area::nothing, "Verify setup", false, false, "Copy agent setup"},
      {"saved", false, true, std::nullopt, false, Phase::saved, std::string(CreatedKeyHandoffText::savedGuidance),
       "Saved in Vault", Area::hint, "Verify setup", true, false, "Copy agent setup"},
      {"verified", false, true, std::vector{step(true), step(true)}, false, Phase::verified,
       std::string(CreatedKeyHandoffText::savedGuidance), "Saved in Vault", Area::receipt, "Verified", true, true,
       "Copy agent setup"},
      {"verified without steps", false, true, std::vector<AgentHandoffVerificationStep>{}, false, Phase::verified,
       std::string(CreatedKeyHandoffText::savedGuidance), "Saved in Vault", Area::receipt, "Verified", true, true,
       "Copy agent setup"},
      {"needs attention", false, true, std::vector{step(true), step(false)}, false, Phase::needsAttention,
       std::string(CreatedKeyHandoffText::savedGuidance), "Saved in Vault", Area::receipt, "Verify setup", true, false,
       "Copy agent setup"},
      {"copied", false, true, std::vector{step(true)}, true, Phase::copied,
       std::string(CreatedKeyHandoffText::savedGuidance), "Saved in Vault", Area::receipt, "Verified", true, true,
       "Copied ✓"},
      // An earlier report of the same name shows at once, yet nothing is copied before the key is saved.
      {"report before saving", true, false, std::vector{step(true)}, false, Phase::verified,
       std::string(CreatedKeyHandoffText::unsavedGuidance), "Not saved yet", Area::receipt, "Verified", false, false,
       "Copy agent setup"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // All four inputs are written on every row, so no row inherits state from the one before.
    model.createdMasterKeyProfile = "hermes-tolve-orv";
    test::internals(model).holdCreatedMasterKey(row.keyHeld ? "orv_ak_test" : "");
    test::writable(model.createdMasterKeyProfileVerified) = row.saved;
    test::writable(model.lastAgentHandoffVerification) =
        row.steps ? std::optional(reportFor("hermes-tolve-orv", *row.steps)) : std::nullopt;
    const CreatedKeyHandoffCardState state = card(row.copied);
    EXPECT_EQ(state.phase, row.phase);
    EXPECT_EQ(state.guidance, row.guidance);
    EXPECT_EQ(state.badgeTitle, row.badge);
    EXPECT_EQ(state.verificationArea, row.area);
    EXPECT_EQ(state.verify.title, row.verifyTitle);
    EXPECT_EQ(state.verify.enabled, row.verifyEnabled);
    EXPECT_EQ(state.copy.enabled, row.copyEnabled);
    EXPECT_EQ(state.copy.title, row.copyTitle);
    // Nothing runs in these rows, so save and the key actions follow the held key exactly.
    EXPECT_EQ(state.save.enabled, row.keyHeld);
    EXPECT_EQ(state.keyActionsEnabled, row.keyHeld);
    // The copy help text is chosen only by whether the verification passed.
    EXPECT_EQ(state.copy.help, std::string(state.passed ? CreatedKeyHandoffText::copyHelpPassed
                                                        : CreatedKeyHandoffText::copyHelpNotPassed));
  }
}

TEST_F(HandoffCardOnModel, ANameBreakingTheProfileRuleFallsBackForTheFactsTheReportAndTheSpinners) {
  // The space breaks the profile rule, so the card's profile falls back to "agent-tolve-orv". The
  // report and the running verify, both keyed by that fallback, apply to this card.
  model.createdMasterKeyProfile = "my profile";
  test::writable(model.createdMasterKeyProfileVerified) = true;
  test::writable(model.lastAgentHandoffVerification) = reportFor("agent-tolve-orv", {step(true)});
  test::writable(model.runningActions) = std::set<std::string>{"verifyAgentHandoff:agent-tolve-orv"};
  const CreatedKeyHandoffCardState state = card();
  EXPECT_EQ(state.profile, "agent-tolve-orv");
  EXPECT_EQ(state.facts.front().label, "Profile");
  EXPECT_EQ(state.facts.front().value, "agent-tolve-orv");
  EXPECT_EQ(state.verificationArea, Area::receipt);
  EXPECT_TRUE(state.verify.inFlight);
  EXPECT_FALSE(state.copy.inFlight);

  // Renamed to a valid name: the old report no longer shows; saved stays.
  model.createdMasterKeyProfile = "other-tolve-orv";
  EXPECT_EQ(card().verificationArea, Area::hint);
  EXPECT_EQ(card().badgeTitle, "Saved in Vault");
  EXPECT_TRUE(card().verify.enabled);
}

TEST_F(HandoffCardOnModel, VerifyAndCopyDisableEachOtherAndSaveOnlyItself) {
  model.createdMasterKeyProfile = "hermes-tolve-orv";
  test::internals(model).holdCreatedMasterKey("orv_ak_test");
  test::writable(model.createdMasterKeyProfileVerified) = true;
  test::writable(model.lastAgentHandoffVerification) = reportFor("hermes-tolve-orv", {step(true)});
  // Running keys are "verifyAgentHandoff:" or "copyAgentSetup:" plus the profile, or "saveProfile"
  // with no suffix. Verify or copy running disables both of them and spins only its own button;
  // save running disables only save.
  const struct {
    std::string running;
    bool saveEnabled, verifyEnabled, copyEnabled, saveSpins, verifySpins, copySpins;
  } cases[] = {
      {"", true, true, true, false, false, false},
      {"verifyAgentHandoff:hermes-tolve-orv", true, false, false, false, true, false},
      {"copyAgentSetup:hermes-tolve-orv", true, false, false, false, false, true},
      {"saveProfile", false, true, true, true, false, false},
      // Another profile's operations leave this card alone.
      {"copyAgentSetup:codex-tolve-orv", true, true, true, false, false, false},
  };
  for (const auto& row : cases) {
    // An empty string in a row stands for "nothing running" and becomes an empty set.
    test::writable(model.runningActions) =
        row.running.empty() ? std::set<std::string>{} : std::set<std::string>{row.running};
    const CreatedKeyHandoffCardState state = card();
    SCOPED_TRACE(row.running);
    EXPECT_EQ(state.save.enabled, row.saveEnabled);
    EXPECT_EQ(state.verify.enabled, row.verifyEnabled);
    EXPECT_EQ(state.copy.enabled, row.copyEnabled);
    EXPECT_EQ(state.save.inFlight, row.saveSpins);
    EXPECT_EQ(state.verify.inFlight, row.verifySpins);
    EXPECT_EQ(state.copy.inFlight, row.copySpins);
  }
}

TEST(AgentHandoffVerificationReceiptState, VerdictFactsAndLines) {
  // Four facts are always present, with Profile first and Vault fourth. The fifth, the config
  // path, appears only when showing is asked for and the report has one. That is why the third
  // row, with no configPath, keeps four facts.
  AgentHandoffVerificationReport passed = reportFor("p", {step(true, "one"), step(true, "two")});
  passed.configPath = "/home/al/.config/agent.json";
  const struct {
    AgentHandoffVerificationReport report;
    bool showsConfigPath;
    std::string headline;
    std::string symbol;
    QColor tint;
    size_t facts;
  } cases[] = {
      {passed, false, "Handoff verified", "checkmark.seal.fill", BrandPalette::success, 4},
      {passed, true, "Handoff verified", "checkmark.seal.fill", BrandPalette::success, 5},
      {reportFor("p", {}), true, "Handoff verified", "checkmark.seal.fill", BrandPalette::success, 4},
      {reportFor("p", {step(true), step(false, "broken")}), false, "Handoff needs attention",
       "exclamationmark.triangle.fill", BrandPalette::amber, 4},
  };
  for (const auto& row : cases) {
    const AgentHandoffVerificationReceiptState state =
        AgentHandoffVerificationReceiptState::make(row.report, row.showsConfigPath);
    SCOPED_TRACE(row.headline + std::to_string(row.showsConfigPath));
    EXPECT_EQ(state.headline, row.headline);
    EXPECT_EQ(state.headlineSymbol, row.symbol);
    EXPECT_EQ(state.tint, row.tint);
    ASSERT_EQ(state.facts.size(), row.facts);
    EXPECT_EQ(state.facts[0].label, "Profile");
    EXPECT_EQ(state.facts[3].label, "Vault");
    if (row.facts == 5) {
      EXPECT_EQ(state.facts[4].value, "/home/al/.config/agent.json");
    }
    // Each step gives one line, in order: a passing step gets a green check and a failing one an
    // amber cross, with its detail.
    EXPECT_EQ(state.lines.size(), row.report.steps.size());
  }
  const AgentHandoffVerificationReceiptState failing =
      AgentHandoffVerificationReceiptState::make(reportFor("p", {step(true), step(false, "broken")}), false);
  EXPECT_EQ(failing.lines[0].symbol, "checkmark.circle.fill");
  EXPECT_EQ(failing.lines[0].tint, BrandPalette::success);
  EXPECT_EQ(failing.lines[1].detail, "broken");
  EXPECT_EQ(failing.lines[1].symbol, "xmark.circle.fill");
  EXPECT_EQ(failing.lines[1].tint, BrandPalette::amber);
}

// The copy flash on the clock the model runs on, which moves only when the test advances it.
class CopyFlashOnClock : public ::testing::Test {
 protected:
  CopyFlashOnClock() {
    // As in the screen fixture, the model gets the manual clock, so flash resets fire only when
    // the test advances it.
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = clock;
    model = std::make_unique<AppModel>(collaborators);
  }

  // A control of `profile`, recording its flash state.
  struct Control {
    // The owner object is handed to each CopyFlash; the last test destroys it to show what a
    // pending reset does after that.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    bool copied = false;
  };
  std::unique_ptr<Control> control(std::string profile) {
    // The Control stays on the heap and is owned by the test, so the raw pointer captured by the
    // callback stays valid until the test drops it.
    auto made = std::make_unique<Control>();
    Control* raw = made.get();
    // The profile is captured by value. The callback records each flash change in `copied`, which
    // is what the tests read.
    new CopyFlash(
        *model, *clock, raw->owner.get(), [profile] { return profile; }, [raw](bool on) { raw->copied = on; });
    return made;
  }

  // What a successful copy does to the model: the profile first, then the counter.
  void copyOf(const std::string& profile) {
    test::writable(model->lastAgentSetupCopyProfile) = profile;
    test::writable(model->agentSetupCopySeq) = model->agentSetupCopySeq() + 1;
    // settle lets the signals from both writes run before the test reads any flash state.
    test::settle();
  }

  std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
  AppModelFakes fakes;
  std::unique_ptr<AppModel> model;
};

TEST_F(CopyFlashOnClock, ACopyOneSecondLaterKeepsTheFlashUntilTwoSecondsAfterIt) {
  // The twin shares hermes's profile, so both flash. codex does not, and neither does
  // "Hermes-tolve-orv", because profiles must match exactly, case included.
  auto hermes = control("hermes-tolve-orv");
  auto twin = control("hermes-tolve-orv");
  auto codex = control("codex-tolve-orv");
  auto upper = control("Hermes-tolve-orv");

  copyOf("hermes-tolve-orv");
  EXPECT_TRUE(hermes->copied);
  EXPECT_TRUE(twin->copied);
  EXPECT_FALSE(codex->copied);
  EXPECT_FALSE(upper->copied);

  // A second copy one second in cancels the first reset and starts a new two seconds. The flash
  // therefore ends at 3 s, not at 2 s.
  clock->advance(1s);
  copyOf("hermes-tolve-orv");
  clock->advance(1500ms);  // 2.5 s: the first reset was cancelled
  EXPECT_TRUE(hermes->copied);
  clock->advance(400ms);  // 2.9 s
  EXPECT_TRUE(hermes->copied);
  clock->advance(100ms);  // 3 s
  EXPECT_FALSE(hermes->copied);
  EXPECT_FALSE(twin->copied);
  // No sleep is left pending, so the cancelled first reset does not linger on the clock.
  EXPECT_EQ(clock->pendingSleeps(), 0u);
}

TEST_F(CopyFlashOnClock, TheCountAtCreationNeverFlashesAndAResetWhoseOwnerIsGoneDoesNothing) {
  copyOf("hermes-tolve-orv");
  // Made after the copy, with the last copy of its own profile: no flash for the count it found.
  auto late = control("hermes-tolve-orv");
  test::writable(model->lastAgentSetupCopyProfile) = "hermes-tolve-orv";
  test::settle();
  EXPECT_FALSE(late->copied);

  // Another profile's copy leaves it alone.
  copyOf("codex-tolve-orv");
  EXPECT_FALSE(late->copied);

  copyOf("hermes-tolve-orv");
  // A later copy of its own profile bumps the counter and does flash it.
  EXPECT_TRUE(late->copied);
  bool* state = &late->copied;
  // Only the owner goes; `late` and its flag stay alive. The flag is set back to true so that a
  // reset firing afterwards would show up as false.
  late->owner.reset();  // the owner goes; its pending reset ends without touching anything
  *state = true;
  // Advancing past two seconds would end a live flash. The flag stays true and no sleep remains,
  // so the orphaned reset ended without touching anything.
  clock->advance(3s);
  EXPECT_TRUE(*state);
  EXPECT_EQ(clock->pendingSleeps(), 0u);
}

}  // namespace
}  // namespace orv
