// The run records' shared form: field names and order, round trips, required members, member types and
// field-by-field equality, checked for each record through its own field table.

#include "core/uiqa/records/MacUiQaActionBudget.h"
#include "core/uiqa/records/MacUiQaAuthorizerFacts.h"
#include "core/uiqa/records/MacUiQaCase.h"
#include "core/uiqa/records/MacUiQaEnrollment.h"
#include "core/uiqa/records/MacUiQaHostFacts.h"
#include "core/uiqa/records/MacUiQaLease.h"
#include "core/uiqa/records/MacUiQaObserverHeartbeat.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaStopState.h"

#include "tests/core/uiqa/UiQaFixtures.h"
#include "tests/core/uiqa/UiQaRunRecordSamples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace orv::uiqa {
namespace {

// Each record's sample and its members in field order, as the record formats list them.
template <typename Record>
struct RecordShape;

// The action budget is the only record here whose sample is not a fixed fixture. It is taken from
// the relaunch case's expected budget, so the field-order and field-type tests follow whatever
// counts that case sets.
template <>
struct RecordShape<MacUiQaActionBudget> {
  static MacUiQaActionBudget sample() { return MacUiQaCase(MacUiQaCase::relaunch).expectedActionBudget(); }
  // EXPECT_EQ compares these vectors element by element. The encoder must therefore write exactly
  // these twelve counter names in exactly this order; a correct set of names in another order
  // still fails.
  static std::vector<std::string> keys() {
    return {"construct",    "launch",      "terminate", "close",     "reopen",         "relaunch",
            "primaryClick", "cancelClick", "returnKey", "escapeKey", "dashboardClaim", "serviceActivation"};
  }
};

template <>
struct RecordShape<MacUiQaHostFacts> {
  // The host facts sample is a shared fixture. Its nine keys mix the identity names, the numeric
  // uid and gid pairs and the graphical session id.
  static MacUiQaHostFacts sample() { return test::sampleHostFacts(); }
  static std::vector<std::string> keys() {
    return {"hostId",       "hardwareIdentitySha256", "effectiveUser", "consoleUser",
            "effectiveUid", "effectiveGid",           "consoleUid",    "consoleGid",
            "aquaSessionId"};
  }
};

template <>
struct RecordShape<MacUiQaAuthorizerFacts> {
  // Every authorizer fact after path, sha256 and permissions is a bool. This makes the bool
  // overloads of changeOne, makeOutOfContract and mistyped carry most of this record's typed
  // tests.
  static MacUiQaAuthorizerFacts sample() { return test::sampleAuthorizerFacts(); }
  static std::vector<std::string> keys() {
    return {"path",
            "sha256",
            "isRootOwned",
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
struct RecordShape<MacUiQaEnrollment> {
  // The enrollment's 31 keys must all appear in the encoded sample, in this order, for the first
  // typed test to pass.
  static MacUiQaEnrollment sample() { return test::sampleEnrollment(); }
  static std::vector<std::string> keys() {
    return {"schema",
            "enrollmentId",
            "role",
            "hostId",
            "hardwareIdentitySha256",
            "effectiveUser",
            "consoleUser",
            "effectiveUid",
            "effectiveGid",
            "authorizerPath",
            "authorizerSha256",
            "repositoryRoot",
            "preparedRoot",
            "sealedCandidateRoot",
            "artifactRoot",
            "temporaryStateRoot",
            "forbiddenProductionBundlePath",
            "forbiddenProductionStatePath",
            "issuedAt",
            "expiresAt",
            "launchDaemonPath",
            "launchDaemonSha256",
            "approvalPublicKeyPath",
            "approvalPublicKeySha256",
            "approvalSigningKeyId",
            "developerRootPath",
            "developerDirPath",
            "xcodebuildPath",
            "xcodebuildSha256",
            "toolchainTreeSha256",
            "executionProfileId"};
  }
};

template <>
struct RecordShape<MacUiQaObserverHeartbeat> {
  // The heartbeat binds an observer session to a host, campaign, lease and case. Its
  // leaseGeneration and stopEpoch keys are shared with the lease, stop state and permit tables.
  static MacUiQaObserverHeartbeat sample() { return test::sampleHeartbeat(); }
  static std::vector<std::string> keys() {
    return {"schema",      "observerKind",    "observerSessionId", "hostId",          "hardwareIdentitySha256",
            "campaignId",  "leaseId",         "testCase",          "leaseGeneration", "stopEpoch",
            "heartbeatAt", "safeMetadataOnly"};
  }
};

template <>
struct RecordShape<MacUiQaStopState> {
  // The stop state is the smallest record, with five keys, so a failure in any typed test here
  // points to one of few members.
  static MacUiQaStopState sample() { return test::sampleStopState(); }
  static std::vector<std::string> keys() { return {"schema", "hostId", "stopEpoch", "latched", "updatedAt"}; }
};

template <>
struct RecordShape<MacUiQaLease> {
  static MacUiQaLease sample() { return test::sampleLease(); }
  // The 44 lease keys here must agree with the lease size checked in
  // LeaseIsFlatAndPermitNestsOnlyItsBudget, which counts the encoded members directly.
  static std::vector<std::string> keys() {
    return {"schema",
            "leaseId",
            "enrollmentId",
            "hostId",
            "hardwareIdentitySha256",
            "campaignId",
            "sourceSha",
            "candidateId",
            "testCase",
            "bundlePath",
            "bundleIdentifier",
            "preparationReceiptSha256",
            "executableSha256",
            "infoPlistSha256",
            "harnessMode",
            "launchGraphManifestPath",
            "launchGraphManifestSha256",
            "xctestrunPath",
            "xctestrunSha256",
            "xctestrunSemanticSha256",
            "appBundleTreeSha256",
            "runnerBundleTreeSha256",
            "runnerExecutableSha256",
            "testBundleTreeSha256",
            "testExecutableSha256",
            "leaseGeneration",
            "observerSessionId",
            "stopEpoch",
            "issuedAt",
            "expiresAt",
            "sourceTreeObject",
            "approvalId",
            "approvalPayloadSha256",
            "testProductsPath",
            "testProductsTreeSha256",
            "machOLaunchGraphSha256",
            "testExecutableCdHash",
            "developerDirPath",
            "xcodebuildPath",
            "xcodebuildSha256",
            "toolchainTreeSha256",
            "executionProfileId",
            "runSessionId",
            "runGeneration"};
  }
};

template <>
struct RecordShape<MacUiQaRunPermit> {
  static MacUiQaRunPermit sample() { return test::samplePermit(); }
  // The permit repeats most lease keys and adds permitId, observerHeartbeatAt, actionBudget,
  // attachmentPolicy, secureSurfacePossible, nonceSha256 and capabilityChannelBindingSha256, for
  // 51 keys in all. actionBudget is the one nested object.
  static std::vector<std::string> keys() {
    return {"schema",
            "permitId",
            "leaseId",
            "enrollmentId",
            "hostId",
            "hardwareIdentitySha256",
            "campaignId",
            "sourceSha",
            "candidateId",
            "testCase",
            "bundlePath",
            "bundleIdentifier",
            "preparationReceiptSha256",
            "executableSha256",
            "infoPlistSha256",
            "harnessMode",
            "launchGraphManifestPath",
            "launchGraphManifestSha256",
            "xctestrunPath",
            "xctestrunSha256",
            "xctestrunSemanticSha256",
            "appBundleTreeSha256",
            "runnerBundleTreeSha256",
            "runnerExecutableSha256",
            "testBundleTreeSha256",
            "testExecutableSha256",
            "leaseGeneration",
            "observerSessionId",
            "observerHeartbeatAt",
            "stopEpoch",
            "issuedAt",
            "expiresAt",
            "actionBudget",
            "attachmentPolicy",
            "secureSurfacePossible",
            "nonceSha256",
            "sourceTreeObject",
            "approvalId",
            "approvalPayloadSha256",
            "testProductsPath",
            "testProductsTreeSha256",
            "machOLaunchGraphSha256",
            "testExecutableCdHash",
            "developerDirPath",
            "xcodebuildPath",
            "xcodebuildSha256",
            "toolchainTreeSha256",
            "executionProfileId",
            "runSessionId",
            "runGeneration",
            "capabilityChannelBindingSha256"};
  }
};

// Record::fields() is a tuple of rows, each carrying a key and a pointer to member. std::apply
// unpacks the tuple and the comma fold calls visit on each row left to right, so visits happen in
// table order with the row's own static type.
template <typename Record, typename Visit>
void forEachField(Visit&& visit) {
  std::apply([&](const auto&... row) { (visit(row), ...); }, Record::fields());
}

// Another value of the same kind, as close to the first as the kind allows.
void changeOne(std::string& value) { value += "x"; }
// Adding one gives the nearest different integer, so only the integer's value separates the
// changed record from the sample.
void changeOne(int64_t& value) { value += 1; }
// A bool has only one other value, so the changed value is simply the negation.
void changeOne(bool& value) { value = !value; }
// One microsecond is the smallest step added here. Equality must still notice a difference that
// small.
void changeOne(Instant& value) { value += std::chrono::microseconds(1); }
// Only serviceActivation is touched. The permit's actionBudget field is then unequal only if the
// permit compares its nested budget at all. The per-counter comparison is checked in
// PermitNeedsItsWholeBudgetAndComparesItCounterByCounter.
void changeOne(MacUiQaActionBudget& value) { value.serviceActivation += 1; }

// A value no accepted record holds, which reading and writing must carry all the same.
void makeOutOfContract(std::string& value) { value.clear(); }
// The lowest int64 value tests that reading and writing keep the extreme of the range without
// clamping or overflowing.
void makeOutOfContract(int64_t& value) { value = std::numeric_limits<int64_t>::min(); }
void makeOutOfContract(bool& value) { value = !value; }
// This is the first day of year 1, far outside any issue or expiry window, yet the round trip must
// keep it exactly.
void makeOutOfContract(Instant& value) { value = Instant(std::chrono::sys_days(std::chrono::year{1} / 1 / 1)); }
// A negative launch count is outside any budget a case sets, but the nested budget must still
// round-trip it.
void makeOutOfContract(MacUiQaActionBudget& value) { value.launch = -1; }

// JSON values of another type than the field's, or that do not fit it.
std::vector<JSON> mistyped(const std::string&) { return {JSON(7), JSON(true), JSON::array(), JSON::object()}; }
// parseJSON is used for the out-of-range values so they arrive in whatever form the parser gives
// them. These are 2^63, one past the int64 maximum; -2^63-1, one below the minimum; and 1e19 in
// exponent form. The text "1", the fraction 1.5 and true check that no coercion is applied.
std::vector<JSON> mistyped(const int64_t&) {
  return {
      JSON("1"),         JSON(1.5),    JSON(true), parseJSON("9223372036854775808"), parseJSON("-9223372036854775809"),
      parseJSON("1e19"), JSON::array()};
}
// The numbers 0 and 1 and the text "true" must not be taken as bools. Only JSON true and false fit
// a bool field.
std::vector<JSON> mistyped(const bool&) { return {JSON(0), JSON(1), JSON("true"), JSON::object()}; }
// A bare number, a bool, a date with no time part and an object must all be refused for a
// timestamp field.
std::vector<JSON> mistyped(const Instant&) { return {JSON(0), JSON(true), JSON("2026-03-01"), JSON::object()}; }
// The budget is a nested object, so the refusals cover a wrong outer type, the text "{}" that only
// looks like an object, an empty object, a complete object missing one counter, and a complete
// object whose launch counter is the text "2".
std::vector<JSON> mistyped(const MacUiQaActionBudget& budget) {
  const JSON complete = test::encodedJSON(budget);
  return {JSON::array(),
          JSON(1),
          JSON("{}"),
          JSON::object(),
          test::without(complete, "serviceActivation"),
          test::replacing(complete, "launch", "2")};
}

// The fixture is empty. TYPED_TEST_SUITE instantiates every TYPED_TEST below once per record in
// RunRecords, eight times in all.
template <typename Record>
class MacUiQaRunRecords : public ::testing::Test {};

using RunRecords = ::testing::Types<MacUiQaActionBudget, MacUiQaHostFacts, MacUiQaAuthorizerFacts, MacUiQaEnrollment,
                                    MacUiQaObserverHeartbeat, MacUiQaStopState, MacUiQaLease, MacUiQaRunPermit>;
TYPED_TEST_SUITE(MacUiQaRunRecords, RunRecords);

TYPED_TEST(MacUiQaRunRecords, WritesEveryFieldUnderItsNameInFieldOrder) {
  // ordered_json keeps members in insertion order, so items() yields the keys in the order the
  // encoder wrote them.
  const nlohmann::ordered_json encoded = encodeRecord(RecordShape<TypeParam>::sample());
  std::vector<std::string> keys;
  for (const auto& member : encoded.items()) keys.push_back(member.key());
  EXPECT_EQ(keys, RecordShape<TypeParam>::keys());

  // Each row of the table names a field of its own: a row wired to a neighbour's member would still
  // round-trip and compare equal, while its own member went unread and uncompared.
  const TypeParam record = RecordShape<TypeParam>::sample();
  // Each row's member address goes into a set. If two rows pointed at one member, the set would
  // hold fewer addresses than there are keys. For example, the budget needs twelve distinct
  // addresses for its twelve keys.
  std::set<const void*> members;
  forEachField<TypeParam>([&](const auto& row) { members.insert(&(record.*(row.member))); });
  // keys.size() already equals the expected key count after the check above, so this also ties the
  // number of table rows to the written key count.
  EXPECT_EQ(members.size(), keys.size());
}

TYPED_TEST(MacUiQaRunRecords, RoundTripsAndDropsUnknownMembers) {
  const TypeParam sample = RecordShape<TypeParam>::sample();
  test::expectRoundTrip(sample);
  // replacing adds a "comment" member that no record has. Decoding must ignore it, so the decoded
  // value equals the sample.
  const JSON extended = test::replacing(test::encodedJSON(sample), "comment", "not a field");
  const TypeParam decoded = decodeRecord<TypeParam>(extended);
  EXPECT_TRUE(decoded == sample);
  // The unknown member is dropped on reading, not carried along, so writing the decoded record
  // again must not bring it back.
  EXPECT_FALSE(encodeRecord(decoded).contains("comment"));
}

TYPED_TEST(MacUiQaRunRecords, ReadsAndWritesValuesOutsideTheContract) {
  // Each field is set out of contract on its own, with all others left at the sample, so a failing
  // round trip is traced to one key.
  forEachField<TypeParam>([](const auto& row) {
    SCOPED_TRACE(row.key);
    TypeParam record = RecordShape<TypeParam>::sample();
    makeOutOfContract(record.*(row.member));
    test::expectRoundTrip(record);
  });
}

TYPED_TEST(MacUiQaRunRecords, EveryMemberIsRequired) {
  // The encoded sample is passed whole. The helper is expected to remove members one at a time and
  // require a decoding failure each time.
  test::expectEveryMemberRequired<TypeParam>(test::encodedJSON(RecordShape<TypeParam>::sample()));
}

TYPED_TEST(MacUiQaRunRecords, RefusesMembersOfAnotherTypeOrWidth) {
  // The overload of mistyped is chosen by the C++ type of sample.*(row.member), so each field is
  // fed the wrong values that belong to its own type.
  const TypeParam sample = RecordShape<TypeParam>::sample();
  const JSON complete = test::encodedJSON(sample);
  forEachField<TypeParam>([&](const auto& row) {
    // Each bad value replaces exactly one member of an otherwise complete document. A refusal
    // therefore comes from that member, not from a missing neighbour.
    for (const JSON& value : mistyped(sample.*(row.member))) {
      SCOPED_TRACE(std::string(row.key) + " = " + value.dump());
      EXPECT_THROW(decodeRecord<TypeParam>(test::replacing(complete, row.key, value)), JSONDecodingError);
    }
  });
}

TYPED_TEST(MacUiQaRunRecords, DifferInAnyOneFieldAndAreUnequal) {
  const TypeParam sample = RecordShape<TypeParam>::sample();
  // Two separately built samples must compare equal. Otherwise every inequality check below would
  // pass trivially.
  EXPECT_TRUE(sample == RecordShape<TypeParam>::sample());
  forEachField<TypeParam>([&](const auto& row) {
    TypeParam other = sample;
    changeOne(other.*(row.member));
    // Both operand orders are checked, so an operator== that looks at only its left or right side
    // is caught.
    EXPECT_FALSE(other == sample) << row.key;
    EXPECT_FALSE(sample == other) << row.key;
  });
}

TEST(MacUiQaRunRecords, LeaseIsFlatAndPermitNestsOnlyItsBudget) {
  const JSON lease = test::encodedJSON(test::sampleLease());
  // The lease has 44 members, matching its key table, and is_primitive rejects any nested object
  // or array among them.
  EXPECT_EQ(lease.size(), 44u);
  for (const auto& member : lease.items()) EXPECT_TRUE(member.value().is_primitive()) << member.key();

  const JSON permit = test::encodedJSON(test::samplePermit());
  EXPECT_EQ(permit.size(), 51u);
  for (const auto& member : permit.items()) {
    // For each permit member, being an object must coincide with the key being actionBudget. This
    // proves that member is nested and all 50 others are not.
    EXPECT_EQ(member.value().is_object(), member.key() == "actionBudget") << member.key();
  }
  const JSON& budget = permit.at("actionBudget");
  // The nested budget has twelve counters, each a JSON integer.
  EXPECT_EQ(budget.size(), 12u);
  for (const auto& counter : budget.items()) EXPECT_TRUE(counter.value().is_number_integer()) << counter.key();
  // The sample permit's counts are construct 1, launch 2, terminate 2 and relaunch 1, with all
  // other counters 0. The launch count of 2 is the budget the cleanup contract tests use as their
  // last valid ordinal.
  EXPECT_EQ(budget, parseJSON(R"({"construct":1,"launch":2,"terminate":2,"close":0,"reopen":0,"relaunch":1,)"
                              R"("primaryClick":0,"cancelClick":0,"returnKey":0,"escapeKey":0,"dashboardClaim":0,)"
                              R"("serviceActivation":0})"));
}

TEST(MacUiQaRunRecords, PermitNeedsItsWholeBudgetAndComparesItCounterByCounter) {
  const MacUiQaRunPermit sample = test::samplePermit();
  const JSON complete = test::encodedJSON(sample);
  // Going through allMacUiQaActions with actionName, rather than a fixed list of keys, ties the
  // test to every action the budget type knows.
  for (MacUiQaAction action : allMacUiQaActions) {
    const std::string counter(actionName(action));
    SCOPED_TRACE(counter);
    // Only the one counter is removed, and only inside the nested budget. A decoding failure
    // therefore shows that each counter is required at the inner level too.
    EXPECT_THROW(decodeRecord<MacUiQaRunPermit>(
                     test::replacing(complete, "actionBudget", test::without(complete.at("actionBudget"), counter))),
                 JSONDecodingError);
    MacUiQaRunPermit other = sample;
    // count(action) is bumped through a reference. Equality must then fail for each counter on its
    // own, not only for serviceActivation as in changeOne.
    other.actionBudget.count(action) += 1;
    EXPECT_FALSE(other == sample);
  }
}

TEST(MacUiQaRunRecords, AuthorizerFactsReadPermissionsAsADecimalNumber) {
  const JSON complete = test::encodedJSON(test::sampleAuthorizerFacts());
  // Permissions are written as a plain decimal number. The sample mode 0755 octal is 7·64 + 5·8 +
  // 5 = 493.
  EXPECT_EQ(complete.at("permissions"), 493);
  // Reading 509 gives 0775 octal: 7·64 + 7·8 + 5 = 509. The number is taken as decimal, with no
  // octal reinterpretation.
  EXPECT_EQ(decodeRecord<MacUiQaAuthorizerFacts>(test::replacing(complete, "permissions", 509)).permissions, 0775);
  // Text forms are refused even when they spell the right decimal value "493". Only a JSON number
  // is accepted.
  for (const char* text : {"493", "0755", "0o755", "755"}) {
    EXPECT_THROW(decodeRecord<MacUiQaAuthorizerFacts>(test::replacing(complete, "permissions", text)),
                 JSONDecodingError)
        << text;
  }
}

}  // namespace
}  // namespace orv::uiqa
