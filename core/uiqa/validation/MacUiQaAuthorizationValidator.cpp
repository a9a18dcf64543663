#include "core/uiqa/validation/MacUiQaAuthorizationValidator.h"

#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "support/Text.h"

#include <optional>
#include <string_view>

namespace orv::uiqa::MacUiQaAuthorizationValidator {

namespace {

// Permission values the root-owned files must have exactly.
constexpr int64_t authorizerMode = 0755;
constexpr int64_t launchDaemonMode = 0644;
constexpr int64_t approvalPublicKeyMode = 0444;
constexpr int64_t approvalFileMode = 0600;

// The result of a stop: what was found so far, the stop's code last, and never a budget.
MacUiQaAuthorizationResult stopped(ReasonList reasons, std::string_view code) {
  reasons.emplace_back(code);
  return {unique(reasons), std::nullopt};
}

}  // namespace

void appendPhaseReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  using Phase = MacUiQaAuthorizationPhase;
  const std::optional<Phase>& phase = request.phase;
  const std::optional<std::string>& action = request.input.requestedAction;
  // Exactly one row applies; without a phase the action is not looked at.
  const bool beforeConsumption = phase && !phase->expectsConsumedPermit();
  appendBroken(
      {
          {!phase, "authorization_phase_invalid"},
          {beforeConsumption && action.has_value(), "authorization_action_invalid"},
          {phase == Phase::uiTestAction && !(action && isUiTestActionName(*action)), "authorization_action_invalid"},
          {phase == Phase::uiTestCleanup && !(action && canonicallyEqual(*action, "terminate")),
           "cleanup_action_invalid"},
      },
      reasons);
}

void appendHostReasons(const MacUiQaHostFacts& host, ReasonList& reasons) {
  appendBroken(
      {
          {!isLowercaseHex(host.hardwareIdentitySha256, 64), "hardware_identity_digest_invalid"},
          {!canonicallyEqual(host.effectiveUser, "testing"), "effective_user_not_testing"},
          {!canonicallyEqual(host.consoleUser, "testing"), "console_user_not_testing"},
          {host.effectiveUid < 1 || host.effectiveGid < 1 || host.consoleUid != host.effectiveUid ||
               host.consoleGid != host.effectiveGid,
           "testing_numeric_identity_invalid"},
          {host.aquaSessionId <= 0, "testing_aqua_session_invalid"},
          // A malformed digest derives the empty host id, so it fails here too.
          {!canonicallyEqual(host.hostId, hostID(host.hardwareIdentitySha256)), "host_id_mismatch"},
      },
      reasons);
}

void appendCaseReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  appendBroken({{!request.requestedCase, "case_not_allowlisted"}}, reasons);
}

MacUiQaAuthorizationResult validate(const MacUiQaAuthorizationInput& input) {
  const MacUiQaAuthorizationRequest request{input, MacUiQaAuthorizationPhase::fromRawValue(input.phase),
                                            MacUiQaCase::fromRawValue(input.requestedCase)};
  ReasonList reasons;

  appendPhaseReasons(request, reasons);
  appendHostReasons(input.hostFacts, reasons);
  appendCaseReasons(request, reasons);
  appendCandidateReasons(input.candidate, reasons);
  // An absent seal is a finding, not a stop: the later groups still run.
  if (input.candidateSeal) {
    appendCandidateSealReasons(*input.candidateSeal, input.candidate, reasons);
  } else {
    reasons.emplace_back("candidate_seal_missing");
  }

  // Each presence test runs right before its group, so a stop keeps everything found before it.
  if (!input.authorizer) return stopped(reasons, "root_authorizer_missing");
  appendRootFileReasons("root_authorizer", *input.authorizer, MacUiQaFixedPaths::authorizer, authorizerMode, reasons);
  if (!input.launchDaemon) return stopped(reasons, "launch_daemon_missing");
  appendRootFileReasons("launch_daemon", *input.launchDaemon, MacUiQaFixedPaths::launchDaemon, launchDaemonMode,
                        reasons);
  if (!input.approvalPublicKey) return stopped(reasons, "approval_public_key_missing");
  appendRootFileReasons("approval_public_key", *input.approvalPublicKey, MacUiQaFixedPaths::approvalPublicKey,
                        approvalPublicKeyMode, reasons);
  if (!input.toolchain) return stopped(reasons, "toolchain_missing_or_malformed");
  appendToolchainReasons(*input.toolchain, reasons);

  if (!input.enrollment) return stopped(reasons, "enrollment_missing");
  appendEnrollmentReasons(request, reasons);

  // The approval needs its file, the record and its verification; all three are tested before the
  // file's checks.
  if (!input.approvalFile || !input.approval || !input.approvalVerification) {
    return stopped(reasons, "approval_missing");
  }
  appendRootFileReasons("approval", *input.approvalFile, MacUiQaFixedPaths::approval, approvalFileMode, reasons);
  appendApprovalReasons(*input.approval, *input.approvalVerification, input.candidate, *input.toolchain,
                        *input.enrollment, input.now, reasons);

  if (!input.lease) return stopped(reasons, "lease_missing");
  appendLeaseReasons(request, reasons);
  if (!input.observer) return stopped(reasons, "observer_missing");
  appendObserverReasons(request, reasons);
  if (!input.stopState) return stopped(reasons, "stop_state_missing");
  appendStopStateReasons(request, reasons);
  if (!input.permit) return stopped(reasons, "permit_missing");
  appendPermitReasons(request, reasons);
  if (!input.permitLedger) return stopped(reasons, "ledger_missing_or_malformed");
  appendLedgerReasons(request, reasons);
  // The peer is judged only in the UI-test phases; elsewhere it is ignored, present or not.
  if (request.phase && request.phase->requiresAuthenticatedPeer()) {
    if (!input.authenticatedPeer) return stopped(reasons, "peer_missing_or_malformed");
    appendPeerReasons(request, reasons);
  }

  // Finish: only a request that breaks no rule carries the permit's budget, unchanged.
  MacUiQaAuthorizationResult result{unique(reasons), std::nullopt};
  if (result.reasons.empty()) result.actionBudget = input.permit->actionBudget;
  return result;
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
