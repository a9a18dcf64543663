#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "support/Text.h"

#include <cstdint>
#include <string_view>

// Groups 15 to 17 judge the grant for one run: the run permit belongs to the current lease, enrollment,
// approval, heartbeat and stop epoch, is fresh and short-lived and grants exactly the case's budget; the
// consumed-permit ledger is a safe root-owned directory that shows the permit consumed exactly when the
// phase comes after consumption; and in the UI-test phases the client on the socket is the test process
// the permit names.
namespace orv::uiqa::MacUiQaAuthorizationValidator {

namespace {

constexpr std::string_view attachmentPolicy = "ordinary-first-run-qa-capture";
// The ledger directory is root's alone: owner read, write and search, nothing for anyone else.
constexpr int64_t ledgerPermissions = 0700;

// Text equality as everywhere in the validation: canonical equivalence, letter case counts, no trimming.
bool differs(std::string_view a, std::string_view b) { return !canonicallyEqual(a, b); }

}  // namespace

void appendPermitReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  const MacUiQaAuthorizationInput& input = request.input;
  const MacUiQaRunPermit& permit = *input.permit;
  // Present once the validator reaches the permit.
  const MacUiQaLease& lease = *input.lease;
  const MacUiQaEnrollment& enrollment = *input.enrollment;
  const MacUiQaCandidateApproval& approval = *input.approval;
  const MacUiQaObserverHeartbeat& observer = *input.observer;
  const MacUiQaStopState& stop = *input.stopState;

  appendBroken(
      {
          {differs(permit.schema, MacUiQaSchemas::permit), "permit_schema_invalid"},
          {!isValidIdentifier(permit.permitId), "permit_id_invalid"},
          {differs(permit.leaseId, lease.leaseId), "permit_lease_mismatch"},
          {differs(permit.enrollmentId, enrollment.enrollmentId), "permit_enrollment_mismatch"},
      },
      reasons);
  appendBindingReasons("permit", input, bindingFields(permit), reasons);
  appendBroken(
      {
          {differs(permit.campaignId, lease.campaignId), "permit_campaign_mismatch"},
          {differs(permit.approvalId, approval.approvalId) ||
               differs(permit.approvalPayloadSha256, approval.signedPayloadSha256),
           "permit_approval_mismatch"},
          {differs(permit.testCase, input.requestedCase), "permit_case_mismatch"},
          {permit.leaseGeneration != lease.leaseGeneration, "permit_lease_generation_mismatch"},
          {differs(permit.runSessionId, lease.runSessionId) || permit.runGeneration != lease.runGeneration,
           "permit_run_binding_mismatch"},
          {differs(permit.observerSessionId, lease.observerSessionId) ||
               differs(permit.observerSessionId, observer.observerSessionId),
           "permit_observer_session_mismatch"},
          // Issued against this very heartbeat: a newer one than the permit recorded fails too.
          {permit.observerHeartbeatAt != observer.heartbeatAt, "permit_observer_heartbeat_mismatch"},
          {permit.stopEpoch != stop.stopEpoch || permit.stopEpoch != lease.stopEpoch, "permit_stop_epoch_mismatch"},
      },
      reasons);
  appendTimeReasons("permit", permit.issuedAt, permit.expiresAt, input.now, reasons);
  appendBroken(
      {
          // A window that ends before it begins is the time rule's finding, not a lifetime.
          {compareGap(permit.issuedAt, permit.expiresAt, maximumPermitLifetime) > 0, "permit_ttl_exceeds_limit"},
          // Without a case there is no budget to compare; the case's own code is already in the list.
          {request.requestedCase && !(permit.actionBudget == request.requestedCase->expectedActionBudget()),
           "permit_action_budget_mismatch"},
          {differs(permit.attachmentPolicy, attachmentPolicy), "permit_attachment_policy_mismatch"},
          {permit.secureSurfacePossible, "permit_secure_surface_forbidden"},
          {!isLowercaseHex(permit.nonceSha256, 64), "permit_nonce_digest_invalid"},
          {!isLowercaseHex(permit.capabilityChannelBindingSha256, 64), "permit_capability_binding_invalid"},
      },
      reasons);
}

void appendLedgerReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  const MacUiQaPermitLedger& ledger = *request.input.permitLedger;
  const MacUiQaPermitLedgerMetadata& directory = ledger.metadata;
  const MacUiQaRunPermit& permit = *request.input.permit;
  // Before consumption the permit must not be in the ledger yet, after it it must; a text that names no
  // phase has neither rule.
  const bool beforeConsumption = request.phase && !request.phase->expectsConsumedPermit();
  const bool afterConsumption = request.phase && request.phase->expectsConsumedPermit();

  // The directory and its entries share several codes; the finished list keeps each at the directory's
  // place.
  appendBroken(
      {
          {differs(ledger.schema, MacUiQaSchemas::ledger), "ledger_schema_invalid"},
          {differs(ledger.path, MacUiQaFixedPaths::ledger), "ledger_path_invalid"},
          {directory.uid != 0, "ledger_not_root_owned"},
          {directory.permissions != ledgerPermissions, "ledger_permissions_invalid"},
          {!directory.isDirectory, "ledger_not_directory"},
          {directory.isSymbolicLink, "ledger_symlink_forbidden"},
          {directory.hasExtendedAcl, "ledger_extended_acl"},
          {directory.hasSpecialModeBits, "ledger_special_mode_bits"},
          {directory.hasMultipleHardLinks, "ledger_multiply_linked_file"},
          {directory.hasExtendedAttributes, "ledger_extended_attributes"},
          {directory.hasUnexpectedFileFlags, "ledger_file_flags"},
          {!directory.ancestorsSafe, "ledger_ancestors_unsafe"},
          {differs(ledger.permitId, permit.permitId), "ledger_permit_mismatch"},
          {!isLowercaseHex(ledger.nonceSha256, 64) || differs(ledger.nonceSha256, permit.nonceSha256),
           "ledger_nonce_mismatch"},
          {beforeConsumption && ledger.consumed, "permit_already_consumed"},
          {afterConsumption && !ledger.consumed, "permit_not_consumed"},
          {differs(ledger.capabilityChannelBindingSha256, permit.capabilityChannelBindingSha256),
           "ledger_capability_binding_mismatch"},
          {differs(ledger.runSessionId, permit.runSessionId) || ledger.runGeneration != permit.runGeneration,
           "ledger_run_binding_mismatch"},
          {!ledger.allEntriesRootOwned, "ledger_entry_owner_invalid"},
          {ledger.containsWritableEntry, "ledger_writable_entry"},
          {ledger.containsExtendedAcl, "ledger_extended_acl"},
          {ledger.containsSpecialModeBits, "ledger_special_mode_bits"},
          {ledger.containsMultiplyLinkedFile, "ledger_multiply_linked_file"},
          {ledger.containsSpecialFile, "ledger_special_file"},
          {ledger.containsSymbolicLink, "ledger_symlink_forbidden"},
          {!ledger.ancestorsSafe, "ledger_ancestors_unsafe"},
      },
      reasons);
}

void appendPeerReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  const MacUiQaAuthenticatedPeer& peer = *request.input.authenticatedPeer;
  const MacUiQaRunPermit& permit = *request.input.permit;
  appendBroken(
      {
          {!peer.auditTokenAuthenticated, "peer_audit_token_invalid"},
          {!peer.inheritedCapabilityChannel, "peer_capability_channel_missing"},
          {differs(peer.capabilityChannelBindingSha256, permit.capabilityChannelBindingSha256),
           "peer_capability_binding_mismatch"},
          // A hash counts only once the identity behind it was verified.
          {!peer.codeIdentityVerified ||
               differs(peer.testExecutableCdHash, request.input.candidate.testExecutableCdHash),
           "peer_code_identity_invalid"},
          {differs(peer.runSessionId, permit.runSessionId) || peer.runGeneration != permit.runGeneration,
           "peer_run_binding_mismatch"},
          {!peer.authenticatedProcessGroup, "peer_process_group_invalid"},
          // The test process must have dropped root.
          {peer.effectiveUid < 1 || peer.effectiveGid < 1, "peer_drop_identity_invalid"},
      },
      reasons);
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
