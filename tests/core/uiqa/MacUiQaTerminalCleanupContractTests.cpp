// The launch half of the cleanup contract: whether a launch may start, the launch ticket, the cleanup
// record and the runtime identity's binding digest.

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupContract.h"

#include "tests/core/uiqa/UiQaCleanupSamples.h"
#include "tests/core/uiqa/UiQaFixtures.h"
#include "tests/core/uiqa/UiQaRunRecordSamples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

namespace orv::uiqa {
namespace {

namespace Contract = MacUiQaTerminalCleanupContract;
using namespace test;
using std::chrono::microseconds;
using std::chrono::seconds;

// The int64 extremes probe ordinal arithmetic. A check written as ordinal - 1 or ordinal + 1 would
// wrap at these values.
constexpr int64_t minOrdinal = std::numeric_limits<int64_t>::min();
constexpr int64_t maxOrdinal = std::numeric_limits<int64_t>::max();

// These are the reason codes the launch side returns. Tests compare whole ReasonLists, so the
// order in which codes are emitted is part of the contract.
const char* const ordinalInvalid = "terminal_cleanup_launch_ordinal_invalid";
const char* const reservationFailed = "terminal_cleanup_launch_reservation_failed";
const char* const lifecycleIncomplete = "terminal_cleanup_previous_lifecycle_incomplete";
const char* const ticketIdInvalid = "terminal_cleanup_launch_ticket_id_invalid";
const char* const reservationIdInvalid = "terminal_cleanup_launch_reservation_id_invalid";
const char* const testingIdentityInvalid = "terminal_cleanup_testing_identity_invalid";
const char* const aquaSessionInvalid = "terminal_cleanup_aqua_session_invalid";
const char* const bindingInvalid = "terminal_cleanup_authorization_binding_invalid";
const char* const ticketTimeInvalid = "terminal_cleanup_launch_ticket_time_invalid";

TEST(MacUiQaTerminalCleanupContract, ConstantListsInTheirOrder) {
  // Triggers and signals are compared as ordered lists, so the contract's listing order is
  // checked, not just membership.
  EXPECT_EQ(Contract::triggers(),
            (TextList{"permit-expired", "peer-exit", "stop-latched", "case-stop", "outer-deadline"}));
  EXPECT_EQ(Contract::allowedSignals(), (TextList{"TERM", "KILL"}));
  // Taking the address of two calls' results compiles and compares equal only if triggers()
  // returns a reference to one stored list, not a fresh copy each call.
  EXPECT_EQ(&Contract::triggers(), &Contract::triggers());
}

// The rules these rows pin down are as follows. The ordinal is valid only when 1 <= ordinal <=
// budget. Reservation fails unless previous equals ordinal - 1, and the smallest ordinal has no
// predecessor. The lifecycle is incomplete if any of the three flags is false. Codes come in the
// order ordinal, reservation, lifecycle. For example, {3, 2, 0, false}: 3 > 2 is invalid, 0 is not
// 2 so reservation fails, and a flag is false.
TEST(MacUiQaTerminalCleanupContract, PreLaunchReasons) {
  const struct {
    int64_t ordinal;
    int64_t budget;
    int64_t previous;
    bool fixedPathClear;
    bool previousRecordFinalized;
    bool previousTicketRevoked;
    ReasonList expected;
  } cases[] = {
      {1, 1, 0, true, true, true, {}},
      {2, 2, 1, true, true, true, {}},
      {2, 1, 1, true, true, true, {ordinalInvalid}},
      {2, 2, 0, true, true, true, {reservationFailed}},
      {2, 2, 2, true, true, true, {reservationFailed}},
      {0, 1, -1, true, true, true, {ordinalInvalid}},
      {0, 1, 0, true, true, true, {ordinalInvalid, reservationFailed}},
      {-1, 5, -2, true, true, true, {ordinalInvalid}},
      {1, 0, 0, true, true, true, {ordinalInvalid}},
      {1, 1, 0, false, true, true, {lifecycleIncomplete}},
      {1, 1, 0, true, false, true, {lifecycleIncomplete}},
      {1, 1, 0, true, true, false, {lifecycleIncomplete}},
      {1, 1, 0, false, false, false, {lifecycleIncomplete}},
      {3, 2, 0, false, true, true, {ordinalInvalid, reservationFailed, lifecycleIncomplete}},
      // The smallest ordinal has no predecessor: not even the largest, which a wrapped ordinal - 1 gives.
      {minOrdinal, 1, maxOrdinal, true, true, true, {ordinalInvalid, reservationFailed}},
      {minOrdinal, minOrdinal, minOrdinal, true, true, true, {ordinalInvalid, reservationFailed}},
      {minOrdinal,
       maxOrdinal,
       minOrdinal + 1,
       false,
       true,
       true,
       {ordinalInvalid, reservationFailed, lifecycleIncomplete}},
      {maxOrdinal, maxOrdinal, maxOrdinal - 1, true, true, true, {}},
      {maxOrdinal, maxOrdinal - 1, maxOrdinal - 1, true, true, true, {ordinalInvalid}},
      {maxOrdinal, 1, minOrdinal, true, true, true, {ordinalInvalid, reservationFailed}},
  };
  for (const auto& c : cases) {
    // The message prints the three flags run together as 0/1 digits, so a failing row shows, for
    // example, "flags 011".
    EXPECT_EQ(Contract::preLaunchReasons(c.ordinal, c.budget, c.previous, c.fixedPathClear, c.previousRecordFinalized,
                                         c.previousTicketRevoked),
              c.expected)
        << "ordinal " << c.ordinal << ", budget " << c.budget << ", previous " << c.previous << ", flags "
        << c.fixedPathClear << c.previousRecordFinalized << c.previousTicketRevoked;
  }
}

TEST(MacUiQaTerminalCleanupContract, MakeLaunchTicketFillsEveryField) {
  // Ordinal 2 is the last one the sample permit's launch budget of 2 allows. createdAt lies 1,500
  // µs past the reference instant, which shows as .001500 in the encoded fractional seconds.
  const MacUiQaTerminalCleanupTicketCreation creation = Contract::makeLaunchTicket(
      samplePermit(), sampleEnrollment(), sampleHostFacts(), sampleLaunchReservationId, sampleLaunchTicketId, 2,
      sampleAuthorizationBinding, microsecondsAfterReference(1'500));
  // The streamed front() is evaluated only when the assertion fails, that is, only when reasons is
  // non-empty.
  ASSERT_TRUE(creation.reasons.empty()) << creation.reasons.front();
  ASSERT_TRUE(creation.ticket.has_value());
  // expectedRecordId is permitId:runGeneration:launchOrdinal, here "permit-0001:2:2" from
  // permit-0001, run generation 2 and ordinal 2. It is the same form as the record's own recordId.
  EXPECT_EQ(encodeRecord(*creation.ticket),
            nlohmann::ordered_json::parse(
                R"({"schema":"orv-macos-ui-qa-terminal-cleanup-launch-ticket/v1",)"
                R"("launchTicketId":"3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5b",)"
                R"("authorizationBindingSha256":"4444444444444444444444444444444444444444444444444444444444444444",)"
                R"("expectedRecordId":"permit-0001:2:2","permitId":"permit-0001",)"
                R"("testCase":"testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState",)"
                R"("runSessionId":"run-session:11","runGeneration":2,"launchOrdinal":2,)"
                R"("launchReservationId":"9e8d7c6b-5a49-4837-a261-504f3e2d1c0b",)"
                R"("testingUid":502,"testingGid":20,"aquaSessionId":100007,)"
                R"("createdAt":"2026-03-01T12:00:00.001500Z",)"
                R"("peerExitMonitorActive":true,"spawnedSuspended":true,"noPendingLaunchServicesRequest":true,)"
                R"("fixedDaemonOwnedSpawn":true,"daemonOwned":true,"noLaunchOrUiAuthority":true})"));
}

// The arguments of makeLaunchTicket, sound to begin with.
struct TicketArguments {
  // The defaults produce a ticket with no reasons, so each case in MakeLaunchTicketReasons changes
  // only what it names.
  MacUiQaRunPermit permit = samplePermit();
  MacUiQaEnrollment enrollment = sampleEnrollment();
  MacUiQaHostFacts hostFacts = sampleHostFacts();
  std::string launchReservationId = sampleLaunchReservationId;
  std::string launchTicketId = sampleLaunchTicketId;
  // Ordinal 1 is the first launch. With the sample budget of 2, both 1 and 2 are valid.
  int64_t launchOrdinal = 1;
  std::string authorizationBindingSha256 = sampleAuthorizationBinding;
  Instant createdAt = sampleTicketCreatedAt();

  MacUiQaTerminalCleanupTicketCreation make() const {
    return Contract::makeLaunchTicket(permit, enrollment, hostFacts, launchReservationId, launchTicketId, launchOrdinal,
                                      authorizationBindingSha256, createdAt);
  }
};

// Besides the identity and ordinal rules, these cases show further limits. createdAt must lie in
// the half-open window [issuedAt, expiresAt). The binding must be exactly 64 lowercase hex digits.
// Ids must be 8-4-4-4-12 hex groups joined by hyphens, in any letter case. The graphical session
// id must be positive, and 1 is already accepted.
TEST(MacUiQaTerminalCleanupContract, MakeLaunchTicketReasons) {
  const struct {
    const char* name;
    void (*change)(TicketArguments&);
    ReasonList expected;
  } cases[] = {
      {"sound", [](TicketArguments&) {}, {}},
      {"the permit's issue instant", [](TicketArguments& a) { a.createdAt = a.permit.issuedAt; }, {}},
      {"just before the permit's issue instant",
       [](TicketArguments& a) { a.createdAt = a.permit.issuedAt - microseconds(1); },
       {ticketTimeInvalid}},
      {"the last microsecond of the permit",
       [](TicketArguments& a) { a.createdAt = a.permit.expiresAt - microseconds(1); },
       {}},
      {"the permit's expiry instant",
       [](TicketArguments& a) { a.createdAt = a.permit.expiresAt; },
       {ticketTimeInvalid}},
      {"binding in upper case",
       [](TicketArguments& a) { a.authorizationBindingSha256 = std::string(64, 'A'); },
       {bindingInvalid}},
      {"binding of 63 digits",
       [](TicketArguments& a) { a.authorizationBindingSha256 = digest('4', 63); },
       {bindingInvalid}},
      {"binding of 65 digits",
       [](TicketArguments& a) { a.authorizationBindingSha256 = digest('4', 65); },
       {bindingInvalid}},
      {"binding with a final line feed",
       [](TicketArguments& a) { a.authorizationBindingSha256 = digest('4') + "\n"; },
       {bindingInvalid}},
      {"empty binding", [](TicketArguments& a) { a.authorizationBindingSha256.clear(); }, {bindingInvalid}},
      {"ids in upper case",
       [](TicketArguments& a) {
         // Upper case and mixed case are both accepted for the two ids, although the binding
         // digest must be lowercase.
         a.launchTicketId = "3F2B8C1E-7A4D-4E5F-9B6A-0C1D2E3F4A5B";
         a.launchReservationId = "9E8D7C6B-5a49-4837-A261-504f3e2d1c0b";
       },
       {}},
      {"ticket id without hyphens",
       [](TicketArguments& a) { a.launchTicketId = "3f2b8c1e7a4d4e5f9b6a0c1d2e3f4a5b"; },
       {ticketIdInvalid}},
      {"ticket id in braces",
       [](TicketArguments& a) { a.launchTicketId = "{3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5b}"; },
       {ticketIdInvalid}},
      {"ticket id with a final line feed",
       [](TicketArguments& a) { a.launchTicketId = "3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5b\n"; },
       {ticketIdInvalid}},
      {"ticket id with a letter past f",
       [](TicketArguments& a) { a.launchTicketId = "3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5g"; },
       {ticketIdInvalid}},
      {"ticket id with its groups shifted",
       [](TicketArguments& a) { a.launchTicketId = "3f2b8c1e7-a4d-4e5f-9b6a-0c1d2e3f4a5b"; },
       {ticketIdInvalid}},
      {"empty reservation id", [](TicketArguments& a) { a.launchReservationId.clear(); }, {reservationIdInvalid}},
      {"reservation id of 35 characters",
       [](TicketArguments& a) { a.launchReservationId.pop_back(); },
       {reservationIdInvalid}},
      {"host's effective user is another user",
       [](TicketArguments& a) { a.hostFacts.effectiveUser = "operator"; },
       {testingIdentityInvalid}},
      {"enrolled console user spelt with a capital",
       [](TicketArguments& a) { a.enrollment.consoleUser = "Testing"; },
       {testingIdentityInvalid}},
      {"enrolled as root",
       [](TicketArguments& a) {
         // The uid 0 is set in the enrollment and in both host uids, so all three still agree. The
         // refusal comes from the value 0 itself, not from a mismatch.
         a.enrollment.effectiveUid = 0;
         a.hostFacts.effectiveUid = 0;
         a.hostFacts.consoleUid = 0;
       },
       {testingIdentityInvalid}},
      {"enrolled with group 0",
       [](TicketArguments& a) {
         // As with root, the group 0 is set consistently everywhere, so only the value itself
         // breaks the rule.
         a.enrollment.effectiveGid = 0;
         a.hostFacts.effectiveGid = 0;
         a.hostFacts.consoleGid = 0;
       },
       {testingIdentityInvalid}},
      {"console uid differs", [](TicketArguments& a) { a.hostFacts.consoleUid = 503; }, {testingIdentityInvalid}},
      {"console gid differs", [](TicketArguments& a) { a.hostFacts.consoleGid = 80; }, {testingIdentityInvalid}},
      {"effective uid differs from the enrollment",
       [](TicketArguments& a) { a.hostFacts.effectiveUid = 503; },
       {testingIdentityInvalid}},
      {"every identity rule broken at once",
       [](TicketArguments& a) {
         // The aggregate follows the host facts field order. Effective user root and console user
         // admin, uids 0/0 against console 501/80, and an enrollment uid of -1 break several
         // identity rules at once, yet they collapse into one reason code.
         a.hostFacts = {sampleHostId, sampleHardwareDigest, "root", "admin", 0, 0, 501, 80, 100'007};
         a.enrollment.effectiveUid = -1;
       },
       {testingIdentityInvalid}},
      {"no graphical session", [](TicketArguments& a) { a.hostFacts.aquaSessionId = 0; }, {aquaSessionInvalid}},
      {"negative graphical session", [](TicketArguments& a) { a.hostFacts.aquaSessionId = -7; }, {aquaSessionInvalid}},
      {"graphical session 1", [](TicketArguments& a) { a.hostFacts.aquaSessionId = 1; }, {}},
      {"ordinal 0", [](TicketArguments& a) { a.launchOrdinal = 0; }, {ordinalInvalid}},
      {"last ordinal of the budget", [](TicketArguments& a) { a.launchOrdinal = 2; }, {}},
      {"ordinal past the budget", [](TicketArguments& a) { a.launchOrdinal = 3; }, {ordinalInvalid}},
      {"smallest ordinal", [](TicketArguments& a) { a.launchOrdinal = minOrdinal; }, {ordinalInvalid}},
      {"largest ordinal", [](TicketArguments& a) { a.launchOrdinal = maxOrdinal; }, {ordinalInvalid}},
      {"no launches in the budget", [](TicketArguments& a) { a.permit.actionBudget.launch = 0; }, {ordinalInvalid}},
      {"everything wrong",
       [](TicketArguments& a) {
         // Each argument is broken in its own way, and the expected list shows the emission order:
         // ordinal, ticket id, reservation id, identity, graphical session, binding, time.
         a.launchOrdinal = 0;
         a.launchTicketId = "ticket-1";
         a.launchReservationId = "reservation-1";
         a.hostFacts.consoleUser = "operator";
         a.hostFacts.aquaSessionId = 0;
         a.authorizationBindingSha256 = "4";
         // One second past expiry lies outside the half-open window [issuedAt, expiresAt).
         a.createdAt = a.permit.expiresAt + seconds(1);
       },
       {ordinalInvalid, ticketIdInvalid, reservationIdInvalid, testingIdentityInvalid, aquaSessionInvalid,
        bindingInvalid, ticketTimeInvalid}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TicketArguments arguments;
    c.change(arguments);
    const MacUiQaTerminalCleanupTicketCreation creation = arguments.make();
    EXPECT_EQ(creation.reasons, c.expected);
    // A ticket is returned exactly when there are no reasons. A partial ticket next to reasons, or
    // an empty result with no reasons, both fail.
    EXPECT_EQ(creation.ticket.has_value(), creation.reasons.empty());
  }
}

TEST(MacUiQaTerminalCleanupContract, MakeRecordFillsEveryField) {
  // Ordinal 1 with run generation 2 gives recordId "permit-0001:2:1", in the same
  // permitId:generation:ordinal form as the ticket's expectedRecordId.
  const MacUiQaTerminalCleanupCreation creation =
      Contract::makeRecord(samplePermit(), sampleCandidate(), sampleLaunchTicket(), sampleRuntimeIdentity(), 1,
                           sampleAuthorizationBinding, sampleRecordCreatedAt(), sampleOuterDeadlineAt());
  // As above, front() runs only on failure, when the list has at least one reason.
  ASSERT_TRUE(creation.reasons.empty()) << creation.reasons.front();
  ASSERT_TRUE(creation.record.has_value());
  EXPECT_TRUE(creation.record->launchTicket == sampleLaunchTicket());
  EXPECT_TRUE(creation.record->runtimeIdentity == sampleRuntimeIdentity());

  // The nested launchTicket and runtimeIdentity are written as empty placeholders here, so this
  // text only fixes their positions.
  nlohmann::ordered_json expected = nlohmann::ordered_json::parse(
      R"({"schema":"orv-macos-ui-qa-terminal-cleanup/v1","recordId":"permit-0001:2:1","state":"armed",)"
      R"("authorizationBindingSha256":"4444444444444444444444444444444444444444444444444444444444444444",)"
      R"("permitId":"permit-0001","campaignId":"campaign-42",)"
      R"("testCase":"testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState","candidateId":"candidate-9",)"
      R"("sourceSha":"1111111111111111111111111111111111111111",)"
      R"("sourceTreeObject":"dddddddddddddddddddddddddddddddddddddddd","approvalId":"approval-5",)"
      R"("approvalPayloadSha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",)"
      R"("bundlePath":"/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app",)"
      R"("bundleIdentifier":"com.orvane.mac.dev",)"
      R"("executableSha256":"3333333333333333333333333333333333333333333333333333333333333333",)"
      R"("runSessionId":"run-session:11","runGeneration":2,)"
      R"("capabilityChannelBindingSha256":"8888888888888888888888888888888888888888888888888888888888888888",)"
      R"("launchReservationId":"9e8d7c6b-5a49-4837-a261-504f3e2d1c0b",)"
      R"("launchTicketId":"3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5b","launchTicket":{},"launchOrdinal":1,)"
      R"("runtimeIdentity":{},)"
      R"("runtimeIdentityBindingSha256":"472bea2e01822b5e6a94f7f6f6db4ef12533b091d5e5913a6a015e36c7c31696",)"
      R"("createdAt":"2026-03-01T12:00:19.000250Z","permitIssuedAt":"2026-03-01T11:59:59.000000Z",)"
      R"("permitExpiresAt":"2026-03-01T12:01:59.000000Z","outerDeadlineAt":"2026-03-01T12:01:29.000000Z",)"
      R"("signalScope":"exact-runtime-only","allowedSignals":["TERM","KILL"],)"
      R"("triggers":["permit-expired","peer-exit","stop-latched","case-stop","outer-deadline"],)"
      R"("noLaunchOrUiAuthority":true})");
  // operator[] on a key that already exists replaces the value in place. The nested records keep
  // the placeholder positions in the ordered output.
  expected["launchTicket"] = encodeRecord(sampleLaunchTicket());
  expected["runtimeIdentity"] = encodeRecord(sampleRuntimeIdentity());
  // The runtimeIdentityBindingSha256 in the expected text is the same digest
  // BindingDigestOfAFixedIdentity checks. The record must embed the digest of its own runtime
  // identity.
  EXPECT_EQ(encodeRecord(*creation.record), expected);
}

// The arguments of makeRecord, sound to begin with.
struct RecordArguments {
  // The defaults produce a record with no reasons, so each MakeRecordReasons case isolates the
  // change it names.
  MacUiQaRunPermit permit = samplePermit();
  MacUiQaCandidate candidate = sampleCandidate();
  MacUiQaTerminalCleanupLaunchTicket launchTicket = sampleLaunchTicket();
  MacUiQaTerminalRuntimeIdentity runtimeIdentity = sampleRuntimeIdentity();
  int64_t launchOrdinal = 1;
  std::string authorizationBindingSha256 = sampleAuthorizationBinding;
  Instant createdAt = sampleRecordCreatedAt();
  Instant outerDeadlineAt = sampleOuterDeadlineAt();

  MacUiQaTerminalCleanupCreation make() const {
    return Contract::makeRecord(permit, candidate, launchTicket, runtimeIdentity, launchOrdinal,
                                authorizationBindingSha256, createdAt, outerDeadlineAt);
  }
};

// These rows also show the following. Process id and process group must exceed 1. The start time
// must be decimal digits with no sign or leading zero, from 1 to 20 digits, checked as text. The
// code-directory hash must be 40 lowercase hex digits. Several broken facts of one kind collapse
// into one code. Codes come in group order: runtime, ticket, binding, time window, candidate.
TEST(MacUiQaTerminalCleanupContract, MakeRecordReasons) {
  const struct {
    const char* name;
    void (*change)(RecordArguments&);
    ReasonList expected;
  } cases[] = {
      {"sound", [](RecordArguments&) {}, {}},
      // The window permit.issuedAt <= createdAt < outerDeadlineAt <= permit.expiresAt.
      {"created at the permit's issue", [](RecordArguments& a) { a.createdAt = a.permit.issuedAt; }, {}},
      {"created just before the permit's issue",
       [](RecordArguments& a) { a.createdAt = a.permit.issuedAt - microseconds(1); },
       {"terminal_cleanup_time_window_invalid"}},
      {"deadline at the permit's expiry", [](RecordArguments& a) { a.outerDeadlineAt = a.permit.expiresAt; }, {}},
      {"deadline past the permit's expiry",
       [](RecordArguments& a) { a.outerDeadlineAt = a.permit.expiresAt + microseconds(1); },
       {"terminal_cleanup_time_window_invalid"}},
      {"deadline at creation",
       [](RecordArguments& a) { a.outerDeadlineAt = a.createdAt; },
       {"terminal_cleanup_time_window_invalid"}},
      {"deadline a microsecond after creation",
       [](RecordArguments& a) { a.outerDeadlineAt = a.createdAt + microseconds(1); },
       {}},
      {"created at the permit's expiry",
       [](RecordArguments& a) {
         // Creation and deadline both sit at expiry. The deadline alone is allowed there, but
         // creation must stay before the deadline, which also keeps it before expiry.
         a.createdAt = a.permit.expiresAt;
         a.outerDeadlineAt = a.permit.expiresAt;
       },
       {"terminal_cleanup_time_window_invalid"}},
      {"binding in upper case, ticket alike",
       [](RecordArguments& a) {
         // The ticket is given the same upper-case binding, so the only code is the format check,
         // with no ticket mismatch.
         a.authorizationBindingSha256 = std::string(64, 'A');
         a.launchTicket.authorizationBindingSha256 = a.authorizationBindingSha256;
       },
       {"terminal_cleanup_authorization_binding_invalid"}},
      {"binding other than the ticket's",
       [](RecordArguments& a) { a.authorizationBindingSha256 = digest('5'); },
       {"terminal_cleanup_launch_ticket_authorization_mismatch"}},
      // Process ids and start time.
      {"process id 1", [](RecordArguments& a) { a.runtimeIdentity.processId = 1; }, {"runtime_pid_invalid"}},
      {"process id 2", [](RecordArguments& a) { a.runtimeIdentity.processId = 2; }, {}},
      {"smallest process id",
       [](RecordArguments& a) { a.runtimeIdentity.processId = std::numeric_limits<int32_t>::min(); },
       {"runtime_pid_invalid"}},
      {"process group 1",
       [](RecordArguments& a) { a.runtimeIdentity.processGroupId = 1; },
       {"runtime_process_group_invalid"}},
      {"process group 2", [](RecordArguments& a) { a.runtimeIdentity.processGroupId = 2; }, {}},
      {"start time 0",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "0"; },
       {"runtime_start_time_invalid"}},
      {"start time 0123",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "0123"; },
       {"runtime_start_time_invalid"}},
      {"start time 1", [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "1"; }, {}},
      {"start time of 20 digits",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "99999999999999999999"; },
       {}},
      {"start time of 21 digits",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "100000000000000000000"; },
       {"runtime_start_time_invalid"}},
      {"start time with a final line feed",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "1772366400123456\n"; },
       {"runtime_start_time_invalid"}},
      {"start time with a sign",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros = "+1"; },
       {"runtime_start_time_invalid"}},
      {"empty start time",
       [](RecordArguments& a) { a.runtimeIdentity.processStartTimeMicros.clear(); },
       {"runtime_start_time_invalid"}},
      // The audit token: its digest, pid version and authentication share one code.
      {"audit token digest malformed and unauthenticated",
       [](RecordArguments& a) {
         // A malformed digest and a missing authentication both fall under the one audit token
         // code, which appears once.
         a.runtimeIdentity.auditTokenSha256 = std::string(64, 'F');
         a.runtimeIdentity.auditTokenAuthenticated = false;
       },
       {"runtime_audit_token_invalid"}},
      {"audit token code after pid and start time, before the code identity",
       [](RecordArguments& a) {
         // Four groups break at once. The expected list fixes the order pid, start time, audit
         // token, code identity.
         a.runtimeIdentity.processId = 0;
         a.runtimeIdentity.processStartTimeMicros = "0";
         a.runtimeIdentity.auditTokenAuthenticated = false;
         a.runtimeIdentity.auditTokenPidVersion = 0;
         a.runtimeIdentity.codeIdentityVerified = false;
       },
       {"runtime_pid_invalid", "runtime_start_time_invalid", "runtime_audit_token_invalid",
        "runtime_code_identity_invalid"}},
      {"audit token pid version 0",
       [](RecordArguments& a) { a.runtimeIdentity.auditTokenPidVersion = 0; },
       {"runtime_audit_token_invalid"}},
      {"audit token unauthenticated",
       [](RecordArguments& a) { a.runtimeIdentity.auditTokenAuthenticated = false; },
       {"runtime_audit_token_invalid"}},
      // The executable and the user it runs as.
      {"another executable path",
       [](RecordArguments& a) { a.runtimeIdentity.executablePath = std::string(MacUiQaFixedPaths::sealedBundle); },
       {"runtime_executable_path_mismatch"}},
      {"another executable",
       [](RecordArguments& a) { a.runtimeIdentity.executableSha256 = digest('9'); },
       {"runtime_executable_hash_mismatch"}},
      {"code-directory hash in upper case",
       [](RecordArguments& a) { a.runtimeIdentity.executableCdHash = std::string(40, 'D'); },
       {"runtime_cdhash_invalid"}},
      {"code-directory hash of 64 digits",
       [](RecordArguments& a) { a.runtimeIdentity.executableCdHash = digest('d'); },
       {"runtime_cdhash_invalid"}},
      {"another bundle",
       [](RecordArguments& a) { a.runtimeIdentity.bundleIdentifier = "com.orvane.mac"; },
       {"runtime_bundle_id_mismatch"}},
      {"uid and gid not dropped",
       [](RecordArguments& a) {
         // Root uid and gid in the runtime identity fail against the ticket's testing identity,
         // which is left at the sample.
         a.runtimeIdentity.effectiveUid = 0;
         a.runtimeIdentity.effectiveGid = 0;
       },
       {"runtime_drop_identity_invalid"}},
      {"another graphical session",
       [](RecordArguments& a) { a.runtimeIdentity.aquaSessionId = 100'008; },
       {"runtime_aqua_session_invalid"}},
      {"not discovered by the daemon",
       [](RecordArguments& a) { a.runtimeIdentity.discoveredByRootDaemon = false; },
       {"runtime_not_daemon_discovered"}},
      {"outside the authenticated group",
       [](RecordArguments& a) { a.runtimeIdentity.descendantOfAuthenticatedProcessGroup = false; },
       {"runtime_process_group_unbound"}},
      {"code identity unverified",
       [](RecordArguments& a) { a.runtimeIdentity.codeIdentityVerified = false; },
       {"runtime_code_identity_invalid"}},
      // The ticket against the permit and the launch.
      {"ticket for ordinal 2 presented as launch 3",
       [](RecordArguments& a) {
         // The budget is raised to 3 so the ordinal itself stays valid. The ticket made for
         // ordinal 2 then fails on its expected record id and its run, but not on the ordinal.
         a.permit.actionBudget.launch = 3;
         a.launchTicket = sampleLaunchTicket(2);
         a.launchOrdinal = 3;
       },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch"}},
      {"launch 3 past a budget of 2",
       [](RecordArguments& a) {
         // With the sample budget of 2, ordinal 3 adds the ordinal code after the two ticket
         // mismatches.
         a.launchTicket = sampleLaunchTicket(2);
         a.launchOrdinal = 3;
       },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_launch_ordinal_invalid"}},
      {"smallest ordinal",
       [](RecordArguments& a) { a.launchOrdinal = minOrdinal; },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_launch_ordinal_invalid"}},
      {"largest ordinal",
       [](RecordArguments& a) { a.launchOrdinal = maxOrdinal; },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_launch_ordinal_invalid"}},
      {"ticket of another schema",
       [](RecordArguments& a) { a.launchTicket.schema = "orv-macos-ui-qa-run-permit/v1"; },
       {"terminal_cleanup_launch_ticket_schema_invalid"}},
      {"ticket id not UUID text",
       [](RecordArguments& a) { a.launchTicket.launchTicketId = "ticket-1"; },
       {"terminal_cleanup_launch_ticket_id_invalid"}},
      {"ticket's reservation id not UUID text",
       [](RecordArguments& a) { a.launchTicket.launchReservationId = ""; },
       {"terminal_cleanup_launch_reservation_id_invalid"}},
      {"ticket of another permit",
       [](RecordArguments& a) { a.launchTicket.permitId = "permit-0002"; },
       {"terminal_cleanup_launch_ticket_permit_mismatch"}},
      {"ticket of another case",
       [](RecordArguments& a) { a.launchTicket.testCase = "testWelcomeHasStableAccessibilityContract"; },
       {"terminal_cleanup_launch_ticket_permit_mismatch"}},
      {"ticket of another run session",
       [](RecordArguments& a) { a.launchTicket.runSessionId = "run-session:12"; },
       {"terminal_cleanup_launch_ticket_run_mismatch"}},
      {"ticket of another run generation",
       [](RecordArguments& a) { a.launchTicket.runGeneration = 3; },
       {"terminal_cleanup_launch_ticket_run_mismatch"}},
      {"ticket for root",
       [](RecordArguments& a) { a.launchTicket.testingUid = 0; },
       {"runtime_drop_identity_invalid", "terminal_cleanup_testing_identity_invalid"}},
      {"ticket without a graphical session",
       [](RecordArguments& a) { a.launchTicket.aquaSessionId = 0; },
       {"runtime_aqua_session_invalid", "terminal_cleanup_aqua_session_invalid"}},
      {"ticket made before the permit",
       [](RecordArguments& a) { a.launchTicket.createdAt = a.permit.issuedAt - seconds(1); },
       {"terminal_cleanup_launch_ticket_time_invalid"}},
      {"ticket without peer-exit monitor",
       [](RecordArguments& a) { a.launchTicket.peerExitMonitorActive = false; },
       {"terminal_cleanup_peer_exit_monitor_missing"}},
      {"ticket not suspended",
       [](RecordArguments& a) { a.launchTicket.spawnedSuspended = false; },
       {"terminal_cleanup_spawn_not_suspended"}},
      {"ticket with a launch-services request",
       [](RecordArguments& a) { a.launchTicket.noPendingLaunchServicesRequest = false; },
       {"terminal_cleanup_launch_services_request_forbidden"}},
      {"ticket neither fixed nor daemon-owned",
       [](RecordArguments& a) {
         // Two spawn flags are false, but only one code results, the same as when daemonOwned
         // alone is false.
         a.launchTicket.fixedDaemonOwnedSpawn = false;
         a.launchTicket.daemonOwned = false;
       },
       {"terminal_cleanup_spawn_not_daemon_owned"}},
      {"ticket not daemon-owned",
       [](RecordArguments& a) { a.launchTicket.daemonOwned = false; },
       {"terminal_cleanup_spawn_not_daemon_owned"}},
      {"ticket with authority",
       [](RecordArguments& a) { a.launchTicket.noLaunchOrUiAuthority = false; },
       {"terminal_cleanup_launch_ticket_authority_widened"}},
      // The candidate against the permit; the identity is compared with the candidate.
      {"candidate of another executable",
       [](RecordArguments& a) { a.candidate.executableSha256 = digest('9'); },
       {"runtime_executable_hash_mismatch", "terminal_cleanup_executable_hash_mismatch"}},
      {"candidate of another bundle id",
       [](RecordArguments& a) { a.candidate.bundleIdentifier = "com.orvane.mac"; },
       {"runtime_bundle_id_mismatch", "terminal_cleanup_bundle_id_mismatch"}},
      {"every group at once, in group order",
       [](RecordArguments& a) {
         // Each assignment breaks a different group. The empty binding gives both the ticket
         // mismatch and the format code, in that order. The changed permit approval id is caught
         // by the candidate comparison.
         a.runtimeIdentity.processId = 0;
         a.launchTicket.schema = "";
         a.authorizationBindingSha256 = "";
         a.outerDeadlineAt = a.createdAt;
         a.permit.approvalId = "approval-6";
       },
       {"runtime_pid_invalid", "terminal_cleanup_launch_ticket_schema_invalid",
        "terminal_cleanup_launch_ticket_authorization_mismatch", "terminal_cleanup_authorization_binding_invalid",
        "terminal_cleanup_time_window_invalid", "terminal_cleanup_approval_mismatch"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordArguments arguments;
    c.change(arguments);
    const MacUiQaTerminalCleanupCreation creation = arguments.make();
    EXPECT_EQ(creation.reasons, c.expected);
    // As with the ticket, a record is present exactly when the reason list is empty.
    EXPECT_EQ(creation.record.has_value(), creation.reasons.empty());
  }
}

// Each permit field changed alone must give just its own code. All of them changed together give
// the codes in this table's order, which shows each comparison is made and reported separately.
TEST(MacUiQaTerminalCleanupContract, MakeRecordComparesEveryCandidateFieldWithThePermit) {
  const struct {
    std::string MacUiQaRunPermit::*field;
    const char* code;
  } cases[] = {
      {&MacUiQaRunPermit::candidateId, "terminal_cleanup_candidate_mismatch"},
      {&MacUiQaRunPermit::sourceSha, "terminal_cleanup_source_sha_mismatch"},
      {&MacUiQaRunPermit::sourceTreeObject, "terminal_cleanup_source_tree_mismatch"},
      {&MacUiQaRunPermit::approvalId, "terminal_cleanup_approval_mismatch"},
      {&MacUiQaRunPermit::approvalPayloadSha256, "terminal_cleanup_approval_payload_mismatch"},
      {&MacUiQaRunPermit::bundlePath, "terminal_cleanup_bundle_path_mismatch"},
      {&MacUiQaRunPermit::bundleIdentifier, "terminal_cleanup_bundle_id_mismatch"},
      {&MacUiQaRunPermit::executableSha256, "terminal_cleanup_executable_hash_mismatch"},
  };
  // all accumulates every change across the loop, while one starts fresh for each field.
  RecordArguments all;
  ReasonList allCodes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    RecordArguments one;
    (one.permit.*c.field) += "x";
    EXPECT_EQ(one.make().reasons, ReasonList{c.code});
    (all.permit.*c.field) += "x";
    allCodes.push_back(c.code);
  }
  EXPECT_EQ(all.make().reasons, allCodes);

  // Texts compare by canonical equivalence: a decomposed bundle path is the same path.
  RecordArguments decomposed;
  // The permit holds the precomposed é and the candidate holds e followed by a combining acute
  // accent. These are different bytes but canonically equivalent text, so no reason must result.
  decomposed.permit.bundlePath = "/Users/Ren\u00e9e/Orvane Dev.app";
  decomposed.candidate.bundlePath = "/Users/Rene\u0301e/Orvane Dev.app";
  EXPECT_EQ(decomposed.make().reasons, ReasonList{});
}

TEST(MacUiQaTerminalCleanupContract, BindingDigestOfAFixedIdentity) {
  // SHA-256 of the identity written compact with sorted keys and "/" unescaped, computed apart from
  // this code.
  EXPECT_EQ(Contract::runtimeIdentityBindingSha256(sampleRuntimeIdentity()),
            "472bea2e01822b5e6a94f7f6f6db4ef12533b091d5e5913a6a015e36c7c31696");
  // The shared cleanup record fixture must carry the digest the contract computes, so fixtures
  // built elsewhere stay consistent with it.
  EXPECT_EQ(sampleCleanupRecord().runtimeIdentityBindingSha256,
            Contract::runtimeIdentityBindingSha256(sampleRuntimeIdentity()));
}

TEST(MacUiQaTerminalCleanupContract, BindingDigestChangesWithEveryField) {
  using Identity = MacUiQaTerminalRuntimeIdentity;
  const struct {
    const char* field;
    void (*change)(Identity&);
  } cases[] = {
      {"processId", [](Identity& r) { r.processId += 1; }},
      {"processStartTimeMicros", [](Identity& r) { r.processStartTimeMicros += "7"; }},
      {"auditTokenSha256", [](Identity& r) { r.auditTokenSha256.back() = '6'; }},
      {"auditTokenPidVersion", [](Identity& r) { r.auditTokenPidVersion += 1; }},
      {"executablePath", [](Identity& r) { r.executablePath += "/"; }},
      {"executableSha256", [](Identity& r) { r.executableSha256.back() = '4'; }},
      {"executableCdHash", [](Identity& r) { r.executableCdHash.back() = 'e'; }},
      {"bundleIdentifier", [](Identity& r) { r.bundleIdentifier += ".qa"; }},
      {"effectiveUid", [](Identity& r) { r.effectiveUid += 1; }},
      {"effectiveGid", [](Identity& r) { r.effectiveGid += 1; }},
      {"aquaSessionId", [](Identity& r) { r.aquaSessionId += 1; }},
      {"processGroupId", [](Identity& r) { r.processGroupId += 1; }},
      {"discoveredByRootDaemon", [](Identity& r) { r.discoveredByRootDaemon = false; }},
      {"descendantOfAuthenticatedProcessGroup", [](Identity& r) { r.descendantOfAuthenticatedProcessGroup = false; }},
      {"auditTokenAuthenticated", [](Identity& r) { r.auditTokenAuthenticated = false; }},
      {"codeIdentityVerified", [](Identity& r) { r.codeIdentityVerified = false; }},
  };
  // The set starts with the sample's digest. A change that left the digest unchanged would then
  // fail to insert.
  std::set<std::string> digests{Contract::runtimeIdentityBindingSha256(sampleRuntimeIdentity())};
  for (const auto& c : cases) {
    Identity identity = sampleRuntimeIdentity();
    c.change(identity);
    const std::string changed = Contract::runtimeIdentityBindingSha256(identity);
    // Each of the sixteen field changes must give a digest unseen so far, so every field feeds the
    // digest and no two changes collide.
    EXPECT_TRUE(digests.insert(changed).second) << c.field;
    // Recomputing from the same identity must give the same text, so the digest has no hidden
    // input that varies between calls.
    EXPECT_EQ(Contract::runtimeIdentityBindingSha256(identity), changed) << c.field;
  }
  // Sixteen changed digests plus the sample's make seventeen distinct values.
  EXPECT_EQ(digests.size(), std::size(cases) + 1);
}

TEST(MacUiQaTerminalCleanupContract, BindingDigestKeepsIllFormedBytesApart) {
  // Text that is not UTF-8 goes into the digest as its own bytes: no error, and no replacement
  // character that would make two different identities share a digest.
  std::set<std::string> digests;
  // Six bundle identifiers differ only in their trailing bytes. Each must hash without throwing,
  // and each must give its own digest.
  for (const char* text : {"com.orvane.\xff", "com.orvane.\xfe", "com.orvane.\xef\xbf\xbd", "com.orvane.\xc3",
                           "com.orvane.\xed\xa0\x80", "com.orvane.\x01"}) {
    MacUiQaTerminalRuntimeIdentity identity = sampleRuntimeIdentity();
    identity.bundleIdentifier = text;
    std::string digestText;
    EXPECT_NO_THROW(digestText = Contract::runtimeIdentityBindingSha256(identity));
    // Even for ill-formed input, the result must stay 64 lowercase hex digits.
    EXPECT_TRUE(MacUiQaAuthorizationValidator::isLowercaseHex(digestText, 64));
    EXPECT_TRUE(digests.insert(digestText).second) << text;
  }
  MacUiQaTerminalRuntimeIdentity path = sampleRuntimeIdentity();
  // Swapping the two bytes between path components must change the digest, so ill-formed bytes are
  // not all folded into one common value.
  path.executablePath = "/\xff/\xfe";
  MacUiQaTerminalRuntimeIdentity swapped = sampleRuntimeIdentity();
  swapped.executablePath = "/\xfe/\xff";
  EXPECT_NE(Contract::runtimeIdentityBindingSha256(path), Contract::runtimeIdentityBindingSha256(swapped));
}

}  // namespace
}  // namespace orv::uiqa
