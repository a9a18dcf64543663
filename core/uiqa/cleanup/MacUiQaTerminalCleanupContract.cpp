/*
 * Issues launch tickets, arms cleanup records and re-validates stored record files for one
 * launched QA process, then decides the next cleanup or resume step. preLaunchReasons gates a
 * launch. makeLaunchTicket and makeRecord build their result only when no reason is found.
 * validationReasons re-runs the checks on a stored file against the permit, the candidate and the
 * held ticket. Each check is a table of rows that pair a reason code with a predicate; every row
 * runs, so callers get all failing codes at once, deduplicated where lists are merged. nextStep
 * and postRecordLaunchStep both require validationReasons to come back empty before they signal or
 * resume.
 */
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupContract.h"

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupChecks.h"
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "support/Digest.h"
#include "support/JSONWriter.h"
#include "support/Text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace orv::uiqa::MacUiQaTerminalCleanupContract {

using MacUiQaAuthorizationValidator::isLowercaseHex;
using MacUiQaAuthorizationValidator::isPositiveDecimal;
using MacUiQaAuthorizationValidator::unique;

namespace {

// One row of a check table: the code appended when the rule fails for the input.
template <typename Input>
struct Rule {
  // The reason code added when `fails` returns true; it points at a string literal.
  const char* code;
  // A captureless lambda converts to this plain function pointer, which is why every table row
  // below can be written as a lambda.
  bool (*fails)(const Input&);
};

// Runs every rule in table order; none stops the others.
template <typename Input, std::size_t count>
void appendFailures(const std::array<Rule<Input>, count>& rules, const Input& input, ReasonList& reasons) {
  // Rows are tested in array order, so codes are appended in table order.
  for (const Rule<Input>& rule : rules) {
    if (rule.fails(input)) reasons.emplace_back(rule.code);
  }
}

// Concatenates without removing duplicates; callers that merge several lists run `unique`
// afterwards.
void append(ReasonList& reasons, const ReasonList& more) { reasons.insert(reasons.end(), more.begin(), more.end()); }

// Accepts both upper and lower case, as isUUIDText allows. The lowercase-only digests are checked
// with isLowercaseHex instead.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool equal(std::string_view a, std::string_view b) { return canonicallyEqual(a, b); }

// Ordinals count from 1 up to the budget inclusive. With a budget of 3, ordinals 1, 2 and 3 pass
// and 0 or 4 fail; a budget below 1 fails every ordinal.
bool ordinalOutsideBudget(int64_t launchOrdinal, int64_t launchBudget) {
  return launchOrdinal < 1 || launchBudget < launchOrdinal;
}

// The smallest ordinal has no predecessor, so no accounted ordinal can precede it.
bool notRightAfter(int64_t previousAccountedLaunchOrdinal, int64_t launchOrdinal) {
  // The minimum test comes first, so `launchOrdinal - 1` is never evaluated where it would
  // overflow. Example: previous 2 with ordinal 3 passes; previous 1 with ordinal 3, or previous 3
  // with ordinal 3, fails.
  return launchOrdinal == std::numeric_limits<int64_t>::min() || previousAccountedLaunchOrdinal != launchOrdinal - 1;
}

// Earlier than `from`, or at or after `until`.
bool outside(Instant instant, Instant from, Instant until) { return instant < from || instant >= until; }

// A record's window fails unless issuedAt <= createdAt < outerDeadlineAt <= expiresAt.
bool recordWindowFails(Instant issuedAt, Instant expiresAt, Instant createdAt, Instant outerDeadlineAt) {
  return outside(createdAt, issuedAt, expiresAt) || outerDeadlineAt <= createdAt || outerDeadlineAt > expiresAt;
}

// Same length, and texts equal pairwise in order.
bool sameTexts(const TextList& a, const TextList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return equal(x, y); });
}

// The facts gathered before a launch. preLaunchReasons packs its arguments into one of these so
// that each rule takes a single input.
struct PreLaunch {
  int64_t launchOrdinal;
  int64_t launchBudget;
  int64_t previousAccountedLaunchOrdinal;
  bool fixedPathClear;
  bool previousRecordFinalized;
  bool previousLaunchTicketRevoked;
};

// Three independent rules, so a launch that is both out of budget and out of sequence reports both
// codes.
const std::array<Rule<PreLaunch>, 3> preLaunchRules{{
    {"terminal_cleanup_launch_ordinal_invalid",
     [](const PreLaunch& in) { return ordinalOutsideBudget(in.launchOrdinal, in.launchBudget); }},
    {"terminal_cleanup_launch_reservation_failed",
     [](const PreLaunch& in) { return notRightAfter(in.previousAccountedLaunchOrdinal, in.launchOrdinal); }},
    {"terminal_cleanup_previous_lifecycle_incomplete",
     [](const PreLaunch& in) {
       // All three lifecycle facts must hold; any one of them being false gives this same code.
       return !in.fixedPathClear || !in.previousRecordFinalized || !in.previousLaunchTicketRevoked;
     }},
}};

// Holds references and views into the caller's arguments, so it must not outlive the
// makeLaunchTicket call that builds it.
struct TicketRequest {
  const MacUiQaRunPermit& permit;
  const MacUiQaEnrollment& enrollment;
  const MacUiQaHostFacts& hostFacts;
  std::string_view launchReservationId;
  std::string_view launchTicketId;
  int64_t launchOrdinal;
  std::string_view authorizationBindingSha256;
  Instant createdAt;
};

// The enrolled user, and the host's effective and console users, are all the one testing account.
bool testingIdentityFails(const MacUiQaEnrollment& enrollment, const MacUiQaHostFacts& host) {
  const auto isTesting = [](const std::string& user) { return equal(user, "testing"); };
  const bool namesTesting = isTesting(enrollment.effectiveUser) && isTesting(enrollment.consoleUser) &&
                            isTesting(host.effectiveUser) && isTesting(host.consoleUser);
  // The enrolled uid and gid must equal both the host's effective ids and its console ids.
  // Example: enrollment uid 501 with host effective uid 501 but console uid 502 fails.
  const bool oneUser = enrollment.effectiveUid == host.effectiveUid && enrollment.effectiveGid == host.effectiveGid &&
                       host.consoleUid == enrollment.effectiveUid && host.consoleGid == enrollment.effectiveGid;
  // Ids below 1 fail, which excludes uid and gid 0.
  return !namesTesting || !oneUser || enrollment.effectiveUid < 1 || enrollment.effectiveGid < 1;
}

// The rules a new ticket's inputs must pass. Their seven codes are distinct, and the Aqua session
// must be strictly positive.
const std::array<Rule<TicketRequest>, 7> ticketRequestRules{{
    {"terminal_cleanup_launch_ordinal_invalid",
     [](const TicketRequest& in) { return ordinalOutsideBudget(in.launchOrdinal, in.permit.actionBudget.launch); }},
    {"terminal_cleanup_launch_ticket_id_invalid",
     [](const TicketRequest& in) { return !isUUIDText(in.launchTicketId); }},
    {"terminal_cleanup_launch_reservation_id_invalid",
     [](const TicketRequest& in) { return !isUUIDText(in.launchReservationId); }},
    {"terminal_cleanup_testing_identity_invalid",
     [](const TicketRequest& in) { return testingIdentityFails(in.enrollment, in.hostFacts); }},
    {"terminal_cleanup_aqua_session_invalid", [](const TicketRequest& in) { return in.hostFacts.aquaSessionId <= 0; }},
    {"terminal_cleanup_authorization_binding_invalid",
     [](const TicketRequest& in) { return !isLowercaseHex(in.authorizationBindingSha256, 64); }},
    {"terminal_cleanup_launch_ticket_time_invalid",
     [](const TicketRequest& in) { return outside(in.createdAt, in.permit.issuedAt, in.permit.expiresAt); }},
}};

// Ties a presented ticket to what it is checked against. The ordinal and binding come from the
// caller; for a stored record they are the record's own.
struct PresentedTicket {
  const MacUiQaTerminalCleanupLaunchTicket& ticket;
  const MacUiQaRunPermit& permit;
  int64_t launchOrdinal;
  std::string_view authorizationBindingSha256;
};

// Fifteen rules over the presented ticket. Each boolean flag it tests must be true, and these are
// exactly the flags makeLaunchTicket sets.
const std::array<Rule<PresentedTicket>, 15> presentedTicketRules{{
    {"terminal_cleanup_launch_ticket_schema_invalid",
     [](const PresentedTicket& in) { return !equal(in.ticket.schema, MacUiQaSchemas::terminalCleanupLaunchTicket); }},
    {"terminal_cleanup_launch_ticket_id_invalid",
     [](const PresentedTicket& in) { return !isUUIDText(in.ticket.launchTicketId); }},
    {"terminal_cleanup_launch_reservation_id_invalid",
     [](const PresentedTicket& in) { return !isUUIDText(in.ticket.launchReservationId); }},
    {"terminal_cleanup_launch_ticket_authorization_mismatch",
     [](const PresentedTicket& in) {
       // Compares the text only; whether the binding is well formed is tested by each caller's own
       // rules.
       return !equal(in.ticket.authorizationBindingSha256, in.authorizationBindingSha256);
     }},
    {"terminal_cleanup_launch_ticket_record_mismatch",
     [](const PresentedTicket& in) {
       // The expected record id is recomputed from the permit and the ordinal. For example, permit
       // id "P" with generation 2 and ordinal 1 must read "P:2:1".
       return !equal(in.ticket.expectedRecordId, recordId(in.permit, in.launchOrdinal));
     }},
    {"terminal_cleanup_launch_ticket_permit_mismatch",
     [](const PresentedTicket& in) {
       return !equal(in.ticket.permitId, in.permit.permitId) || !equal(in.ticket.testCase, in.permit.testCase);
     }},
    {"terminal_cleanup_launch_ticket_run_mismatch",
     [](const PresentedTicket& in) {
       // The launch ordinal is part of the run binding, so a ticket issued for ordinal 1 fails
       // this row when presented for ordinal 2.
       return !equal(in.ticket.runSessionId, in.permit.runSessionId) ||
              in.ticket.runGeneration != in.permit.runGeneration || in.ticket.launchOrdinal != in.launchOrdinal;
     }},
    {"terminal_cleanup_testing_identity_invalid",
     [](const PresentedTicket& in) { return in.ticket.testingUid < 1 || in.ticket.testingGid < 1; }},
    {"terminal_cleanup_aqua_session_invalid", [](const PresentedTicket& in) { return in.ticket.aquaSessionId < 1; }},
    {"terminal_cleanup_launch_ticket_time_invalid",
     [](const PresentedTicket& in) { return outside(in.ticket.createdAt, in.permit.issuedAt, in.permit.expiresAt); }},
    {"terminal_cleanup_peer_exit_monitor_missing",
     [](const PresentedTicket& in) { return !in.ticket.peerExitMonitorActive; }},
    {"terminal_cleanup_spawn_not_suspended", [](const PresentedTicket& in) { return !in.ticket.spawnedSuspended; }},
    {"terminal_cleanup_launch_services_request_forbidden",
     [](const PresentedTicket& in) { return !in.ticket.noPendingLaunchServicesRequest; }},
    {"terminal_cleanup_spawn_not_daemon_owned",
     [](const PresentedTicket& in) { return !in.ticket.fixedDaemonOwnedSpawn || !in.ticket.daemonOwned; }},
    {"terminal_cleanup_launch_ticket_authority_widened",
     [](const PresentedTicket& in) { return !in.ticket.noLaunchOrUiAuthority; }},
}};

// The input of the runtime check. The ticket supplies the testing uid, gid and Aqua session the
// process must run under.
struct MeasuredRuntime {
  const MacUiQaTerminalRuntimeIdentity& identity;
  const MacUiQaCandidate& candidate;
  const MacUiQaTerminalCleanupLaunchTicket& ticket;
};

// Fourteen rows, but runtime_audit_token_invalid appears twice: once for a malformed token digest
// and once for an unauthenticated token. The unique call in runtimeReasons leaves at most one
// copy.
const std::array<Rule<MeasuredRuntime>, 14> runtimeRules{{
    {"runtime_pid_invalid", [](const MeasuredRuntime& in) { return in.identity.processId <= 1; }},
    // The whole text: 1 to 20 digits without a leading zero, nothing before or after.
    {"runtime_start_time_invalid",
     [](const MeasuredRuntime& in) { return !isPositiveDecimal(in.identity.processStartTimeMicros, 20); }},
    {"runtime_audit_token_invalid",
     [](const MeasuredRuntime& in) {
       // The token digest must be 64 lowercase hex characters, and the token's pid version must be
       // positive.
       return !isLowercaseHex(in.identity.auditTokenSha256, 64) || in.identity.auditTokenPidVersion <= 0;
     }},
    {"runtime_executable_path_mismatch",
     [](const MeasuredRuntime& in) {
       // The path is compared with one fixed path, not with the candidate's bundle path.
       return !equal(in.identity.executablePath, MacUiQaFixedPaths::sealedAppExecutable);
     }},
    {"runtime_executable_hash_mismatch",
     [](const MeasuredRuntime& in) { return !equal(in.identity.executableSha256, in.candidate.executableSha256); }},
    {"runtime_cdhash_invalid",
     [](const MeasuredRuntime& in) { return !isLowercaseHex(in.identity.executableCdHash, 40); }},
    {"runtime_bundle_id_mismatch",
     [](const MeasuredRuntime& in) { return !equal(in.identity.bundleIdentifier, in.candidate.bundleIdentifier); }},
    {"runtime_drop_identity_invalid",
     [](const MeasuredRuntime& in) {
       // The process must run as exactly the ticket's testing uid and gid; matching either one
       // alone fails.
       return in.identity.effectiveUid != in.ticket.testingUid || in.identity.effectiveGid != in.ticket.testingGid;
     }},
    {"runtime_aqua_session_invalid",
     [](const MeasuredRuntime& in) { return in.identity.aquaSessionId != in.ticket.aquaSessionId; }},
    {"runtime_process_group_invalid", [](const MeasuredRuntime& in) { return in.identity.processGroupId <= 1; }},
    {"runtime_not_daemon_discovered", [](const MeasuredRuntime& in) { return !in.identity.discoveredByRootDaemon; }},
    {"runtime_process_group_unbound",
     [](const MeasuredRuntime& in) { return !in.identity.descendantOfAuthenticatedProcessGroup; }},
    {"runtime_audit_token_invalid", [](const MeasuredRuntime& in) { return !in.identity.auditTokenAuthenticated; }},
    {"runtime_code_identity_invalid", [](const MeasuredRuntime& in) { return !in.identity.codeIdentityVerified; }},
}};

// A candidate field the permit carries under the same name, and the code for a disagreement.
struct SharedCandidateField {
  const char* code;
  // These member pointers let one loop read the same-named field from a permit and from a
  // candidate.
  std::string MacUiQaRunPermit::*permit;
  std::string MacUiQaCandidate::*candidate;
};

// Eight fields, each with its own code, so permitCandidateReasons needs no deduplication.
const std::array<SharedCandidateField, 8> sharedCandidateFields{{
    {"terminal_cleanup_candidate_mismatch", &MacUiQaRunPermit::candidateId, &MacUiQaCandidate::candidateId},
    {"terminal_cleanup_source_sha_mismatch", &MacUiQaRunPermit::sourceSha, &MacUiQaCandidate::sourceSha},
    {"terminal_cleanup_source_tree_mismatch", &MacUiQaRunPermit::sourceTreeObject, &MacUiQaCandidate::sourceTreeObject},
    {"terminal_cleanup_approval_mismatch", &MacUiQaRunPermit::approvalId, &MacUiQaCandidate::approvalId},
    {"terminal_cleanup_approval_payload_mismatch", &MacUiQaRunPermit::approvalPayloadSha256,
     &MacUiQaCandidate::approvalPayloadSha256},
    {"terminal_cleanup_bundle_path_mismatch", &MacUiQaRunPermit::bundlePath, &MacUiQaCandidate::bundlePath},
    {"terminal_cleanup_bundle_id_mismatch", &MacUiQaRunPermit::bundleIdentifier, &MacUiQaCandidate::bundleIdentifier},
    {"terminal_cleanup_executable_hash_mismatch", &MacUiQaRunPermit::executableSha256,
     &MacUiQaCandidate::executableSha256},
}};

// The input of the record's own rules in makeRecord. It borrows the permit by reference.
struct RecordRequest {
  const MacUiQaRunPermit& permit;
  int64_t launchOrdinal;
  std::string_view authorizationBindingSha256;
  Instant createdAt;
  Instant outerDeadlineAt;
};

// The record's own rules, between the ticket's and the candidate's.
const std::array<Rule<RecordRequest>, 3> recordRequestRules{{
    {"terminal_cleanup_authorization_binding_invalid",
     [](const RecordRequest& in) { return !isLowercaseHex(in.authorizationBindingSha256, 64); }},
    {"terminal_cleanup_launch_ordinal_invalid",
     [](const RecordRequest& in) { return ordinalOutsideBudget(in.launchOrdinal, in.permit.actionBudget.launch); }},
    {"terminal_cleanup_time_window_invalid",
     [](const RecordRequest& in) {
       // Uses the permit's live window. The stored-record check later runs the same test on the
       // record's copies of that window.
       return recordWindowFails(in.permit.issuedAt, in.permit.expiresAt, in.createdAt, in.outerDeadlineAt);
     }},
}};

struct BoundRecord {
  const MacUiQaTerminalCleanupRecord& record;
  const MacUiQaRunPermit& permit;
  const MacUiQaCandidate& candidate;
};

// The stored record's copies: the run's from the permit, the build's from the candidate itself (the
// permit's own candidate fields are compared with the candidate before these).
const std::array<Rule<BoundRecord>, 14> recordBindingRules{{
    {"terminal_cleanup_permit_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.permitId, in.permit.permitId); }},
    {"terminal_cleanup_campaign_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.campaignId, in.permit.campaignId); }},
    {"terminal_cleanup_case_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.testCase, in.permit.testCase); }},
    {"terminal_cleanup_record_candidate_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.candidateId, in.candidate.candidateId); }},
    {"terminal_cleanup_record_source_sha_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.sourceSha, in.candidate.sourceSha); }},
    {"terminal_cleanup_record_source_tree_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.sourceTreeObject, in.candidate.sourceTreeObject); }},
    {"terminal_cleanup_record_approval_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.approvalId, in.candidate.approvalId); }},
    {"terminal_cleanup_record_approval_payload_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.approvalPayloadSha256, in.candidate.approvalPayloadSha256); }},
    {"terminal_cleanup_record_bundle_path_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.bundlePath, in.candidate.bundlePath); }},
    {"terminal_cleanup_record_bundle_id_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.bundleIdentifier, in.candidate.bundleIdentifier); }},
    {"terminal_cleanup_record_executable_hash_mismatch",
     [](const BoundRecord& in) { return !equal(in.record.executableSha256, in.candidate.executableSha256); }},
    {"terminal_cleanup_run_binding_mismatch",
     [](const BoundRecord& in) {
       // Either a different session id or a different generation gives this one code.
       return !equal(in.record.runSessionId, in.permit.runSessionId) ||
              in.record.runGeneration != in.permit.runGeneration;
     }},
    {"terminal_cleanup_capability_binding_mismatch",
     [](const BoundRecord& in) {
       return !equal(in.record.capabilityChannelBindingSha256, in.permit.capabilityChannelBindingSha256);
     }},
    {"terminal_cleanup_permit_window_mismatch",
     [](const BoundRecord& in) {
       // Both ends of the window must match exactly as instants.
       return in.record.permitIssuedAt != in.permit.issuedAt || in.record.permitExpiresAt != in.permit.expiresAt;
     }},
}};

// The record is file.document, held as its own member so that rows can read it directly.
struct StoredRecord {
  const MacUiQaTerminalCleanupRecordFile& file;
  const MacUiQaRunPermit& permit;
  const MacUiQaCandidate& candidate;
  // The ticket held for this launch, or the record's own copy in its place.
  const MacUiQaTerminalCleanupLaunchTicket& ticket;
  const MacUiQaTerminalCleanupRecord& record;
};

// One row of the stored-record checks: a rule with its code, or a whole check list whose codes it adds.
struct StoredRecordRow {
  // Set only for a rule row; null for a check-list row.
  const char* code;
  bool (*fails)(const StoredRecord&);
  // Set only for a check-list row. validationReasons tests this pointer first to tell the two
  // kinds of row apart.
  ReasonList (*checks)(const StoredRecord&);
};

// Each of these two constructors leaves the other kind's members null, which the dispatch in
// validationReasons relies on.
constexpr StoredRecordRow rule(const char* code, bool (*fails)(const StoredRecord&)) { return {code, fails, nullptr}; }
constexpr StoredRecordRow checkList(ReasonList (*checks)(const StoredRecord&)) { return {nullptr, nullptr, checks}; }

// Any one of these file properties, or ancestors not reported as ancestorsSafe, fails the file
// with a single code.
bool metadataUnsafe(const MacUiQaTerminalCleanupFileMetadata& m) {
  return m.hasExtendedAcl || m.hasSpecialModeBits || m.hasMultipleHardLinks || m.hasExtendedAttributes ||
         m.hasUnexpectedFileFlags || !m.ancestorsSafe;
}

// Twenty-two rows run in order with no early stop. A rule row adds one code, a check-list row adds
// the codes of a whole helper list, and validationReasons deduplicates the merged result.
const std::array<StoredRecordRow, 22> storedRecordRows{{
    // The file: the fixed path (as written, never normalised), root's, 0600, a regular file, nothing unusual.
    rule("terminal_cleanup_path_invalid",
         [](const StoredRecord& in) { return !equal(in.file.path, MacUiQaFixedPaths::terminalCleanup); }),
    rule("terminal_cleanup_not_root_owned", [](const StoredRecord& in) { return in.file.metadata.uid != 0; }),
    rule("terminal_cleanup_mode_invalid", [](const StoredRecord& in) { return in.file.metadata.permissions != 0600; }),
    rule("terminal_cleanup_file_type_invalid",
         [](const StoredRecord& in) { return !in.file.metadata.isRegularFile || in.file.metadata.isSymbolicLink; }),
    rule("terminal_cleanup_metadata_unsafe", [](const StoredRecord& in) { return metadataUnsafe(in.file.metadata); }),
    // The record and the launch it arms.
    rule("terminal_cleanup_schema_invalid",
         [](const StoredRecord& in) { return !equal(in.record.schema, MacUiQaSchemas::terminalCleanup); }),
    rule("terminal_cleanup_state_invalid", [](const StoredRecord& in) { return !equal(in.record.state, "armed"); }),
    rule("terminal_cleanup_authorization_binding_invalid",
         [](const StoredRecord& in) { return !isLowercaseHex(in.record.authorizationBindingSha256, 64); }),
    // The held ticket, judged with the record's own ordinal and binding.
    checkList([](const StoredRecord& in) {
      return launchTicketReasons(in.ticket, in.permit, in.record.launchOrdinal, in.record.authorizationBindingSha256);
    }),
    rule("terminal_cleanup_record_id_mismatch",
         [](const StoredRecord& in) {
           // Recomputed from the permit and the record's own ordinal, the same derivation
           // makeRecord used.
           return !equal(in.record.recordId, recordId(in.permit, in.record.launchOrdinal));
         }),
    checkList([](const StoredRecord& in) { return recordBindingReasons(in.record, in.permit, in.candidate); }),
    rule("terminal_cleanup_launch_ordinal_invalid",
         [](const StoredRecord& in) {
           // The ordinal is checked against the permit's launch budget, not against any copy held
           // in the record.
           return ordinalOutsideBudget(in.record.launchOrdinal, in.permit.actionBudget.launch);
         }),
    // The record's own copies of the permit's window, which the binding rows tie to the permit.
    rule("terminal_cleanup_time_window_invalid",
         [](const StoredRecord& in) {
           // Example: copies issued at 0 and expiring at 100, with creation at 10 and deadline at
           // 100, pass. A deadline of 101 fails, and so does a creation at 100.
           return recordWindowFails(in.record.permitIssuedAt, in.record.permitExpiresAt, in.record.createdAt,
                                    in.record.outerDeadlineAt);
         }),
    // The process against the user and session of the ticket the record carries.
    checkList([](const StoredRecord& in) {
      return runtimeReasons(in.record.runtimeIdentity, in.candidate, in.record.launchTicket);
    }),
    rule("terminal_cleanup_launch_ticket_embedded_mismatch",
         [](const StoredRecord& in) { return !(in.record.launchTicket == in.ticket); }),
    rule("terminal_cleanup_launch_reservation_id_mismatch",
         [](const StoredRecord& in) { return !equal(in.record.launchReservationId, in.ticket.launchReservationId); }),
    rule("terminal_cleanup_launch_ticket_id_mismatch",
         [](const StoredRecord& in) { return !equal(in.record.launchTicketId, in.ticket.launchTicketId); }),
    // An identity edited after the record was made no longer matches the digest taken then.
    rule("terminal_cleanup_runtime_identity_binding_mismatch",
         [](const StoredRecord& in) {
           return !equal(in.record.runtimeIdentityBindingSha256,
                         runtimeIdentityBindingSha256(in.record.runtimeIdentity));
         }),
    // How the cleanup may go: exactly the fixed scope, lists (in order) and no authority.
    rule("terminal_cleanup_signal_scope_invalid",
         [](const StoredRecord& in) { return !equal(in.record.signalScope, "exact-runtime-only"); }),
    rule("terminal_cleanup_signals_invalid",
         [](const StoredRecord& in) { return !sameTexts(in.record.allowedSignals, allowedSignals()); }),
    rule("terminal_cleanup_triggers_invalid",
         [](const StoredRecord& in) { return !sameTexts(in.record.triggers, triggers()); }),
    rule("terminal_cleanup_authority_widened", [](const StoredRecord& in) { return !in.record.noLaunchOrUiAuthority; }),
}};

using Trigger = MacUiQaTerminalCleanupTrigger;
using Record = MacUiQaTerminalCleanupRecord;

// A kind of trigger, and what must be observed for it to hold.
struct TriggerKind {
  const char* kind;
  // The code returned when a trigger of this kind is given but its fact does not hold.
  // permit-expired and outer-deadline share one code.
  const char* notReached;
  // Receives the trigger and the armed record. The time kinds compare the trigger's observedAt
  // with an instant stored in the record, and equality counts as reached.
  bool (*holds)(const Trigger&, const Record&);
};

// In the order of `triggers()`, which is made from this table. Each kind looks only at its own fact.
const std::array<TriggerKind, 5> triggerKinds{{
    {"permit-expired", "terminal_cleanup_trigger_not_reached",
     [](const Trigger& g, const Record& d) { return g.observedAt >= d.permitExpiresAt; }},
    {"peer-exit", "terminal_cleanup_peer_still_connected",
     [](const Trigger& g, const Record&) { return !g.peerConnected; }},
    {"stop-latched", "terminal_cleanup_stop_not_latched",
     [](const Trigger& g, const Record&) { return g.stopLatched; }},
    {"case-stop", "terminal_cleanup_case_stop_missing",
     [](const Trigger& g, const Record&) { return g.caseStopRequested; }},
    {"outer-deadline", "terminal_cleanup_trigger_not_reached",
     [](const Trigger& g, const Record& d) { return g.observedAt >= d.outerDeadlineAt; }},
}};

}  // namespace

// Positions 8, 13, 18 and 23 must be '-' and every other position a hex digit. A 36-character text
// with its first '-' at index 9 instead of 8 fails.
bool isUUIDText(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPlace ? text[i] != '-' : !isHexDigit(text[i])) return false;
  }
  return true;
}

// Nothing is escaped: a permitId that itself contains ':' is inserted unchanged.
std::string recordId(const MacUiQaRunPermit& permit, int64_t launchOrdinal) {
  return permit.permitId + ":" + std::to_string(permit.runGeneration) + ":" + std::to_string(launchOrdinal);
}

// Built once from triggerKinds on the first call, so its order and contents always follow that
// table. A stored record must carry exactly this list.
const TextList& triggers() {
  static const TextList kinds = [] {
    TextList list;
    for (const TriggerKind& known : triggerKinds) list.emplace_back(known.kind);
    return list;
  }();
  return kinds;
}

// The fixed order is TERM then KILL, and a stored record must hold these two in that order.
const TextList& allowedSignals() {
  static const TextList signals{"TERM", "KILL"};
  return signals;
}

// Returns every failing code without deduplication; the three codes are distinct.
ReasonList preLaunchReasons(int64_t launchOrdinal, int64_t launchBudget, int64_t previousAccountedLaunchOrdinal,
                            bool fixedPathClear, bool previousRecordFinalized, bool previousLaunchTicketRevoked) {
  ReasonList reasons;
  appendFailures(preLaunchRules,
                 PreLaunch{launchOrdinal, launchBudget, previousAccountedLaunchOrdinal, fixedPathClear,
                           previousRecordFinalized, previousLaunchTicketRevoked},
                 reasons);
  return reasons;
}

// Checks all seven request rules first and returns no ticket, only the reasons, if any rule fails.
// Otherwise it fills a blank ticket.
MacUiQaTerminalCleanupTicketCreation makeLaunchTicket(const MacUiQaRunPermit& permit,
                                                      const MacUiQaEnrollment& enrollment,
                                                      const MacUiQaHostFacts& hostFacts,
                                                      std::string_view launchReservationId,
                                                      std::string_view launchTicketId, int64_t launchOrdinal,
                                                      std::string_view authorizationBindingSha256, Instant createdAt) {
  ReasonList reasons;
  appendFailures(ticketRequestRules,
                 TicketRequest{permit, enrollment, hostFacts, launchReservationId, launchTicketId, launchOrdinal,
                               authorizationBindingSha256, createdAt},
                 reasons);
  reasons = unique(reasons);
  if (!reasons.empty()) return {std::nullopt, std::move(reasons)};

  // Fields not assigned below keep whatever the blank record gives them.
  auto ticket = MacUiQaRecordAccess::blank<MacUiQaTerminalCleanupLaunchTicket>();
  ticket.schema = MacUiQaSchemas::terminalCleanupLaunchTicket;
  ticket.launchTicketId = launchTicketId;
  ticket.authorizationBindingSha256 = authorizationBindingSha256;
  ticket.expectedRecordId = recordId(permit, launchOrdinal);
  ticket.permitId = permit.permitId;
  ticket.testCase = permit.testCase;
  ticket.runSessionId = permit.runSessionId;
  ticket.runGeneration = permit.runGeneration;
  ticket.launchOrdinal = launchOrdinal;
  ticket.launchReservationId = launchReservationId;
  // The testing ids come from the enrollment, which the identity rule already required to equal
  // the host's effective and console ids.
  ticket.testingUid = enrollment.effectiveUid;
  ticket.testingGid = enrollment.effectiveGid;
  ticket.aquaSessionId = hostFacts.aquaSessionId;
  ticket.createdAt = createdAt;
  // Each of these flags is one that presentedTicketRules requires to be true.
  ticket.peerExitMonitorActive = true;
  ticket.spawnedSuspended = true;
  ticket.noPendingLaunchServicesRequest = true;
  ticket.fixedDaemonOwnedSpawn = true;
  ticket.daemonOwned = true;
  ticket.noLaunchOrUiAuthority = true;
  return {std::move(ticket), {}};
}

ReasonList launchTicketReasons(const MacUiQaTerminalCleanupLaunchTicket& ticket, const MacUiQaRunPermit& permit,
                               int64_t launchOrdinal, std::string_view authorizationBindingSha256) {
  ReasonList reasons;
  appendFailures(presentedTicketRules, PresentedTicket{ticket, permit, launchOrdinal, authorizationBindingSha256},
                 reasons);
  return unique(reasons);
}

ReasonList runtimeReasons(const MacUiQaTerminalRuntimeIdentity& identity, const MacUiQaCandidate& candidate,
                          const MacUiQaTerminalCleanupLaunchTicket& ticket) {
  ReasonList reasons;
  appendFailures(runtimeRules, MeasuredRuntime{identity, candidate, ticket}, reasons);
  return unique(reasons);
}

ReasonList permitCandidateReasons(const MacUiQaRunPermit& permit, const MacUiQaCandidate& candidate) {
  ReasonList reasons;
  for (const SharedCandidateField& shared : sharedCandidateFields) {
    if (!equal(permit.*shared.permit, candidate.*shared.candidate)) reasons.emplace_back(shared.code);
  }
  return reasons;
}

MacUiQaTerminalCleanupCreation makeRecord(const MacUiQaRunPermit& permit, const MacUiQaCandidate& candidate,
                                          const MacUiQaTerminalCleanupLaunchTicket& launchTicket,
                                          const MacUiQaTerminalRuntimeIdentity& runtimeIdentity, int64_t launchOrdinal,
                                          std::string_view authorizationBindingSha256, Instant createdAt,
                                          Instant outerDeadlineAt) {
  // Runs four lists in order: runtime, ticket, the record's own rules, then permit against
  // candidate. All reasons are collected before anything is decided.
  ReasonList reasons = runtimeReasons(runtimeIdentity, candidate, launchTicket);
  append(reasons, launchTicketReasons(launchTicket, permit, launchOrdinal, authorizationBindingSha256));
  appendFailures(recordRequestRules,
                 RecordRequest{permit, launchOrdinal, authorizationBindingSha256, createdAt, outerDeadlineAt}, reasons);
  append(reasons, permitCandidateReasons(permit, candidate));
  // A single unique over the merged list; any remaining reason means no record is made.
  reasons = unique(reasons);
  if (!reasons.empty()) return {std::nullopt, std::move(reasons)};

  auto record = MacUiQaRecordAccess::blank<MacUiQaTerminalCleanupRecord>();
  record.schema = MacUiQaSchemas::terminalCleanup;
  record.recordId = recordId(permit, launchOrdinal);
  record.state = "armed";
  record.authorizationBindingSha256 = authorizationBindingSha256;
  // The candidate's fields are compared with the permit's above, never copied.
  record.permitId = permit.permitId;
  record.campaignId = permit.campaignId;
  record.testCase = permit.testCase;
  record.candidateId = permit.candidateId;
  record.sourceSha = permit.sourceSha;
  record.sourceTreeObject = permit.sourceTreeObject;
  record.approvalId = permit.approvalId;
  record.approvalPayloadSha256 = permit.approvalPayloadSha256;
  record.bundlePath = permit.bundlePath;
  record.bundleIdentifier = permit.bundleIdentifier;
  record.executableSha256 = permit.executableSha256;
  record.runSessionId = permit.runSessionId;
  record.runGeneration = permit.runGeneration;
  record.capabilityChannelBindingSha256 = permit.capabilityChannelBindingSha256;
  record.launchReservationId = launchTicket.launchReservationId;
  record.launchTicketId = launchTicket.launchTicketId;
  // The whole ticket is stored alongside its two ids. Validation later compares both the copy and
  // the ids with the held ticket.
  record.launchTicket = launchTicket;
  record.launchOrdinal = launchOrdinal;
  record.runtimeIdentity = runtimeIdentity;
  // The digest taken at creation, which a stored-record row recomputes from the stored identity.
  record.runtimeIdentityBindingSha256 = runtimeIdentityBindingSha256(runtimeIdentity);
  record.createdAt = createdAt;
  record.permitIssuedAt = permit.issuedAt;
  record.permitExpiresAt = permit.expiresAt;
  record.outerDeadlineAt = outerDeadlineAt;
  // These three values and the authority flag are exactly what the final stored-record rows
  // demand.
  record.signalScope = "exact-runtime-only";
  record.allowedSignals = allowedSignals();
  record.triggers = triggers();
  record.noLaunchOrUiAuthority = true;
  return {std::move(record), {}};
}

// Hashes the compact, key-sorted JSON encoding of the identity. The key order is therefore fixed,
// and recomputing over an unchanged identity gives the same digest.
std::string runtimeIdentityBindingSha256(const MacUiQaTerminalRuntimeIdentity& identity) {
  // The identity holds no instant and no number that is not an integer, so the lenient writer has
  // nothing it could refuse.
  return sha256Hex(writeJSON(encodeRecord(identity), compactSortedLenientJSON));
}

ReasonList recordBindingReasons(const MacUiQaTerminalCleanupRecord& record, const MacUiQaRunPermit& permit,
                                const MacUiQaCandidate& candidate) {
  // Permit-against-candidate codes come first, then the codes for the record's copies. No
  // deduplication happens here.
  ReasonList reasons = permitCandidateReasons(permit, candidate);
  appendFailures(recordBindingRules, BoundRecord{record, permit, candidate}, reasons);
  return reasons;
}

ReasonList validationReasons(const MacUiQaTerminalCleanupRecordFile& file, const MacUiQaRunPermit& permit,
                             const MacUiQaCandidate& candidate,
                             const std::optional<MacUiQaTerminalCleanupLaunchTicket>& launchTicket) {
  const MacUiQaTerminalCleanupRecord& record = file.document;
  // With no held ticket, the record's embedded copy stands in, so the embedded-mismatch row
  // compares that copy with itself.
  const StoredRecord stored{file, permit, candidate, launchTicket ? *launchTicket : record.launchTicket, record};
  ReasonList reasons;
  for (const StoredRecordRow& row : storedRecordRows) {
    // A non-null check list marks a check-list row; otherwise the row is a rule, and its `fails`
    // pointer is called.
    if (row.checks != nullptr) {
      append(reasons, row.checks(stored));
    } else if (row.fails(stored)) {
      reasons.emplace_back(row.code);
    }
  }
  // Helper lists and rule rows are merged, then deduplicated once.
  return unique(reasons);
}

ReasonList triggerReasons(const MacUiQaTerminalCleanupTrigger& trigger, const MacUiQaTerminalCleanupRecord& record) {
  // The first table row whose kind equals the trigger's kind decides the result. For example, a
  // peer-exit trigger with peerConnected true yields terminal_cleanup_peer_still_connected.
  for (const TriggerKind& known : triggerKinds) {
    if (!equal(trigger.kind, known.kind)) continue;
    if (known.holds(trigger, record)) return {};
    return {known.notReached};
  }
  // Reached only when no known kind matched the trigger.
  return {"terminal_cleanup_trigger_invalid"};
}

MacUiQaTerminalCleanupStep nextStep(const MacUiQaTerminalCleanupRecordFile& file, const MacUiQaRunPermit& permit,
                                    const MacUiQaCandidate& candidate,
                                    const std::optional<MacUiQaTerminalCleanupLaunchTicket>& launchTicket,
                                    const std::optional<MacUiQaTerminalRuntimeIdentity>& observedRuntimeIdentity,
                                    bool termSent, bool killSent) {
  using Step = MacUiQaTerminalCleanupStep;
  // Any validation reason denies the step before the signals are even considered.
  if (!validationReasons(file, permit, candidate, launchTicket).empty()) return Step::deny;
  // KILL without TERM before it: the caller's account of the signals cannot be trusted.
  if (killSent && !termSent) return Step::deny;
  // No process observed under the recorded identity, so there is nothing left to signal.
  if (!observedRuntimeIdentity) return Step::complete;
  // Compares the whole identity, not only the process id.
  if (*observedRuntimeIdentity == file.document.runtimeIdentity) {
    // KILL was already sent and the same process is still observed, so the step is deny rather
    // than another signal.
    if (killSent) return Step::deny;
    // TERM comes first; KILL is chosen only on a step after TERM was sent.
    return termSent ? Step::signalKill : Step::signalTerm;
  }
  // Another process holds the recorded id: the recorded one is gone, and the other is never signalled.
  return Step::complete;
}

MacUiQaTerminalCleanupLaunchStep postRecordLaunchStep(const MacUiQaTerminalCleanupRecordFile& file,
                                                      const MacUiQaRunPermit& permit, const MacUiQaCandidate& candidate,
                                                      const MacUiQaTerminalCleanupLaunchTicket& launchTicket,
                                                      bool authorizationCurrent, bool peerConnected) {
  using Step = MacUiQaTerminalCleanupLaunchStep;
  // Tested before validation, so validation runs only when both facts hold. Either one false
  // discards the suspended process, even with a valid record.
  if (!authorizationCurrent || !peerConnected) return Step::discardSuspendedRuntime;
  return validationReasons(file, permit, candidate, launchTicket).empty() ? Step::resumeExactRuntime
                                                                          : Step::discardSuspendedRuntime;
}

}  // namespace orv::uiqa::MacUiQaTerminalCleanupContract
