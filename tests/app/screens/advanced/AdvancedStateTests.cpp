// The advanced screen's decisions as pure functions of the model's values: which vault section shows,
// the approvals header and rows, an approval's input as text, and the posture tiles and service line.
#include "app/design/BrandPalette.h"
#include "app/screens/advanced/AdvancedScreenState.h"
#include "app/screens/advanced/ApprovalsSectionState.h"
#include "app/screens/advanced/AuditSectionState.h"
#include "app/screens/advanced/BackupSectionState.h"
#include "app/screens/advanced/KeychainTrustSectionState.h"
#include "app/screens/advanced/LocalVaultSectionState.h"
#include "app/screens/advanced/PostureSectionState.h"
#include "support/Text.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using Value = BrokerJSONValue;

// Shorthand for a test approval with the given id and "medium" risk. Every other field comes from
// test::approval, so a case overrides only what it checks.
ApprovalSummary approval(std::string id) { return test::approval(std::move(id), "medium"); }

// Colours are compared as #AARRGGBB text. A failed EXPECT then prints readable values, and alpha
// is part of the match.
std::string colourName(const QColor& colour) { return colour.name(QColor::HexArgb).toStdString(); }

// Only the row with the legacy switch on, protection enabled and the method exactly "mac-keychain"
// picks keychainTrust. Turning either flag off, changing the case of the method or using any other
// method falls back to localVault.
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
    // keychainService is empty in every case, so the choice rests on the two flags and the method
    // text alone.
    const AdvancedScreenState state = AdvancedScreenState::make(
        {.legacyKeychainEnabled = c.legacy,
         .operatorStatus = {.enabled = c.enabled, .unlockMethod = c.method, .keychainService = std::nullopt}});
    // A table-driven loop can't name its failing row on its own, so the streamed inputs label it.
    EXPECT_EQ(state.vaultSection, c.expected) << c.legacy << " " << c.enabled << " " << c.method;
  }
}

// An empty model gives "0 waiting", the success tint and no rows. Three waiting approvals give the
// amber tint, and the rows keep the order the model lists them in, not id order.
TEST(ApprovalsSectionState, TheHeaderCountsWhatWaitsAndTheRowsKeepTheModelsOrder) {
  // Default-constructed inputs: no approvals and nothing running.
  const ApprovalsSectionState none = ApprovalsSectionState::make({});
  EXPECT_EQ(none.subtitle, "0 waiting");
  EXPECT_EQ(colourName(none.tint), colourName(BrandPalette::success));
  EXPECT_TRUE(none.rows.empty());
  // testInFlight is false because running is empty. Below, it turns true from the "writeTest" key
  // alone.
  EXPECT_FALSE(none.testInFlight);

  // This id sorts last by name, so seeing it at row 0 proves make does not sort by id.
  ApprovalSummary first = approval("z-last-by-name");
  first.agentId = "hermes";
  first.risk = "high";
  first.connectorId = "slack";
  const ApprovalsSectionState three =
      ApprovalsSectionState::make({.approvals = {first, approval("a"), approval("m")}, .running = {"writeTest"}});
  EXPECT_EQ(three.subtitle, "3 waiting");
  EXPECT_EQ(colourName(three.tint), colourName(BrandPalette::amber));
  // testInFlight follows the "writeTest" running key, and that key leaves the rows' own state
  // alone.
  EXPECT_TRUE(three.testInFlight);
  ASSERT_EQ(three.rows.size(), 3u);
  EXPECT_EQ(three.rows[0].id, "z-last-by-name");
  EXPECT_EQ(three.rows[1].id, "a");
  EXPECT_EQ(three.rows[2].id, "m");
  EXPECT_EQ(three.rows[0].toolId, "github.issue.create");
  // detail joins agent, risk and connector with a middle dot (U+00B7) between spaces: "hermes ·
  // high · slack".
  EXPECT_EQ(three.rows[0].detail, "hermes \u00b7 high \u00b7 slack");
}

// An absent input or an empty object gives nullopt. Otherwise each top-level key becomes one "key:
// value" line, and the lines are sorted by key. Numbers always carry a fraction (3 prints "3.0").
// Nested objects sort their keys inside braces, arrays use brackets, and null prints "null". A
// multi-line string value is kept as it is rather than split or escaped.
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
    // Each case name is streamed so a mismatch in rendering says which input produced it.
    EXPECT_EQ(ApprovalRowViewState::displayInputText(c.input), c.expected) << c.name;
  }
}

// A running key "approve:<id>" or "deny:<id>" disables only the row whose id equals the whole
// suffix, and spins only the matching button. A key naming no row, such as "writeTest", leaves
// every row enabled with nothing spinning.
TEST(ApprovalsSectionState, ADecisionHeldDisablesOnlyItsRowAndSpinsOnlyItsButton) {
  // "X" and "XY" share a start, so the "approve:XY" case shows the match is on the whole id and
  // not on a prefix.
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
    // Each case holds exactly one running key, so any disabled row can only come from that key.
    const ApprovalsSectionState state = ApprovalsSectionState::make({.approvals = approvals, .running = {c.held}});
    for (size_t index = 0; index < approvals.size(); ++index) {
      const ApprovalRowViewState& row = state.rows[index];
      EXPECT_EQ(row.buttonsEnabled, c.rows[index][0]) << c.held << " row " << row.id;
      EXPECT_EQ(row.approveInFlight, c.rows[index][1]) << c.held << " row " << row.id;
      EXPECT_EQ(row.denyInFlight, c.rows[index][2]) << c.held << " row " << row.id;
      // The static rowBusy, called on the summary and running set, must agree with the row make
      // built. Changing one rule without the other fails here.
      EXPECT_EQ(!row.buttonsEnabled, ApprovalRowViewState::rowBusy(approvals[index], {c.held})) << c.held;
    }
  }
}

using PostureChange = std::function<void(PostureSectionState::Inputs&)>;

// When the service is not healthy and verified, the Broker tile reads "Off" in danger, Reachable
// reads "Pending", and turning off is disabled. Once ready, Broker reads "On" in success and
// turning off is enabled. loopbackOnly switches Reachable to "This Mac only". Connectors shows
// connectorCount as given. Accounts counts only some links.
TEST(PostureSectionState, TilesAndTheTurnOffRuleFollowTheServiceAndTheLists) {
  // Shared step: a case that needs a ready service calls it before its own changes.
  const auto ready = [](PostureSectionState::Inputs& in) { in.serviceHealthyAndVerified = true; };
  const struct {
    const char* name;
    PostureChange change;
    std::array<const char*, 4> values;
    QColor brokerTint;
    bool turnOff;
  } cases[] = {
      {"not ready", [](PostureSectionState::Inputs&) {}, {"Off", "Pending", "0", "0"}, BrandPalette::danger, false},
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
         // connectorCount is taken as it stands, with no check against the connections list, so
         // "5" shows beside a single counted account.
         in.connectorCount = 5;
         // Three links, yet the Accounts tile expects "1". The link with the builder's default
         // status counts, while "revoked" and the capitalised "Connected" do not, so the status
         // match is exact and case-sensitive.
         in.connections = {test::link("github", "work"), test::link("github", "home", "revoked"),
                           test::link("slack", "me", "Connected")};
       },
       {"On", "Pending", "5", "1"},
       BrandPalette::success,
       true},
  };
  // Tile order is fixed, Broker at index 0 through Accounts at index 3, and each label is checked
  // alongside its value.
  const std::array<const char*, 4> labels{"Broker", "Reachable", "Connectors", "Accounts"};
  for (const auto& c : cases) {
    PostureSectionState::Inputs in;
    // Each case starts from default Inputs and applies only its own change.
    c.change(in);
    const PostureSectionState state = PostureSectionState::make(in);
    for (size_t index = 0; index < labels.size(); ++index) {
      EXPECT_EQ(state.tiles[index].value, c.values[index]) << c.name << " " << labels[index];
      EXPECT_EQ(state.tiles[index].label, labels[index]) << c.name;
    }
    // Only the Broker tile's tint varies with the case. The three tiles after it stay pewterLight
    // in every case.
    EXPECT_EQ(colourName(state.tiles[0].tint), colourName(c.brokerTint)) << c.name;
    for (size_t index = 1; index < labels.size(); ++index) {
      EXPECT_EQ(colourName(state.tiles[index].tint), colourName(BrandPalette::pewterLight)) << c.name;
    }
    EXPECT_EQ(state.turnOffEnabled, c.turnOff) << c.name;
  }
}

// serviceLine is "Service: " + root + " · " + build. The spoken label is "Service root " + root +
// ", " + build, replacing only the first separator; the dot inside the build summary stays in
// both.
TEST(PostureSectionState, TheServiceLineAndItsSpokenLabel) {
  const PostureSectionState state =
      PostureSectionState::make({.serviceRootDisplay = "~/svc", .serviceBuildSummary = "Build abc \u00b7 beta"});
  EXPECT_EQ(state.serviceLine, "Service: ~/svc \u00b7 Build abc \u00b7 beta");
  EXPECT_EQ(state.serviceLineLabel, "Service root ~/svc, Build abc \u00b7 beta");
}

// --- The keychain trust, local vault, backup and audit sections

std::string repeated(const std::string& piece, int times) {
  // Concatenates piece the given number of times. Zero or a negative count returns an empty
  // string.
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Pressable, spinning.
using Button = OperationButtonState;
// An OperationButtonState is {pressable, spinning}. A spinning button is never pressable, which is
// why kSpinning sets the first field false.
constexpr Button kEnabled{true, false};
constexpr Button kDisabled{false, false};
constexpr Button kSpinning{false, true};

// The header's symbol and tint come from trustOK alone; having items doesn't change them. Fix,
// check and repair need a healthy, verified service. Copy is enabled only when there are items. A
// repair in progress spins both fix and repair, and a check in progress spins only check.
TEST(KeychainTrustSectionState, HeaderFromOkAloneAndTheFourButtonsFollowServiceReportAndBusyFlags) {
  using Inputs = KeychainTrustSectionState::Inputs;
  // Only the service flag is set; every other input keeps its default.
  const Inputs initial{.serviceHealthyAndVerified = true};
  const struct {
    const char* name;
    Inputs inputs;
    const char* symbol;
    QColor tint;
    Button fix, check, copy, repair;
  } cases[] = {
      {"initial report, service ready", initial, "lock.trianglebadge.exclamationmark.fill", BrandPalette::amber,
       kEnabled, kEnabled, kDisabled, kEnabled},
      {"items, service stopped",
       {.hasItems = true},
       "lock.trianglebadge.exclamationmark.fill",
       BrandPalette::amber,
       kDisabled,
       kDisabled,
       kEnabled,
       kDisabled},
      {"repair running",
       {.repairInProgress = true, .serviceHealthyAndVerified = true},
       "lock.trianglebadge.exclamationmark.fill",
       BrandPalette::amber,
       kSpinning,
       kEnabled,
       kDisabled,
       kSpinning},
      {"check running",
       {.checking = true, .serviceHealthyAndVerified = true},
       "lock.trianglebadge.exclamationmark.fill",
       BrandPalette::amber,
       kEnabled,
       kSpinning,
       kDisabled,
       kEnabled},
      {"report ok, no items",
       {.trustOK = true, .serviceHealthyAndVerified = true},
       "checkmark.shield.fill",
       BrandPalette::success,
       kEnabled,
       kEnabled,
       kDisabled,
       kEnabled},
  };
  for (const auto& c : cases) {
    const KeychainTrustSectionState state = KeychainTrustSectionState::make(c.inputs);
    EXPECT_EQ(state.symbol, c.symbol) << c.name;
    EXPECT_EQ(colourName(state.tint), colourName(c.tint)) << c.name;
    EXPECT_EQ(state.fix, c.fix) << c.name;
    EXPECT_EQ(state.check, c.check) << c.name;
    EXPECT_EQ(state.copy, c.copy) << c.name;
    EXPECT_EQ(state.repair, c.repair) << c.name;
  }
}

TEST(KeychainTrustSectionState, TextsComeFromTheModelAndTheServiceLineJoinsRootAndBuild) {
  // summary becomes the subtitle, while guidance and message pass through. The service line joins
  // root and build the same way as the posture section.
  const KeychainTrustSectionState state = KeychainTrustSectionState::make({.summary = "1 ORV legacy unlock item found.",
                                                                           .guidance = "Choose Always Allow.",
                                                                           .message = "",
                                                                           .serviceRootDisplay = "~/Library/ORV",
                                                                           .serviceBuildSummary = "dev build-7"});
  EXPECT_EQ(state.subtitle, "1 ORV legacy unlock item found.");
  EXPECT_EQ(state.guidance, "Choose Always Allow.");
  EXPECT_TRUE(state.message.empty());
  EXPECT_EQ(state.serviceLine, "Service: ~/Library/ORV \u00b7 dev build-7");
  // A failed check shows the broker's words as one line nothing reorders.
  EXPECT_EQ(KeychainTrustSectionState::make({.message = "Check \u202Efailed\u2028<html>"}).message, "Check failed");
  // The repair help is a fixed text, checked exactly, including its em dash.
  EXPECT_EQ(KeychainTrustSectionText::repairHelp, "Repair every legacy unlock item \u2014 use only if prompts persist");
}

// The legacy look needs operator protection enabled and the method exactly "mac-keychain". It
// decides the symbol, the tint, the Unlock tile ("Legacy" or "Local") and the help text. The
// Operator tile follows operatorUnlocked alone. The macOS prompt tile reads "None" in pewterLight
// in every case.
TEST(LocalVaultSectionState, TheLegacyLookNeedsProtectionAndTheKeychainMethodAndTheTilesFollowTheSession) {
  const struct {
    bool enabled;
    const char* method;
    bool unlocked;
    bool legacy;
    const char* operatorTile;
    QColor operatorTint;
  } cases[] = {
      {true, "mac-keychain", false, true, "Locked", BrandPalette::amber},
      {true, "mac-keychain", true, true, "Ready", BrandPalette::success},
      // Operator authentication off: the model counts the operator as unlocked.
      {false, "mac-keychain", true, false, "Ready", BrandPalette::success},
      {true, "secure-enclave", false, false, "Locked", BrandPalette::amber},
      {true, "local-file", true, false, "Ready", BrandPalette::success},
      {true, "Mac-Keychain", true, false, "Ready", BrandPalette::success},
  };
  for (const auto& c : cases) {
    const LocalVaultSectionState state = LocalVaultSectionState::make(
        {.operatorStatus = {.enabled = c.enabled, .unlockMethod = c.method, .keychainService = std::nullopt},
         .summary = "Where the secret lies",
         .operatorUnlocked = c.unlocked,
         .stateDir = "/home/u/.local/state/orv"});
    // Method plus on/off names the failing case.
    const std::string context = std::string(c.method) + (c.enabled ? " on" : " off");
    EXPECT_EQ(state.legacyBackend, c.legacy) << context;
    EXPECT_EQ(state.subtitle, "Where the secret lies") << context;
    EXPECT_EQ(state.symbol, c.legacy ? "exclamationmark.shield.fill" : "lock.fill") << context;
    const QColor look = c.legacy ? BrandPalette::amber : BrandPalette::success;
    EXPECT_EQ(colourName(state.tint), colourName(look)) << context;
    EXPECT_EQ(state.tiles[0].value, c.legacy ? "Legacy" : "Local") << context;
    EXPECT_EQ(state.tiles[0].label, "Unlock") << context;
    EXPECT_EQ(colourName(state.tiles[0].tint), colourName(look)) << context;
    EXPECT_EQ(state.tiles[1].value, c.operatorTile) << context;
    EXPECT_EQ(state.tiles[1].label, "Operator") << context;
    EXPECT_EQ(colourName(state.tiles[1].tint), colourName(c.operatorTint)) << context;
    EXPECT_EQ(state.tiles[2].value, "None") << context;
    EXPECT_EQ(state.tiles[2].label, "macOS prompt") << context;
    EXPECT_EQ(colourName(state.tiles[2].tint), colourName(BrandPalette::pewterLight)) << context;
    EXPECT_EQ(state.stateLine, "State: /home/u/.local/state/orv") << context;
    EXPECT_EQ(state.help, std::string(c.legacy ? LocalVaultSectionText::legacyHelp : LocalVaultSectionText::localHelp))
        << context;
  }
  // With default inputs the state line still carries its "State: " prefix, with nothing after it.
  EXPECT_EQ(LocalVaultSectionState::make({}).stateLine, "State: ");
}

// Both buttons need a passphrase of at least 12 characters as counted by characterCount. That
// count takes a letter with its combining accent, and a thumb with its skin-tone modifier, as one
// character each, and counts blanks. Restore also needs a non-empty payload, and even a single
// blank or line break counts. A running operation spins its own button whatever the gate says, so
// a running export still spins after the passphrase is cleared, while restore, gated again, goes
// disabled.
TEST(BackupSectionState, TwelveCharactersAsTypedGateBothButtonsAndAnyPayloadGatesRestore) {
  // A thumb with a skin tone: two code points, one character.
  const std::string thumb = "\U0001F44D\U0001F3FD";
  const struct {
    const char* name;
    std::string passphrase;
    std::string payload;
    bool exporting, restoring;
    Button exportButton, restoreButton;
  } cases[] = {
      {"11 characters", "abcdefghijk", "{}", false, false, kDisabled, kDisabled},
      {"11 characters with an accent", "abcdefghije\u0301", "{}", false, false, kDisabled, kDisabled},
      {"12 characters, no payload", "abcdefghijkl", "", false, false, kEnabled, kDisabled},
      {"12 characters and a payload", "abcdefghijkl", "{}", false, false, kEnabled, kEnabled},
      {"12 emoji", repeated(thumb, 12), "{}", false, false, kEnabled, kEnabled},
      {"11 emoji", repeated(thumb, 11), "{}", false, false, kDisabled, kDisabled},
      {"12 blanks", std::string(12, ' '), "{}", false, false, kEnabled, kEnabled},
      {"a payload of one blank", "abcdefghijkl", " ", false, false, kEnabled, kEnabled},
      {"a payload of one line break", "abcdefghijkl", "\n", false, false, kEnabled, kEnabled},
      {"export running", "abcdefghijkl", "{}", true, false, kSpinning, kEnabled},
      {"restore running", "abcdefghijkl", "{}", false, true, kEnabled, kSpinning},
      {"both running", "abcdefghijkl", "{}", true, true, kSpinning, kSpinning},
      {"export running, passphrase cleared", "", "{}", true, false, kSpinning, kDisabled},
  };
  for (const auto& c : cases) {
    // The inputs carry the passphrase's character count rather than its text.
    const BackupSectionState state = BackupSectionState::make({.passphraseCharacters = characterCount(c.passphrase),
                                                               .payload = c.payload,
                                                               .exporting = c.exporting,
                                                               .restoring = c.restoring});
    EXPECT_EQ(state.exportButton, c.exportButton) << c.name;
    EXPECT_EQ(state.restoreButton, c.restoreButton) << c.name;
    // The payload passes into the state unchanged, blanks and line breaks included.
    EXPECT_EQ(state.payload, c.payload) << c.name;
  }
}

// The subtitle counts every event in the list, with no singular form ("1 hash-chained events").
// The rows are the list's last ten entries, newest position first; fewer than ten shows them all,
// and zero shows none.
TEST(AuditSectionState, TheCountIsOfTheWholeListAndTheLastTenShowTheLastFirst) {
  const auto events = [](int count) {
    std::vector<AuditEvent> list;
    // Builds ids e1..eN with sequence equal to the position, so list order and sequence agree in
    // the table cases.
    for (int i = 1; i <= count; ++i) list.push_back(AuditEvent{.id = "e" + std::to_string(i), .sequence = i});
    return list;
  };
  const struct {
    int count;
    const char* subtitle;
    std::vector<std::string> rows;
  } cases[] = {
      {0, "0 hash-chained events", {}},
      {1, "1 hash-chained events", {"e1"}},
      {3, "3 hash-chained events", {"e3", "e2", "e1"}},
      {25, "25 hash-chained events", {"e25", "e24", "e23", "e22", "e21", "e20", "e19", "e18", "e17", "e16"}},
  };
  for (const auto& c : cases) {
    const AuditSectionState state = AuditSectionState::make({.events = events(c.count)});
    EXPECT_EQ(state.subtitle, c.subtitle);
    std::vector<std::string> shown;
    for (const AuditEvent& event : state.rows) shown.push_back(event.id);
    EXPECT_EQ(shown, c.rows) << c.count;
  }
  // The broker's order, not the sequence: a list given newest first shows its oldest first.
  std::vector<AuditEvent> newestFirst = events(3);
  // Reversing makes list order disagree with sequence. The first row shown is then "e1", the
  // list's last element, proving the rows follow list position and not sequence.
  std::reverse(newestFirst.begin(), newestFirst.end());
  EXPECT_EQ(AuditSectionState::make({.events = newestFirst}).rows.front().id, "e1");
}

}  // namespace
}  // namespace orv
