// The cleanup records' JSON forms and equality, and the two step enumerations.

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupFileMetadata.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecordFile.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupStep.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupTrigger.h"
#include "core/uiqa/records/MacUiQaPermitLedgerMetadata.h"

#include "tests/core/uiqa/UiQaCleanupSamples.h"
#include "tests/core/uiqa/UiQaFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace orv::uiqa {
namespace {

using namespace test;

// The ticket and the record come only from the contract or from their JSON form.
static_assert(!std::is_default_constructible_v<MacUiQaTerminalCleanupLaunchTicket>);
// Being non-aggregates as well, neither type can be brace-initialised member by member. A test can
// only obtain one from a sample helper or from decodeRecord.
static_assert(!std::is_aggregate_v<MacUiQaTerminalCleanupLaunchTicket>);
static_assert(!std::is_default_constructible_v<MacUiQaTerminalCleanupRecord>);
static_assert(!std::is_aggregate_v<MacUiQaTerminalCleanupRecord>);

// The primary template is declared but never defined. A typed test over a record type with no
// specialization below therefore fails to compile instead of running against an empty key list.
template <typename Record>
struct CleanupShape;

template <>
struct CleanupShape<MacUiQaTerminalCleanupLaunchTicket> {
  // Each specialization pairs a fixture sample with the exact member names its JSON form must
  // carry.
  static MacUiQaTerminalCleanupLaunchTicket sample() { return sampleLaunchTicket(); }
  static std::vector<std::string> keys() {
    // The order here is significant: the typed test compares it element by element with the
    // encoder's output. Reordering members in either place fails the test.
    return {"schema",
            "launchTicketId",
            "authorizationBindingSha256",
            "expectedRecordId",
            "permitId",
            "testCase",
            "runSessionId",
            "runGeneration",
            "launchOrdinal",
            "launchReservationId",
            "testingUid",
            "testingGid",
            "aquaSessionId",
            "createdAt",
            "peerExitMonitorActive",
            "spawnedSuspended",
            "noPendingLaunchServicesRequest",
            "fixedDaemonOwnedSpawn",
            "daemonOwned",
            "noLaunchOrUiAuthority"};
  }
};

template <>
struct CleanupShape<MacUiQaTerminalCleanupRecord> {
  static MacUiQaTerminalCleanupRecord sample() { return sampleCleanupRecord(); }
  static std::vector<std::string> keys() {
    // The record carries launchTicketId and also the whole launchTicket as a nested object, so the
    // NestedRecordsReadAsAWhole pointers can reach into /document/launchTicket.
    return {"schema",
            "recordId",
            "state",
            "authorizationBindingSha256",
            "permitId",
            "campaignId",
            "testCase",
            "candidateId",
            "sourceSha",
            "sourceTreeObject",
            "approvalId",
            "approvalPayloadSha256",
            "bundlePath",
            "bundleIdentifier",
            "executableSha256",
            "runSessionId",
            "runGeneration",
            "capabilityChannelBindingSha256",
            "launchReservationId",
            "launchTicketId",
            "launchTicket",
            "launchOrdinal",
            "runtimeIdentity",
            "runtimeIdentityBindingSha256",
            "createdAt",
            "permitIssuedAt",
            "permitExpiresAt",
            "outerDeadlineAt",
            "signalScope",
            "allowedSignals",
            "triggers",
            "noLaunchOrUiAuthority"};
  }
};

template <>
struct CleanupShape<MacUiQaTerminalCleanupFileMetadata> {
  static MacUiQaTerminalCleanupFileMetadata sample() { return sampleCleanupFileMetadata(); }
  static std::vector<std::string> keys() {
    // The member is named isRegularFile, not isDirectory; NestedRecordsReadAsAWhole relies on this
    // name to tell this metadata apart from the ledger's.
    return {"uid",
            "permissions",
            "isRegularFile",
            "isSymbolicLink",
            "hasExtendedAcl",
            "hasSpecialModeBits",
            "hasMultipleHardLinks",
            "hasExtendedAttributes",
            "hasUnexpectedFileFlags",
            "ancestorsSafe"};
  }
};

template <>
struct CleanupShape<MacUiQaTerminalCleanupRecordFile> {
  static MacUiQaTerminalCleanupRecordFile sample() { return sampleRecordFile(); }
  // The file wraps the record under "document" beside its path and metadata, so the pointers used
  // later start with /path, /metadata or /document.
  static std::vector<std::string> keys() { return {"path", "metadata", "document"}; }
};

template <>
struct CleanupShape<MacUiQaTerminalCleanupTrigger> {
  static MacUiQaTerminalCleanupTrigger sample() { return sampleTrigger(); }
  static std::vector<std::string> keys() {
    // The trigger's kind is written as plain text, which is why an unrecognised kind still decodes
    // below.
    return {"kind", "observedAt", "peerConnected", "stopLatched", "caseStopRequested"};
  }
};

template <typename Record>
class MacUiQaTerminalCleanupRecordForm : public ::testing::Test {};

using CleanupRecords = ::testing::Types<MacUiQaTerminalCleanupLaunchTicket, MacUiQaTerminalCleanupRecord,
                                        MacUiQaTerminalCleanupFileMetadata, MacUiQaTerminalCleanupRecordFile,
                                        MacUiQaTerminalCleanupTrigger>;
// Each TYPED_TEST in this suite runs once for every type in CleanupRecords, five times in all.
TYPED_TEST_SUITE(MacUiQaTerminalCleanupRecordForm, CleanupRecords);

TYPED_TEST(MacUiQaTerminalCleanupRecordForm, WritesItsFieldsInOrderAndReadsThemBack) {
  using Record = TypeParam;
  const Record sample = CleanupShape<Record>::sample();
  // ordered_json keeps members in insertion order, so items() yields them in the order
  // encodeRecord wrote them. A plain nlohmann::json would sort the keys and hide the encoder's
  // order.
  const nlohmann::ordered_json written = encodeRecord(sample);
  std::vector<std::string> keys;
  for (const auto& member : written.items()) keys.push_back(member.key());
  EXPECT_EQ(keys, CleanupShape<Record>::keys());
  // The key list checks only names and order; reading back and rejection of missing members are
  // left to the fixture helpers.
  expectRoundTrip(sample);
  expectEveryMemberRequired<Record>(encodedJSON(sample));
}

// The sample file as JSON, with `value` at `pointer` (null: removed).
JSON recordFileWith(const char* pointer, const char* value) {
  // Starts from the sample file's full encoded form, so each case differs from valid input in
  // exactly one place.
  JSON object = encodedJSON(sampleRecordFile());
  const JSON::json_pointer at(pointer);
  // Removal goes through the parent object, so "/document/triggers" erases key "triggers" from the
  // object at "/document".
  if (value == nullptr) {
    object[at.parent_pointer()].erase(at.back());
  } else {
    // The value is parsed as JSON text: "\"true\"" sets a string and "true" sets a boolean, which
    // is how the type-mismatch cases are built.
    object[at] = parseJSON(value);
  }
  return object;
}

// Only JSONDecodingError counts as a refusal; any other exception escapes and fails the test
// outright.
bool recordFileDecodes(const char* pointer, const char* value) {
  try {
    decodeRecord<MacUiQaTerminalCleanupRecordFile>(recordFileWith(pointer, value));
    return true;
  } catch (const JSONDecodingError&) {
    return false;
  }
}

// Each case changes one member somewhere inside the record file and expects the outer decode to
// succeed or fail as a whole.
TEST(MacUiQaTerminalCleanupRecords, NestedRecordsReadAsAWhole) {
  const struct {
    const char* pointer;
    const char* value;  // null: the member is removed
    bool decodes;
  } cases[] = {
      // A missing member fails the whole read, at any depth.
      {"/metadata/isRegularFile", nullptr, false},
      {"/document/launchTicket/daemonOwned", nullptr, false},
      {"/document/launchTicket/createdAt", nullptr, false},
      {"/document/runtimeIdentity/processStartTimeMicros", nullptr, false},
      {"/document/runtimeIdentity/codeIdentityVerified", nullptr, false},
      {"/document/triggers", nullptr, false},
      // Members of another JSON type fail too.
      {"/document/launchTicket", "\"3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5b\"", false},
      {"/document/launchTicket/launchOrdinal", "1.5", false},
      {"/document/launchTicket/daemonOwned", "1", false},
      {"/document/runtimeIdentity/processId", "4294967296", false},
      {"/document/runtimeIdentity/processStartTimeMicros", "1772366400123456", false},
      {"/document/createdAt", "1772366419", false},
      {"/document/createdAt", "\"2026-03-01T12:00:19Z\"", false},
      {"/document/allowedSignals", "\"TERM\"", false},
      {"/document/allowedSignals", "[\"TERM\",15]", false},
      {"/document/noLaunchOrUiAuthority", "\"true\"", false},
      {"/metadata/permissions", "\"384\"", false},
      {"/metadata", "null", false},
      // Values are the checks' to judge, not the reader's.
      {"/document/state", "\"finalized\"", true},
      {"/document/schema", "\"orv-macos-ui-qa-terminal-cleanup-launch-ticket/v1\"", true},
      {"/document/allowedSignals", "[\"KILL\",\"TERM\"]", true},
      {"/document/allowedSignals", "[]", true},
      {"/document/triggers", "[\"reboot\"]", true},
      {"/document/launchTicket/noLaunchOrUiAuthority", "false", true},
      {"/document/launchTicket/launchOrdinal", "-9223372036854775808", true},
      {"/document/runtimeIdentity/processId", "-1", true},
      {"/metadata/permissions", "511", true},
      {"/path", "\"/tmp/terminal-cleanup.json\"", true},
  };
  // The failure message names the pointer and the value, so a failing row can be found without a
  // debugger.
  for (const auto& c : cases) {
    EXPECT_EQ(recordFileDecodes(c.pointer, c.value), c.decodes)
        << c.pointer << " = " << (c.value == nullptr ? "(removed)" : c.value);
  }

  // The metadata refuses the ledger's field name in place of its own.
  JSON ledgerNamed = encodedJSON(sampleCleanupFileMetadata());
  // The value is copied before the original member is erased; erasing first would copy a freshly
  // created null instead.
  ledgerNamed["isDirectory"] = ledgerNamed["isRegularFile"];
  ledgerNamed.erase("isRegularFile");
  EXPECT_THROW(decodeRecord<MacUiQaTerminalCleanupFileMetadata>(ledgerNamed), JSONDecodingError);
  // The same JSON is accepted by the ledger's metadata reader, so the two metadata types differ by
  // this member name.
  EXPECT_NO_THROW(decodeRecord<MacUiQaPermitLedgerMetadata>(ledgerNamed));
  // Embedding the renamed metadata inside a record file fails the outer decode, showing the nested
  // refusal propagates.
  EXPECT_FALSE(recordFileDecodes("/metadata", ledgerNamed.dump().c_str()));

  // An unknown kind is kept as given, consistent with the rule above that values are the checks'
  // to judge.
  const MacUiQaTerminalCleanupTrigger unknownKind =
      decodeRecord<MacUiQaTerminalCleanupTrigger>(replacing(encodedJSON(sampleTrigger()), "kind", "reboot"));
  EXPECT_EQ(unknownKind.kind, "reboot");
}

// Unknown members at the top level and in every nested record must not change what is read.
TEST(MacUiQaTerminalCleanupRecords, ExtraMembersAreDroppedAtEveryDepth) {
  const JSON written = encodedJSON(sampleRecordFile());
  JSON withExtras = written;
  for (const char* pointer : {"/extra", "/metadata/isDirectory", "/document/extra", "/document/launchTicket/extra",
                              "/document/runtimeIdentity/extra"}) {
    // Each pointer is applied with operator[], so the extra member is created where it does not
    // exist yet.
    withExtras[JSON::json_pointer(pointer)] = "dropped";
  }
  const auto decoded = decodeRecord<MacUiQaTerminalCleanupRecordFile>(withExtras);
  // The decoded file matches the sample, and re-encoding reproduces the original JSON without the
  // extras.
  EXPECT_TRUE(decoded == sampleRecordFile());
  EXPECT_EQ(encodedJSON(decoded), written);

  JSON ticket = encodedJSON(sampleLaunchTicket());
  ticket["launchTicketScope"] = "extra";
  // The launch ticket is also checked on its own, outside any record file.
  EXPECT_EQ(encodedJSON(decodeRecord<MacUiQaTerminalCleanupLaunchTicket>(ticket)), encodedJSON(sampleLaunchTicket()));
}

TEST(MacUiQaTerminalCleanupRecords, EveryFieldCounts) {
  using std::chrono::microseconds;
  const MacUiQaTerminalCleanupRecord record = sampleCleanupRecord();
  // The change arrives as a function pointer, which captureless lambdas convert to. The helper
  // also checks that == gives the same answer in both directions before reporting whether the
  // change was noticed.
  const auto differs = [&record](void (*change)(MacUiQaTerminalCleanupRecord&)) {
    MacUiQaTerminalCleanupRecord changed = record;
    change(changed);
    EXPECT_EQ(changed == record, record == changed);
    return !(changed == record);
  };
  // A one-microsecond shift must be noticed, so timestamps compare at least at microsecond
  // resolution.
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.createdAt += microseconds(1); }));
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.outerDeadlineAt -= microseconds(1); }));
  EXPECT_TRUE(
      differs([](MacUiQaTerminalCleanupRecord& r) { r.launchTicket.createdAt += std::chrono::milliseconds(1); }));
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.allowedSignals = {"KILL", "TERM"}; }));
  // Swapping entries shows trigger order counts; this line needs the sample to hold at least five
  // triggers.
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { std::swap(r.triggers[1], r.triggers[4]); }));
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.triggers.pop_back(); }));
  // Changes inside the nested runtimeIdentity and launchTicket count just as top-level ones do.
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.runtimeIdentity.auditTokenPidVersion += 1; }));
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.launchTicket.daemonOwned = false; }));
  EXPECT_TRUE(differs([](MacUiQaTerminalCleanupRecord& r) { r.noLaunchOrUiAuthority = false; }));
  // Texts compare as Unicode text.
  EXPECT_FALSE(differs([](MacUiQaTerminalCleanupRecord& r) { r.signalScope = "exact-runtime-only"; }));

  // The record file's equality covers its metadata, down to the ancestorsSafe flag.
  MacUiQaTerminalCleanupRecordFile unsafe = sampleRecordFile();
  unsafe.metadata.ancestorsSafe = false;
  EXPECT_FALSE(unsafe == sampleRecordFile());

  // Triggers compare their observation time to the microsecond as well.
  MacUiQaTerminalCleanupTrigger later = sampleTrigger();
  later.observedAt += microseconds(1);
  EXPECT_FALSE(later == sampleTrigger());

  // A decomposed path is the same path.
  MacUiQaTerminalCleanupRecord precomposed = record;
  // Both copies start from the same record, so only the bundle path differs between them.
  MacUiQaTerminalCleanupRecord decomposed = record;
  precomposed.bundlePath = "/Users/Ren\u00e9e/Orvane Dev.app";
  decomposed.bundlePath = "/Users/Rene\u0301e/Orvane Dev.app";
  // Equality follows canonical Unicode equivalence, so the precomposed and decomposed spellings of
  // the same name are one path.
  EXPECT_TRUE(precomposed == decomposed);
}

TEST(MacUiQaTerminalCleanupRecords, CreationResults) {
  // A creation result pairs an optional record with a list of reason codes; equality compares both
  // parts.
  const MacUiQaTerminalCleanupCreation made{sampleCleanupRecord(), {}};
  const MacUiQaTerminalCleanupCreation empty{std::nullopt, {}};
  const MacUiQaTerminalCleanupCreation refused{std::nullopt, {"runtime_pid_invalid", "runtime_cdhash_invalid"}};
  EXPECT_FALSE(made == empty);
  EXPECT_TRUE(made == (MacUiQaTerminalCleanupCreation{sampleCleanupRecord(), {}}));
  EXPECT_TRUE(refused == (MacUiQaTerminalCleanupCreation{std::nullopt, refused.reasons}));
  // The same two reasons in a different order make a different result, so reason order counts.
  EXPECT_FALSE(refused ==
               (MacUiQaTerminalCleanupCreation{std::nullopt, {"runtime_cdhash_invalid", "runtime_pid_invalid"}}));

  const MacUiQaTerminalCleanupTicketCreation ticket{sampleLaunchTicket(), {}};
  const MacUiQaTerminalCleanupTicketCreation noTicket{std::nullopt, {}};
  EXPECT_FALSE(ticket == noTicket);
  // A default-constructed ticket creation equals one with no ticket and no reasons.
  EXPECT_TRUE(noTicket == (MacUiQaTerminalCleanupTicketCreation{}));
  MacUiQaTerminalCleanupTicketCreation otherTicket = ticket;
  // Changing the copy through its optional leaves the original ticket untouched, so the two must
  // now differ.
  otherTicket.ticket->launchOrdinal = 2;
  EXPECT_FALSE(ticket == otherTicket);
  EXPECT_TRUE((MacUiQaTerminalCleanupTicketCreation{std::nullopt, {"terminal_cleanup_aqua_session_invalid"}}) ==
              (MacUiQaTerminalCleanupTicketCreation{std::nullopt, {"terminal_cleanup_aqua_session_invalid"}}));
}

// Every text is tried against both enumerations, which shows that no text belongs to more than one
// of them.
TEST(MacUiQaTerminalCleanupRecords, StepTextsConvertCaseForCase) {
  using Step = MacUiQaTerminalCleanupStep;
  using LaunchStep = MacUiQaTerminalCleanupLaunchStep;
  // An empty optional in a column means the text must be refused by that enumeration.
  const struct {
    const char* text;
    std::optional<Step::Value> step;
    std::optional<LaunchStep::Value> launchStep;
  } cases[] = {
      {"signalTerm", Step::signalTerm, std::nullopt},
      {"signalKill", Step::signalKill, std::nullopt},
      {"complete", Step::complete, std::nullopt},
      {"deny", Step::deny, std::nullopt},
      {"resumeExactRuntime", std::nullopt, LaunchStep::resumeExactRuntime},
      {"discardSuspendedRuntime", std::nullopt, LaunchStep::discardSuspendedRuntime},
      // Texts compare as Unicode text: KELVIN SIGN is canonically the letter K.
      {"signal\u212Aill", Step::signalKill, std::nullopt},
      {"SignalTerm", std::nullopt, std::nullopt},
      {"signalterm", std::nullopt, std::nullopt},
      {"DENY", std::nullopt, std::nullopt},
      {"deny ", std::nullopt, std::nullopt},
      {" complete", std::nullopt, std::nullopt},
      {"ResumeExactRuntime", std::nullopt, std::nullopt},
      {"discardsuspendedruntime", std::nullopt, std::nullopt},
      {"TERM", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Presence is compared first so a wrong refusal or acceptance is reported on its own, and
    // values are compared only when both sides have one.
    const std::optional<Step> step = Step::fromRawValue(c.text);
    EXPECT_EQ(step.has_value(), c.step.has_value());
    if (step && c.step) {
      EXPECT_EQ(*step, *c.step);
    }
    const std::optional<LaunchStep> launchStep = LaunchStep::fromRawValue(c.text);
    const bool launchStepExpected = c.launchStep.has_value();
    EXPECT_EQ(launchStep.has_value(), launchStepExpected);
    if (launchStep && launchStepExpected) {
      EXPECT_EQ(*launchStep, *c.launchStep);
    }

    // In JSON a step is exactly one of these strings.
    if (c.step) {
      // decode accepts exactly the texts fromRawValue accepts and throws JSONDecodingError for the
      // rest, including case and whitespace variants.
      EXPECT_EQ(Step::decode(JSON(c.text)), *c.step);
    } else {
      EXPECT_THROW(Step::decode(JSON(c.text)), JSONDecodingError);
    }
    if (launchStepExpected) {
      EXPECT_EQ(LaunchStep::decode(JSON(c.text)), *c.launchStep);
    } else {
      EXPECT_THROW(LaunchStep::decode(JSON(c.text)), JSONDecodingError);
    }
  }
  // Non-string JSON is refused, even an array whose single element is a valid step.
  for (const JSON& notText : {JSON(0), JSON(true), JSON(nullptr), JSON::array({"deny"}), JSON::object()}) {
    EXPECT_THROW(Step::decode(notText), JSONDecodingError) << notText.dump();
    EXPECT_THROW(LaunchStep::decode(notText), JSONDecodingError) << notText.dump();
  }

  // Encoding writes the raw text, the same string the table uses to read the step.
  EXPECT_EQ(LaunchStep(LaunchStep::discardSuspendedRuntime).encode(), JSON("discardSuspendedRuntime"));
  EXPECT_EQ(Step(Step::signalTerm).encode(), JSON("signalTerm"));
  // Every case survives a trip through its raw text and back.
  for (Step step : Step::allCases()) EXPECT_EQ(Step::fromRawValue(step.rawValue()), step);
  for (LaunchStep step : LaunchStep::allCases()) EXPECT_EQ(LaunchStep::fromRawValue(step.rawValue()), step);
  // The sets need std::hash specializations for both types. Their sizes prove exactly four
  // distinct steps and two distinct launch steps, matching the valid rows of the table.
  const std::unordered_set<Step> steps(Step::allCases().begin(), Step::allCases().end());
  const std::unordered_set<LaunchStep> launchSteps(LaunchStep::allCases().begin(), LaunchStep::allCases().end());
  EXPECT_EQ(steps.size(), 4u);
  EXPECT_EQ(launchSteps.size(), 2u);
  EXPECT_TRUE(steps.contains(Step::deny));
}

}  // namespace
}  // namespace orv::uiqa
