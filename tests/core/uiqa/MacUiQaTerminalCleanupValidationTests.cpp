// The stopping half of the cleanup contract: validating a stored record file, judging triggers, and the
// steps that resume, signal or leave the launched process.

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupContract.h"

#include "tests/core/uiqa/UiQaCleanupSamples.h"
#include "tests/core/uiqa/UiQaFixtures.h"
#include "tests/core/uiqa/UiQaRunRecordSamples.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace orv::uiqa {
namespace {

namespace Contract = MacUiQaTerminalCleanupContract;
using namespace test;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using Step = MacUiQaTerminalCleanupStep;
using LaunchStep = MacUiQaTerminalCleanupLaunchStep;

// A well-formed id that differs from the sample ticket and reservation ids. Each case that needs a
// second ticket or reservation id uses this one value.
const std::string otherUUID = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// The arguments of the record checks: the sample record file as stored, and the permit, candidate and
// ticket it was made from.
struct RecordCheck {
  // Each member starts from a sample, and together the samples validate with no reasons. Each test
  // builds a fresh RecordCheck, so one case's changes never reach the next.
  MacUiQaTerminalCleanupRecordFile file = sampleRecordFile();
  // The permit whose copied fields, time window and launch budget the record must match.
  MacUiQaRunPermit permit = samplePermit();
  // Only the candidate fields the record copies are compared. The infoPlistSha256 case shows that
  // a difference elsewhere yields no reason.
  MacUiQaCandidate candidate = sampleCandidate();
  // An empty optional means no ticket is held. The id, reservation and identity checks then fall
  // back to the record's embedded ticket, as the "none held" cases show.
  std::optional<MacUiQaTerminalCleanupLaunchTicket> launchTicket = sampleLaunchTicket();

  // Returns a reference so that a case's edit changes the stored document itself, which is what
  // reasons() and next() then judge.
  MacUiQaTerminalCleanupRecord& record() { return file.document; }
  // Also a reference: metadata edits stand in for what the file system reports about the stored
  // file, not for a new file.
  MacUiQaTerminalCleanupFileMetadata& metadata() { return file.metadata; }

  // The expected lists are compared with EXPECT_EQ, so both the set of reasons and their order are
  // part of the contract. An empty list means the record validates.
  ReasonList reasons() const { return Contract::validationReasons(file, permit, candidate, launchTicket); }
  // An empty `observed` means no process now holds the recorded id. termSent and killSent report
  // signals already sent. The flags go in the same order as nextStep takes them, termSent first;
  // the table in NextStepForEveryReport lists killSent first.
  Step next(const std::optional<MacUiQaTerminalRuntimeIdentity>& observed, bool termSent, bool killSent) const {
    return Contract::nextStep(file, permit, candidate, launchTicket, observed, termSent, killSent);
  }
};

// The process that holds the recorded id once the recorded one is gone: the id was reused.
MacUiQaTerminalRuntimeIdentity reusedProcessId() {
  // Starts from the recorded identity, so the process id stays the same.
  MacUiQaTerminalRuntimeIdentity other = sampleRuntimeIdentity();
  // Only the start time changes. The same id with another start time is how this file models an id
  // reused by a later process, which nextStep must treat as gone rather than signal.
  other.processStartTimeMicros = "1772366499000001";
  return other;
}

// Both the held-ticket and the no-held-ticket paths must accept the freshly made sample record.
TEST(MacUiQaTerminalCleanupValidation, ARecordJustMadeValidates) {
  RecordCheck check;
  EXPECT_EQ(check.reasons(), ReasonList{});
  // With the ticket dropped, the embedded ticket copy alone must still satisfy every check.
  check.launchTicket.reset();
  EXPECT_EQ(check.reasons(), ReasonList{});
}

// Each row applies one edit to a fresh RecordCheck and names the exact reasons it must produce.
// Rows with more than one reason show which checks share the edited field. For example, ordinal 2
// in the record alone breaks the ticket-record, ticket-run and record-id checks together.
TEST(MacUiQaTerminalCleanupValidation, SingleChanges) {
  using R = RecordCheck;
  // `change` is a plain function pointer. The captureless lambdas in the table convert to it, so
  // the array can stay a const aggregate.
  const struct {
    const char* name;
    void (*change)(RecordCheck&);
    // Listed in the order validationReasons reports them. The "everything wrong" row relies on
    // that same order.
    ReasonList expected;
  } cases[] = {
      {"no change", [](R&) {}, {}},
      {"no held ticket", [](R& a) { a.launchTicket.reset(); }, {}},

      // The file.
      {"another path", [](R& a) { a.file.path += ".tmp"; }, {"terminal_cleanup_path_invalid"}},
      {"the fixed path spelt with a dot-dot",
       [](R& a) { a.file.path = "/var/db/com.orvane.qa-authorizer/v1/runtime/../runtime/terminal-cleanup.json"; },
       {"terminal_cleanup_path_invalid"}},
      {"the fixed path with a final line feed", [](R& a) { a.file.path += "\n"; }, {"terminal_cleanup_path_invalid"}},
      {"owned by the testing user", [](R& a) { a.metadata().uid = 502; }, {"terminal_cleanup_not_root_owned"}},
      {"mode 0644", [](R& a) { a.metadata().permissions = 420; }, {"terminal_cleanup_mode_invalid"}},
      {"mode 0400", [](R& a) { a.metadata().permissions = 0400; }, {"terminal_cleanup_mode_invalid"}},
      {"the whole mode word of a regular file",
       [](R& a) { a.metadata().permissions = 0100600; },
       {"terminal_cleanup_mode_invalid"}},
      {"not a regular file", [](R& a) { a.metadata().isRegularFile = false; }, {"terminal_cleanup_file_type_invalid"}},
      {"a symbolic link",
       [](R& a) {
         // Not regular and a link: one file-type reason, not two.
         a.metadata().isRegularFile = false;
         // The next row sets only the link flag, so a symlink is rejected even when its target
         // reports as a regular file.
         a.metadata().isSymbolicLink = true;
       },
       {"terminal_cleanup_file_type_invalid"}},
      {"a symbolic link to a regular file",
       [](R& a) { a.metadata().isSymbolicLink = true; },
       {"terminal_cleanup_file_type_invalid"}},
      {"an extended ACL", [](R& a) { a.metadata().hasExtendedAcl = true; }, {"terminal_cleanup_metadata_unsafe"}},
      {"special mode bits", [](R& a) { a.metadata().hasSpecialModeBits = true; }, {"terminal_cleanup_metadata_unsafe"}},
      {"a second hard link",
       [](R& a) { a.metadata().hasMultipleHardLinks = true; },
       {"terminal_cleanup_metadata_unsafe"}},
      {"extended attributes",
       [](R& a) { a.metadata().hasExtendedAttributes = true; },
       {"terminal_cleanup_metadata_unsafe"}},
      {"unexpected file flags",
       [](R& a) { a.metadata().hasUnexpectedFileFlags = true; },
       {"terminal_cleanup_metadata_unsafe"}},
      {"an unsafe parent directory",
       [](R& a) { a.metadata().ancestorsSafe = false; },
       {"terminal_cleanup_metadata_unsafe"}},

      // The record's schema, state and authorization binding.
      {"the ticket's schema",
       [](R& a) { a.record().schema = "orv-macos-ui-qa-terminal-cleanup-launch-ticket/v1"; },
       {"terminal_cleanup_schema_invalid"}},
      {"the schema with a final line feed",
       [](R& a) { a.record().schema += "\n"; },
       {"terminal_cleanup_schema_invalid"}},
      {"finalized", [](R& a) { a.record().state = "finalized"; }, {"terminal_cleanup_state_invalid"}},
      {"Armed with a capital", [](R& a) { a.record().state = "Armed"; }, {"terminal_cleanup_state_invalid"}},
      {"no state", [](R& a) { a.record().state.clear(); }, {"terminal_cleanup_state_invalid"}},
      {"binding in upper case",
       [](R& a) { a.record().authorizationBindingSha256 = std::string(64, 'A'); },
       {"terminal_cleanup_authorization_binding_invalid", "terminal_cleanup_launch_ticket_authorization_mismatch"}},
      {"binding in upper case in the record and both tickets",
       [](R& a) {
         // Upper-case hex is rejected on its own form. With all three copies set alike, the
         // authorization mismatch disappears but the invalid-binding reason stays.
         a.record().authorizationBindingSha256 = std::string(64, 'A');
         // The record's embedded ticket copy carries its own binding, so it is changed along with
         // the record.
         a.record().launchTicket.authorizationBindingSha256 = std::string(64, 'A');
         // The held ticket too. Without this edit, the embedded-versus-held comparison would add
         // another reason.
         a.launchTicket->authorizationBindingSha256 = std::string(64, 'A');
       },
       {"terminal_cleanup_authorization_binding_invalid"}},
      {"another binding",
       [](R& a) { a.record().authorizationBindingSha256 = digest('5'); },
       {"terminal_cleanup_launch_ticket_authorization_mismatch"}},

      // The record id and the launch ordinal.
      {"the record id of launch 2",
       [](R& a) { a.record().recordId = "permit-0001:2:2"; },
       {"terminal_cleanup_record_id_mismatch"}},
      {"the record id with a final line feed",
       [](R& a) { a.record().recordId += "\n"; },
       {"terminal_cleanup_record_id_mismatch"}},
      {"ordinal 2 in the record alone",
       [](R& a) { a.record().launchOrdinal = 2; },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_record_id_mismatch"}},
      {"ordinal 0 in the record alone",
       [](R& a) { a.record().launchOrdinal = 0; },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_record_id_mismatch", "terminal_cleanup_launch_ordinal_invalid"}},
      {"a permit without launches",
       [](R& a) { a.permit.actionBudget.launch = 0; },
       {"terminal_cleanup_launch_ordinal_invalid"}},

      // The record's copies of the permit's and the candidate's fields.
      {"record of another permit id",
       [](R& a) { a.record().permitId = "permit-0002"; },
       {"terminal_cleanup_permit_mismatch"}},
      {"record of another campaign",
       [](R& a) { a.record().campaignId = "campaign-43"; },
       {"terminal_cleanup_campaign_mismatch"}},
      {"record of another case",
       [](R& a) { a.record().testCase = "testWelcomeHasStableAccessibilityContract"; },
       {"terminal_cleanup_case_mismatch"}},
      {"record of another candidate",
       [](R& a) { a.record().candidateId = "candidate-10"; },
       {"terminal_cleanup_record_candidate_mismatch"}},
      {"record of another source commit",
       [](R& a) { a.record().sourceSha = digest('2', 40); },
       {"terminal_cleanup_record_source_sha_mismatch"}},
      {"record of another source tree",
       [](R& a) { a.record().sourceTreeObject = digest('c', 40); },
       {"terminal_cleanup_record_source_tree_mismatch"}},
      {"record of another approval",
       [](R& a) { a.record().approvalId = "approval-6"; },
       {"terminal_cleanup_record_approval_mismatch"}},
      {"record of another approval payload",
       [](R& a) { a.record().approvalPayloadSha256 = digest('f'); },
       {"terminal_cleanup_record_approval_payload_mismatch"}},
      {"record of another bundle path",
       [](R& a) { a.record().bundlePath += "/"; },
       {"terminal_cleanup_record_bundle_path_mismatch"}},
      {"record of another bundle id",
       [](R& a) { a.record().bundleIdentifier = "com.orvane.mac"; },
       {"terminal_cleanup_record_bundle_id_mismatch"}},
      {"record of another executable",
       [](R& a) { a.record().executableSha256 = digest('9'); },
       {"terminal_cleanup_record_executable_hash_mismatch"}},
      {"record of another run session",
       [](R& a) { a.record().runSessionId = "run-session:12"; },
       {"terminal_cleanup_run_binding_mismatch"}},
      {"record of another run generation",
       [](R& a) { a.record().runGeneration = 3; },
       {"terminal_cleanup_run_binding_mismatch"}},
      {"record of another capability channel",
       [](R& a) { a.record().capabilityChannelBindingSha256 = digest('9'); },
       {"terminal_cleanup_capability_binding_mismatch"}},
      {"record's permit issued a microsecond earlier",
       [](R& a) { a.record().permitIssuedAt -= microseconds(1); },
       {"terminal_cleanup_permit_window_mismatch"}},
      {"record's permit expiring a microsecond later",
       [](R& a) { a.record().permitExpiresAt += microseconds(1); },
       {"terminal_cleanup_permit_window_mismatch"}},
      {"record's permit expiring before the outer deadline",
       [](R& a) { a.record().permitExpiresAt = a.record().outerDeadlineAt - microseconds(1); },
       {"terminal_cleanup_permit_window_mismatch", "terminal_cleanup_time_window_invalid"}},
      {"a campaign spelt decomposed in the record",
       [](R& a) {
         // The permit holds the precomposed letter, a single code point.
         a.permit.campaignId = "campaign-Ren\u00e9e";
         // The record holds the base letter plus a combining accent. The empty expected list shows
         // the campaign comparison accepts these two spellings as equal.
         a.record().campaignId = "campaign-Rene\u0301e";
       },
       {}},

      // The record's own window: permitIssuedAt <= createdAt < outerDeadlineAt <= permitExpiresAt.
      {"made at the permit's issue", [](R& a) { a.record().createdAt = a.record().permitIssuedAt; }, {}},
      {"made before the permit's issue",
       [](R& a) { a.record().createdAt = a.record().permitIssuedAt - microseconds(1); },
       {"terminal_cleanup_time_window_invalid"}},
      {"deadline at creation",
       [](R& a) { a.record().outerDeadlineAt = a.record().createdAt; },
       {"terminal_cleanup_time_window_invalid"}},
      {"deadline at the permit's expiry", [](R& a) { a.record().outerDeadlineAt = a.record().permitExpiresAt; }, {}},
      {"deadline past the permit's expiry",
       [](R& a) { a.record().outerDeadlineAt = a.record().permitExpiresAt + microseconds(1); },
       {"terminal_cleanup_time_window_invalid"}},

      // The recorded process and its digest.
      {"identity edited after creation",
       [](R& a) { a.record().runtimeIdentity.processId = 4243; },
       {"terminal_cleanup_runtime_identity_binding_mismatch"}},
      {"identity edited and its digest taken again",
       [](R& a) {
         // Changing the pid alone breaks the identity digest, as the row above expects.
         a.record().runtimeIdentity.processId = 4243;
         // Recomputing the digest over the edited identity makes the record valid again. So the
         // digest is the only thing that ties the identity to the rest of the record, and a pid
         // change that keeps a matching digest passes.
         a.record().runtimeIdentityBindingSha256 = Contract::runtimeIdentityBindingSha256(a.record().runtimeIdentity);
       },
       {}},
      {"identity edited to root",
       [](R& a) {
         // Root ids fail the runtime identity rules themselves, reported under the runtime_
         // prefix.
         a.record().runtimeIdentity.effectiveUid = 0;
         // The digest is not recomputed here, so the binding mismatch is reported as well.
         a.record().runtimeIdentity.effectiveGid = 0;
       },
       {"runtime_drop_identity_invalid", "terminal_cleanup_runtime_identity_binding_mismatch"}},
      {"identity digest in upper case",
       [](R& a) {
         // Edits the stored digest in place through a reference.
         std::string& sha = a.record().runtimeIdentityBindingSha256;
         // The cast to unsigned char keeps std::toupper defined for every byte value. The expected
         // mismatch shows the digest is compared in its exact lower-case form.
         for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       {"terminal_cleanup_runtime_identity_binding_mismatch"}},

      // How the cleanup may go.
      {"signals to the process group",
       [](R& a) { a.record().signalScope = "process-group"; },
       {"terminal_cleanup_signal_scope_invalid"}},
      {"signals reversed",
       [](R& a) {
         // The same two signals in the other order fail, so the list is checked in order: TERM
         // first, then KILL.
         a.record().allowedSignals = {"KILL", "TERM"};
       },
       {"terminal_cleanup_signals_invalid"}},
      {"TERM alone", [](R& a) { a.record().allowedSignals = {"TERM"}; }, {"terminal_cleanup_signals_invalid"}},
      {"no signals", [](R& a) { a.record().allowedSignals.clear(); }, {"terminal_cleanup_signals_invalid"}},
      {"a third signal",
       [](R& a) { a.record().allowedSignals.push_back("STOP"); },
       {"terminal_cleanup_signals_invalid"}},
      {"signals in lower case",
       [](R& a) {
         // Signal names are compared case-sensitively.
         a.record().allowedSignals = {"term", "kill"};
       },
       {"terminal_cleanup_signals_invalid"}},
      {"triggers without case-stop",
       [](R& a) {
         // Four of the five triggers, still in order. Missing one fails, as does an extra one or a
         // swapped pair, so the record must carry exactly the contract's list.
         a.record().triggers = {"permit-expired", "peer-exit", "stop-latched", "outer-deadline"};
       },
       {"terminal_cleanup_triggers_invalid"}},
      {"triggers with the first two swapped",
       [](R& a) { std::swap(a.record().triggers[0], a.record().triggers[1]); },
       {"terminal_cleanup_triggers_invalid"}},
      {"a sixth trigger", [](R& a) { a.record().triggers.push_back("manual"); }, {"terminal_cleanup_triggers_invalid"}},
      {"authority widened",
       [](R& a) { a.record().noLaunchOrUiAuthority = false; },
       {"terminal_cleanup_authority_widened"}},

      // The held ticket against the record's copy.
      {"held ticket a millisecond younger",
       [](R& a) { a.launchTicket->createdAt += milliseconds(1); },
       {"terminal_cleanup_launch_ticket_embedded_mismatch"}},
      {"held ticket of another id",
       [](R& a) { a.launchTicket->launchTicketId = otherUUID; },
       {"terminal_cleanup_launch_ticket_embedded_mismatch", "terminal_cleanup_launch_ticket_id_mismatch"}},
      {"held ticket of another reservation",
       [](R& a) { a.launchTicket->launchReservationId = otherUUID; },
       {"terminal_cleanup_launch_ticket_embedded_mismatch", "terminal_cleanup_launch_reservation_id_mismatch"}},
      {"held ticket of launch 2",
       [](R& a) { a.launchTicket = sampleLaunchTicket(2); },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_launch_ticket_embedded_mismatch"}},
      {"held ticket widening authority",
       [](R& a) { a.launchTicket->noLaunchOrUiAuthority = false; },
       {"terminal_cleanup_launch_ticket_authority_widened", "terminal_cleanup_launch_ticket_embedded_mismatch"}},
      {"held ticket not daemon-owned",
       [](R& a) { a.launchTicket->daemonOwned = false; },
       {"terminal_cleanup_spawn_not_daemon_owned", "terminal_cleanup_launch_ticket_embedded_mismatch"}},
      // The held ticket is judged by the ticket rules; the process against the record's copy.
      {"held ticket for root",
       [](R& a) { a.launchTicket->testingUid = 0; },
       {"terminal_cleanup_testing_identity_invalid", "terminal_cleanup_launch_ticket_embedded_mismatch"}},
      {"record's ticket for root",
       [](R& a) { a.record().launchTicket.testingUid = 0; },
       {"runtime_drop_identity_invalid", "terminal_cleanup_launch_ticket_embedded_mismatch"}},
      {"record's ticket for root, none held",
       [](R& a) {
         // With no ticket held, the embedded copy is judged by the ticket rules, giving the
         // testing-identity reason as well as the runtime one.
         a.record().launchTicket.testingUid = 0;
         // Compare the held case above, where the embedded mismatch is reported instead of the
         // testing-identity reason.
         a.launchTicket.reset();
       },
       {"terminal_cleanup_testing_identity_invalid", "runtime_drop_identity_invalid"}},
      {"record's ticket widening authority, none held",
       [](R& a) {
         // The widened-authority check also runs on the embedded copy when no ticket is held.
         a.record().launchTicket.noLaunchOrUiAuthority = false;
         // No embedded mismatch is reported because there is no held ticket to compare against.
         a.launchTicket.reset();
       },
       {"terminal_cleanup_launch_ticket_authority_widened"}},
      // The record's ids against the held ticket, or against its own copy when none is held.
      {"record naming another ticket id",
       [](R& a) { a.record().launchTicketId = otherUUID; },
       {"terminal_cleanup_launch_ticket_id_mismatch"}},
      {"record naming another ticket id, none held",
       [](R& a) {
         // The record's ticket id is then compared with its own embedded copy, and still
         // mismatches.
         a.record().launchTicketId = otherUUID;
         // Drops the held ticket so the comparison falls back to the embedded copy.
         a.launchTicket.reset();
       },
       {"terminal_cleanup_launch_ticket_id_mismatch"}},
      {"record naming another reservation",
       [](R& a) { a.record().launchReservationId = otherUUID; },
       {"terminal_cleanup_launch_reservation_id_mismatch"}},
      {"record's ticket of another id",
       [](R& a) { a.record().launchTicket.launchTicketId = otherUUID; },
       {"terminal_cleanup_launch_ticket_embedded_mismatch"}},
      {"record's ticket of another id, none held",
       [](R& a) {
         // Here the embedded copy is the only side changed. With no held ticket it becomes the
         // reference, so the record's unchanged ticket id now mismatches.
         a.record().launchTicket.launchTicketId = otherUUID;
         // Drops the held ticket, leaving the edited embedded copy as the only ticket the checks
         // can use.
         a.launchTicket.reset();
       },
       {"terminal_cleanup_launch_ticket_id_mismatch"}},
      {"record's ticket of another reservation, none held",
       [](R& a) {
         // The same fallback as above, for the reservation id.
         a.record().launchTicket.launchReservationId = otherUUID;
         // Drops the held ticket so the reservation id is compared with the edited embedded copy.
         a.launchTicket.reset();
       },
       {"terminal_cleanup_launch_reservation_id_mismatch"}},

      // Another permit.
      {"permit of another id",
       [](R& a) { a.permit.permitId = "permit-0002"; },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_permit_mismatch",
        "terminal_cleanup_record_id_mismatch", "terminal_cleanup_permit_mismatch"}},
      {"permit of another campaign",
       [](R& a) { a.permit.campaignId = "campaign-43"; },
       {"terminal_cleanup_campaign_mismatch"}},
      {"permit of another case",
       [](R& a) { a.permit.testCase = "testWelcomeHasStableAccessibilityContract"; },
       {"terminal_cleanup_launch_ticket_permit_mismatch", "terminal_cleanup_case_mismatch"}},
      {"permit of another run generation",
       [](R& a) { a.permit.runGeneration = 3; },
       {"terminal_cleanup_launch_ticket_record_mismatch", "terminal_cleanup_launch_ticket_run_mismatch",
        "terminal_cleanup_record_id_mismatch", "terminal_cleanup_run_binding_mismatch"}},
      {"permit of another run session",
       [](R& a) { a.permit.runSessionId = "run-session:12"; },
       {"terminal_cleanup_launch_ticket_run_mismatch", "terminal_cleanup_run_binding_mismatch"}},
      {"permit of another capability channel",
       [](R& a) { a.permit.capabilityChannelBindingSha256 = digest('9'); },
       {"terminal_cleanup_capability_binding_mismatch"}},
      {"permit issued a microsecond later",
       [](R& a) { a.permit.issuedAt += microseconds(1); },
       {"terminal_cleanup_permit_window_mismatch"}},
      {"permit expiring as the ticket was made",
       [](R& a) { a.permit.expiresAt = sampleTicketCreatedAt(); },
       {"terminal_cleanup_launch_ticket_time_invalid", "terminal_cleanup_permit_window_mismatch"}},
      {"permit naming another approval",
       [](R& a) { a.permit.approvalId = "approval-6"; },
       {"terminal_cleanup_approval_mismatch"}},

      // Another candidate.
      {"candidate of another executable",
       [](R& a) { a.candidate.executableSha256 = digest('9'); },
       {"terminal_cleanup_executable_hash_mismatch", "terminal_cleanup_record_executable_hash_mismatch",
        "runtime_executable_hash_mismatch"}},
      {"candidate of another bundle id",
       [](R& a) { a.candidate.bundleIdentifier = "com.orvane.mac"; },
       {"terminal_cleanup_bundle_id_mismatch", "terminal_cleanup_record_bundle_id_mismatch",
        "runtime_bundle_id_mismatch"}},
      {"candidate of another source tree",
       [](R& a) { a.candidate.sourceTreeObject = digest('c', 40); },
       {"terminal_cleanup_source_tree_mismatch", "terminal_cleanup_record_source_tree_mismatch"}},
      {"another candidate id",
       [](R& a) { a.candidate.candidateId = "candidate-10"; },
       {"terminal_cleanup_candidate_mismatch", "terminal_cleanup_record_candidate_mismatch"}},
      {"candidate differing only where the record holds no copy",
       [](R& a) { a.candidate.infoPlistSha256 = digest('9'); },
       {}},

      // Every row fails, each once, in table order.
      {"everything wrong",
       [](R& a) {
         // Each statement in this lambda breaks a different row. Together they produce each reason
         // of the table once, in the order they are listed.
         a.file.path = "/tmp/terminal-cleanup.json";
         // Positional initialization, so which flag each boolean sets follows the field order of
         // the metadata struct. The uid 501 and mode 0644 break the ownership and mode rows.
         a.metadata() = {501, 0644, true, true, false, false, false, false, false, false};
         // A reference, so the edits below land in the stored document.
         MacUiQaTerminalCleanupRecord& d = a.record();
         d.schema = "orv-macos-ui-qa-terminal-cleanup/v2";
         d.state = "finalized";
         d.authorizationBindingSha256 = std::string(64, 'A');
         // An id for another ordinal, while the ordinal itself is left alone, so only the
         // record-id reason results.
         d.recordId = "permit-0001:2:9";
         d.campaignId = "campaign-43";
         // A zero launch budget makes the recorded ordinal invalid without touching the record.
         a.permit.actionBudget.launch = 0;
         // The deadline equal to creation breaks the strict createdAt < outerDeadlineAt rule.
         d.outerDeadlineAt = d.createdAt;
         // Process id 1 fails the runtime pid rule. Since the digest is not recomputed, the
         // binding reason also appears, later in the list.
         d.runtimeIdentity.processId = 1;
         // Only the held ticket changes, so this breaks the embedded-versus-held comparison alone.
         a.launchTicket->createdAt += milliseconds(1);
         d.launchReservationId = otherUUID;
         d.launchTicketId = otherUUID;
         d.signalScope = "process-group";
         d.allowedSignals = {"KILL", "TERM"};
         // Dropping the last of the five triggers is enough to fail the trigger-list check.
         d.triggers.pop_back();
         d.noLaunchOrUiAuthority = false;
       },
       {"terminal_cleanup_path_invalid",
        "terminal_cleanup_not_root_owned",
        "terminal_cleanup_mode_invalid",
        "terminal_cleanup_file_type_invalid",
        "terminal_cleanup_metadata_unsafe",
        "terminal_cleanup_schema_invalid",
        "terminal_cleanup_state_invalid",
        "terminal_cleanup_authorization_binding_invalid",
        "terminal_cleanup_launch_ticket_authorization_mismatch",
        "terminal_cleanup_record_id_mismatch",
        "terminal_cleanup_campaign_mismatch",
        "terminal_cleanup_launch_ordinal_invalid",
        "terminal_cleanup_time_window_invalid",
        "runtime_pid_invalid",
        "terminal_cleanup_launch_ticket_embedded_mismatch",
        "terminal_cleanup_launch_reservation_id_mismatch",
        "terminal_cleanup_launch_ticket_id_mismatch",
        "terminal_cleanup_runtime_identity_binding_mismatch",
        "terminal_cleanup_signal_scope_invalid",
        "terminal_cleanup_signals_invalid",
        "terminal_cleanup_triggers_invalid",
        "terminal_cleanup_authority_widened"}},
  };
  // SCOPED_TRACE attaches the row name to any failure. A fresh RecordCheck per row keeps one edit
  // from leaking into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordCheck check;
    c.change(check);
    EXPECT_EQ(check.reasons(), c.expected);
  }
}

// The three process reports nextStep is tested against: the recorded id held by nobody, by the
// exact recorded process, or by a later process reusing the id.
enum class Observed { none, recorded, reused };

// Turns the enum into the optional identity that nextStep takes.
std::optional<MacUiQaTerminalRuntimeIdentity> observed(Observed which) {
  switch (which) {
    case Observed::none: return std::nullopt;
    case Observed::recorded: return sampleRuntimeIdentity();
    case Observed::reused: return reusedProcessId();
  }
  // Reached only for a value outside the enum, which a cast can produce. Returning an empty
  // optional also gives every path a return value.
  return std::nullopt;
}

// The table covers all twelve combinations of the two flags and the three reports. For the
// recorded process the steps go TERM, then KILL, then deny once both were sent. If the id is free
// or reused the cleanup is complete. KILL reported without TERM is denied whatever is observed.
TEST(MacUiQaTerminalCleanupValidation, NextStepForEveryReport) {
  // Every combination of the signals sent and the process observed, for a record that validates; a
  // record that does not gives `deny` for each.
  const struct {
    bool killSent;
    bool termSent;
    Observed observed;
    // The step nextStep must return when the record validates.
    Step expected;
  } cases[] = {
      // KILL reported without TERM.
      {true, false, Observed::none, Step::deny},
      {true, false, Observed::recorded, Step::deny},
      {true, false, Observed::reused, Step::deny},
      // The process is gone.
      {false, false, Observed::none, Step::complete},
      {false, true, Observed::none, Step::complete},
      {true, true, Observed::none, Step::complete},
      // The recorded process is still there.
      {false, false, Observed::recorded, Step::signalTerm},
      {false, true, Observed::recorded, Step::signalKill},
      {true, true, Observed::recorded, Step::deny},
      // Another process holds the recorded id.
      {false, false, Observed::reused, Step::complete},
      {false, true, Observed::reused, Step::complete},
      {true, true, Observed::reused, Step::complete},
  };
  // Each change breaks validation in a different area: file mode, state, identity and held ticket.
  const struct {
    const char* name;
    void (*change)(RecordCheck&);
  } failing[] = {
      {"mode 0644", [](RecordCheck& a) { a.metadata().permissions = 0644; }},
      {"not armed", [](RecordCheck& a) { a.record().state = "finalized"; }},
      {"identity edited", [](RecordCheck& a) { a.record().runtimeIdentity.processGroupId = 4241; }},
      {"held ticket a millisecond younger", [](RecordCheck& a) { a.launchTicket->createdAt += milliseconds(1); }},
  };
  // For every report, the valid record is checked with and without a held ticket, and then each
  // failing record.
  for (const auto& c : cases) {
    // The enum is cast to int so the trace prints a number.
    SCOPED_TRACE(testing::Message() << "killSent " << c.killSent << ", termSent " << c.termSent << ", observed "
                                    << static_cast<int>(c.observed));
    RecordCheck valid;
    EXPECT_EQ(valid.next(observed(c.observed), c.termSent, c.killSent), c.expected);
    // The same valid record, reused with its ticket dropped, must give the same step.
    valid.launchTicket.reset();
    EXPECT_EQ(valid.next(observed(c.observed), c.termSent, c.killSent), c.expected) << "no held ticket";
    for (const auto& f : failing) {
      RecordCheck doubtful;
      f.change(doubtful);
      // Guards the deny expectation below, which would mean nothing if the edit did not really
      // invalidate the record. ASSERT_FALSE ends the whole test on failure.
      ASSERT_FALSE(doubtful.reasons().empty()) << f.name;
      // Deny holds even where the process is gone or reused. So validation is judged before the
      // process report, and a doubtful record never reaches complete.
      EXPECT_EQ(doubtful.next(observed(c.observed), c.termSent, c.killSent), Step::deny) << f.name;
    }
  }
}

// Same pid, one other field changed. Complete is expected both before and after TERM, so any of
// these differences makes the process another one that must not be signalled.
TEST(MacUiQaTerminalCleanupValidation, OnlyTheExactRecordedProcessIsSignalled) {
  // A process that differs from the recorded one in any field is another process: never signalled.
  using Identity = MacUiQaTerminalRuntimeIdentity;
  const struct {
    const char* field;
    // Each change alters one identity field of a fresh copy of the recorded identity.
    void (*change)(Identity&);
  } cases[] = {
      {"processStartTimeMicros", [](Identity& r) { r.processStartTimeMicros = "1772366400123457"; }},
      {"auditTokenPidVersion", [](Identity& r) { r.auditTokenPidVersion += 1; }},
      {"auditTokenSha256", [](Identity& r) { r.auditTokenSha256 = digest('6'); }},
      {"executableCdHash", [](Identity& r) { r.executableCdHash = digest('e', 40); }},
      {"codeIdentityVerified", [](Identity& r) { r.codeIdentityVerified = false; }},
  };
  // Shared across rows: next() is const and the rows only vary the observed identity.
  RecordCheck check;
  for (const auto& c : cases) {
    Identity other = sampleRuntimeIdentity();
    c.change(other);
    EXPECT_EQ(check.next(other, false, false), Step::complete) << c.field;
    // TERM already sent does not change the outcome: a mismatching process is never escalated to
    // KILL.
    EXPECT_EQ(check.next(other, true, false), Step::complete) << c.field;
  }
}

// Checks each trigger kind against a valid sample record. The two time triggers compare their
// instant with the record; the three fact triggers read only their own flag.
TEST(MacUiQaTerminalCleanupValidation, Triggers) {
  const MacUiQaTerminalCleanupRecord record = sampleCleanupRecord();
  const Instant expiry = record.permitExpiresAt;
  const Instant deadline = record.outerDeadlineAt;
  // An hour before creation. The fact triggers pass even here, which shows they do not look at the
  // instant.
  const Instant early = record.createdAt - hours(1);
  // Reported when a time trigger's instant precedes its threshold.
  const char* const notReached = "terminal_cleanup_trigger_not_reached";
  // Reported for any kind outside the contract's fixed names, compared exactly.
  const char* const invalid = "terminal_cleanup_trigger_invalid";
  // Facts: peerConnected, stopLatched, caseStopRequested.
  const struct {
    const char* name;
    MacUiQaTerminalCleanupTrigger trigger;
    // The reasons triggerReasons must return; empty means the trigger holds.
    ReasonList expected;
  } cases[] = {
      // The two instants hold from their own moment on, the other facts aside.
      {"permit-expired at the expiry", {"permit-expired", expiry, true, false, false}, {}},
      {"permit-expired an hour later", {"permit-expired", expiry + hours(1), true, false, false}, {}},
      {"permit-expired a microsecond early",
       {"permit-expired", expiry - microseconds(1), false, true, true},
       {notReached}},
      {"permit-expired at the outer deadline", {"permit-expired", deadline, false, true, true}, {notReached}},
      {"outer-deadline at the deadline", {"outer-deadline", deadline, true, false, false}, {}},
      {"outer-deadline past the permit's expiry", {"outer-deadline", expiry + hours(1), true, false, false}, {}},
      {"outer-deadline a microsecond early",
       {"outer-deadline", deadline - microseconds(1), false, true, true},
       {notReached}},
      // The three facts, whenever observed and whatever the other two say.
      {"peer-exit with the peer gone", {"peer-exit", early, false, false, false}, {}},
      {"peer-exit with the peer connected",
       {"peer-exit", expiry, true, true, true},
       {"terminal_cleanup_peer_still_connected"}},
      {"stop-latched with the latch set", {"stop-latched", early, true, true, false}, {}},
      {"stop-latched without the latch",
       {"stop-latched", expiry, false, false, true},
       {"terminal_cleanup_stop_not_latched"}},
      {"case-stop requested", {"case-stop", early, true, false, true}, {}},
      {"case-stop not requested", {"case-stop", expiry, false, true, false}, {"terminal_cleanup_case_stop_missing"}},
      // Any other kind never holds, even with every fact reached.
      {"Peer-exit", {"Peer-exit", expiry, false, true, true}, {invalid}},
      {"PEER-EXIT", {"PEER-EXIT", expiry, false, true, true}, {invalid}},
      {"peer_exit", {"peer_exit", expiry, false, true, true}, {invalid}},
      {"peer-exit with a final line feed", {"peer-exit\n", expiry, false, true, true}, {invalid}},
      {"an empty kind", {"", expiry, false, true, true}, {invalid}},
      {"a signal name", {"TERM", expiry, false, true, true}, {invalid}},
  };
  // Every row uses the same unmodified record, so only the trigger varies.
  for (const auto& c : cases) {
    // Failures carry the row name through the streamed message instead of SCOPED_TRACE.
    EXPECT_EQ(Contract::triggerReasons(c.trigger, record), c.expected) << c.name;
  }
}

// Even with the record's trigger list replaced, the accepted kinds stay the contract's own. The
// record is not validated here.
TEST(MacUiQaTerminalCleanupValidation, TriggerKindsComeFromTheContractNotTheRecord) {
  MacUiQaTerminalCleanupRecord record = sampleCleanupRecord();
  // A list the record check would reject. triggerReasons ignores it.
  record.triggers = {"manual"};
  // Past the permit's expiry, so the instant could never be the reason for a rejection.
  const Instant later = record.permitExpiresAt + hours(1);
  // case-stop still holds because its caseStopRequested flag, the last one, is set.
  EXPECT_EQ(Contract::triggerReasons({"case-stop", later, true, false, true}, record), ReasonList{});
  // manual is rejected even with every fact reached and though the record lists it.
  EXPECT_EQ(Contract::triggerReasons({"manual", later, false, true, true}, record),
            ReasonList{"terminal_cleanup_trigger_invalid"});
}

// The launch is resumed only when the authorization is current, the peer is connected and the
// record validates. Any one failing discards the suspended process.
TEST(MacUiQaTerminalCleanupValidation, PostRecordLaunchStep) {
  const struct {
    const char* name;
    bool authorizationCurrent;
    bool peerConnected;
    void (*change)(RecordCheck&);
    // The expected launch step for that combination.
    LaunchStep expected;
  } cases[] = {
      {"all current", true, true, [](RecordCheck&) {}, LaunchStep::resumeExactRuntime},
      {"authorization no longer current", false, true, [](RecordCheck&) {}, LaunchStep::discardSuspendedRuntime},
      {"peer gone", true, false, [](RecordCheck&) {}, LaunchStep::discardSuspendedRuntime},
      {"neither", false, false, [](RecordCheck&) {}, LaunchStep::discardSuspendedRuntime},
      {"record file open to others", true, true, [](RecordCheck& a) { a.metadata().permissions = 0644; },
       LaunchStep::discardSuspendedRuntime},
      {"held ticket other than the record's", true, true,
       [](RecordCheck& a) { a.launchTicket->createdAt += milliseconds(1); }, LaunchStep::discardSuspendedRuntime},
      {"identity edited", true, true, [](RecordCheck& a) { a.record().runtimeIdentity.processId = 4243; },
       LaunchStep::discardSuspendedRuntime},
  };
  // Each row keeps its held ticket, which is why the dereference below is sound.
  for (const auto& c : cases) {
    RecordCheck check;
    // The invalidating edits run with both flags true, so only the record's validity decides those
    // rows.
    c.change(check);
    // Takes the held ticket itself, not an optional, so this path always needs a held ticket.
    EXPECT_EQ(Contract::postRecordLaunchStep(check.file, check.permit, check.candidate, *check.launchTicket,
                                             c.authorizationCurrent, c.peerConnected),
              c.expected)
        << c.name;
  }
}

// Walks one launch from resume through TERM and KILL, then checks that none of the steps changed
// the stored record.
TEST(MacUiQaTerminalCleanupValidation, LifecycleOfOneLaunch) {
  // One valid record whose process keeps running until it is killed; the record stays as stored.
  const RecordCheck check;
  // A snapshot to compare against after every step has run.
  const MacUiQaTerminalCleanupRecordFile stored = check.file;
  EXPECT_EQ(Contract::postRecordLaunchStep(check.file, check.permit, check.candidate, *check.launchTicket, true, true),
            LaunchStep::resumeExactRuntime);

  bool termSent = false;
  bool killSent = false;
  // Nothing sent yet and the exact process still there: TERM comes first.
  EXPECT_EQ(check.next(sampleRuntimeIdentity(), termSent, killSent), Step::signalTerm);
  termSent = true;
  // TERM was sent and the process survived, so nextStep now asks for KILL.
  EXPECT_EQ(check.next(sampleRuntimeIdentity(), termSent, killSent), Step::signalKill);
  killSent = true;
  // Both signals sent and the process still present: no further step is offered.
  EXPECT_EQ(check.next(sampleRuntimeIdentity(), termSent, killSent), Step::deny);
  // Once the id is free, the same flags give complete.
  EXPECT_EQ(check.next(std::nullopt, termSent, killSent), Step::complete);
  // A reused id also completes, so the new holder is never signalled.
  EXPECT_EQ(check.next(reusedProcessId(), termSent, killSent), Step::complete);

  // A process that ends after TERM alone completes the cleanup just the same.
  EXPECT_EQ(check.next(std::nullopt, true, false), Step::complete);
  // The contract calls returned steps only; the stored file is unchanged by any of them.
  EXPECT_TRUE(check.file == stored);
  // The state stays "armed": none of these steps writes a finalized state into the record.
  EXPECT_EQ(check.file.document.state, "armed");
}

}  // namespace
}  // namespace orv::uiqa
