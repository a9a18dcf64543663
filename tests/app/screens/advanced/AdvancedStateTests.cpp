// The advanced screen's decisions as pure functions of the model's values: which vault section shows,
// the approvals header and rows, an approval's input as text, and the posture tiles and service line.
#include "app/design/BrandPalette.h"
#include "app/screens/advanced/AdvancedScreenState.h"
#include "app/screens/advanced/ApprovalsSectionState.h"
#include "app/screens/advanced/PostureSectionState.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using Value = BrokerJSONValue;

ApprovalSummary approval(std::string id) {
  ApprovalSummary record;
  record.id = std::move(id);
  record.agentId = "codex";
  record.connectorId = "github";
  record.toolId = "github.issue.create";
  record.risk = "medium";
  return record;
}

std::string colourName(const QColor& colour) { return colour.name(QColor::HexArgb).toStdString(); }

TEST(AdvancedScreenState, TheKeychainTrustSectionNeedsTheLegacySwitchProtectionAndTheExactMethod) {
  const struct {
    bool legacy;
    bool enabled;
    const char* method;
    AdvancedVaultSection expected;
  } cases[] = {
      {false, true, "mac-keychain", AdvancedVaultSection::localVault},
      {true, true, "mac-keychain", AdvancedVaultSection::keychainTrust},
      {true, false, "mac-keychain", AdvancedVaultSection::localVault},
      {true, true, "Mac-Keychain", AdvancedVaultSection::localVault},
      {true, true, "local-file", AdvancedVaultSection::localVault},
      {true, true, "secure-enclave", AdvancedVaultSection::localVault},
  };
  for (const auto& c : cases) {
    const AdvancedScreenState state = AdvancedScreenState::make(
        {.legacyKeychainEnabled = c.legacy, .operatorEnabled = c.enabled, .unlockMethod = c.method});
    EXPECT_EQ(state.vaultSection, c.expected) << c.legacy << " " << c.enabled << " " << c.method;
  }
}

TEST(ApprovalsSectionState, TheHeaderCountsWhatWaitsAndTheRowsKeepTheModelsOrder) {
  const ApprovalsSectionState none = ApprovalsSectionState::make({});
  EXPECT_EQ(none.subtitle, "0 waiting");
  EXPECT_EQ(colourName(none.tint), colourName(BrandPalette::success));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_FALSE(none.testInFlight);

  ApprovalSummary first = approval("z-last-by-name");
  first.agentId = "hermes";
  first.risk = "high";
  first.connectorId = "slack";
  const ApprovalsSectionState three =
      ApprovalsSectionState::make({.approvals = {first, approval("a"), approval("m")}, .running = {"writeTest"}});
  EXPECT_EQ(three.subtitle, "3 waiting");
  EXPECT_EQ(colourName(three.tint), colourName(BrandPalette::amber));
  EXPECT_TRUE(three.testInFlight);
  ASSERT_EQ(three.rows.size(), 3u);
  EXPECT_EQ(three.rows[0].id, "z-last-by-name");
  EXPECT_EQ(three.rows[1].id, "a");
  EXPECT_EQ(three.rows[2].id, "m");
  EXPECT_EQ(three.rows[0].toolId, "github.issue.create");
  EXPECT_EQ(three.rows[0].detail, "hermes \u00b7 high \u00b7 slack");
}

TEST(ApprovalsSectionState, InputTextIsOneSortedLinePerEntryWithTheBrokersDebugForm) {
  const struct {
    const char* name;
    std::optional<ApprovalDisplayInput> input;
    std::optional<std::string> expected;
  } cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"empty object", ApprovalDisplayInput{}, std::nullopt},
      {"title and body",
       ApprovalDisplayInput{{"title", Value::string("Mac approval smoke test")},
                            {"body", Value::string("This protected write should require local approval.")}},
       "body: This protected write should require local approval.\ntitle: Mac approval smoke test"},
      {"a whole number keeps its fraction", ApprovalDisplayInput{{"count", Value::number(3)}}, "count: 3.0"},
      {"a nested object sorts its keys",
       ApprovalDisplayInput{{"labels", Value::object({{"b", Value::number(1)}, {"a", Value::boolean(true)}})},
                            {"tags", Value::array({Value::string("x"), Value::null()})}},
       "labels: {a: true, b: 1.0}\ntags: [x, null]"},
      // Code-point order: capitals before small letters, and an accented letter after both.
      {"keys in code-point order",
       ApprovalDisplayInput{
           {"\u00e9t\u00e9", Value::string("3")}, {"a", Value::string("1")}, {"Z", Value::string("2")}},
       "Z: 2\na: 1\n\u00e9t\u00e9: 3"},
      {"a multi-line value stays whole", ApprovalDisplayInput{{"body", Value::string("one\ntwo")}}, "body: one\ntwo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApprovalRowViewState::displayInputText(c.input), c.expected) << c.name;
  }
}

TEST(ApprovalsSectionState, ADecisionHeldDisablesOnlyItsRowAndSpinsOnlyItsButton) {
  const std::vector<ApprovalSummary> approvals{approval("X"), approval("Y"), approval("XY")};
  const struct {
    const char* held;
    // Per row X, Y, XY: enabled, approve spins, deny spins.
    std::array<std::array<bool, 3>, 3> rows;
  } cases[] = {
      {"approve:X", {{{false, true, false}, {true, false, false}, {true, false, false}}}},
      {"deny:X", {{{false, false, true}, {true, false, false}, {true, false, false}}}},
      // Keys match whole ids: a longer id with the same start is another row.
      {"approve:XY", {{{true, false, false}, {true, false, false}, {false, true, false}}}},
      {"writeTest", {{{true, false, false}, {true, false, false}, {true, false, false}}}},
  };
  for (const auto& c : cases) {
    const ApprovalsSectionState state = ApprovalsSectionState::make({.approvals = approvals, .running = {c.held}});
    for (size_t index = 0; index < approvals.size(); ++index) {
      const ApprovalRowViewState& row = state.rows[index];
      EXPECT_EQ(row.buttonsEnabled, c.rows[index][0]) << c.held << " row " << row.id;
      EXPECT_EQ(row.approveInFlight, c.rows[index][1]) << c.held << " row " << row.id;
      EXPECT_EQ(row.denyInFlight, c.rows[index][2]) << c.held << " row " << row.id;
      EXPECT_EQ(!row.buttonsEnabled, ApprovalRowViewState::rowBusy(approvals[index], {c.held})) << c.held;
    }
  }
}

using PostureChange = std::function<void(PostureSectionState::Inputs&)>;

TEST(PostureSectionState, TilesAndTheTurnOffRuleFollowTheServiceAndTheLists) {
  const auto ready = [](PostureSectionState::Inputs& in) {
    in.brokerHealthReady = true;
    in.brokerIdentityVerified = true;
  };
  const struct {
    const char* name;
    PostureChange change;
    std::array<const char*, 4> values;
    QColor brokerTint;
    bool turnOff;
  } cases[] = {
      {"not ready", [](PostureSectionState::Inputs&) {}, {"Off", "Pending", "0", "0"}, BrandPalette::danger, false},
      {"healthy but not verified",
       [](PostureSectionState::Inputs& in) { in.brokerHealthReady = true; },
       {"Off", "Pending", "0", "0"},
       BrandPalette::danger,
       false},
      {"verified but not healthy",
       [](PostureSectionState::Inputs& in) { in.brokerIdentityVerified = true; },
       {"Off", "Pending", "0", "0"},
       BrandPalette::danger,
       false},
      {"ready and loopback only",
       [&](PostureSectionState::Inputs& in) {
         ready(in);
         in.loopbackOnly = true;
       },
       {"On", "This Mac only", "0", "0"},
       BrandPalette::success,
       true},
      {"every app counts, only exactly connected accounts",
       [&](PostureSectionState::Inputs& in) {
         ready(in);
         in.connectorCount = 5;
         in.connections = {test::link("github", "work"), test::link("github", "home", "revoked"),
                           test::link("slack", "me", "Connected")};
       },
       {"On", "Pending", "5", "1"},
       BrandPalette::success,
       true},
  };
  const std::array<const char*, 4> labels{"Broker", "Reachable", "Connectors", "Accounts"};
  for (const auto& c : cases) {
    PostureSectionState::Inputs in;
    c.change(in);
    const PostureSectionState state = PostureSectionState::make(in);
    for (size_t index = 0; index < labels.size(); ++index) {
      EXPECT_EQ(state.tiles[index].value, c.values[index]) << c.name << " " << labels[index];
      EXPECT_EQ(state.tiles[index].label, labels[index]) << c.name;
    }
    EXPECT_EQ(colourName(state.tiles[0].tint), colourName(c.brokerTint)) << c.name;
    for (size_t index = 1; index < labels.size(); ++index) {
      EXPECT_EQ(colourName(state.tiles[index].tint), colourName(BrandPalette::pewterLight)) << c.name;
    }
    EXPECT_EQ(state.turnOffEnabled, c.turnOff) << c.name;
  }
}

TEST(PostureSectionState, TheServiceLineAndItsSpokenLabel) {
  const PostureSectionState state =
      PostureSectionState::make({.serviceRootDisplay = "~/svc", .serviceBuildSummary = "Build abc \u00b7 beta"});
  EXPECT_EQ(state.serviceLine, "Service: ~/svc \u00b7 Build abc \u00b7 beta");
  EXPECT_EQ(state.serviceLineLabel, "Service root ~/svc, Build abc \u00b7 beta");
}

}  // namespace
}  // namespace orv
