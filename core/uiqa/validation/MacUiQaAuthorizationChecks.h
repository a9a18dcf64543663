#pragma once

// The check groups of the authorization validator, in the order in which `validate` runs them. Each
// appends to the running reason list and never removes, reorders or stops: the presence tests and the
// stops are `validate`'s, so a group receives only records that are present. Internal to the
// validation; the authorizer calls `validate`.

#include "core/uiqa/records/MacUiQaCase.h"
#include "core/uiqa/validation/MacUiQaAuthorizationInput.h"
#include "core/uiqa/validation/MacUiQaAuthorizationPhase.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orv::uiqa::MacUiQaAuthorizationValidator {

// One row of a group's table: whether the request breaks the rule, and the code that says so. A group
// lists its rows in check order, so the table reads like the rules it carries out.
struct MacUiQaCheckRule {
  bool broken;
  std::string_view code;
};

// Appends the code of every broken rule, in table order.
inline void appendBroken(std::initializer_list<MacUiQaCheckRule> rules, ReasonList& reasons) {
  for (const MacUiQaCheckRule& rule : rules) {
    if (rule.broken) reasons.emplace_back(rule.code);
  }
}
// The same for rules whose codes are a caller's prefix joined with a fixed suffix ("_expired", ...).
inline void appendBroken(std::string_view prefix, std::initializer_list<MacUiQaCheckRule> rules, ReasonList& reasons) {
  for (const MacUiQaCheckRule& rule : rules) {
    if (rule.broken) reasons.push_back(std::string(prefix) + std::string(rule.code));
  }
}

// One request as the groups see it: the input, with its phase and case converted once.
struct MacUiQaAuthorizationRequest {
  const MacUiQaAuthorizationInput& input;
  std::optional<MacUiQaAuthorizationPhase> phase;
  std::optional<MacUiQaCase> requestedCase;
};

// Groups 1 to 3: the phase and the action it asks for, the host and its testing user, the test case.
void appendPhaseReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);
void appendHostReasons(const MacUiQaHostFacts& host, ReasonList& reasons);
void appendCaseReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);

// Groups 4 and 5: the build under test is a well-formed development build, and its sealed copy is a
// safe, root-owned tree at the fixed paths whose digests are the candidate's.
void appendCandidateReasons(const MacUiQaCandidate& candidate, ReasonList& reasons);
void appendCandidateSealReasons(const MacUiQaCandidateSeal& seal, const MacUiQaCandidate& candidate,
                                ReasonList& reasons);

// One root-owned file (groups 6 to 8 and 11): "<prefix>_<rule>" for each rule its facts break, against
// the path and the exact permission value it must have.
void appendRootFileReasons(std::string_view prefix, const MacUiQaAuthorizerFacts& facts, std::string_view path,
                           int64_t mode, ReasonList& reasons);
// Group 9: the developer toolchain lies at the fixed paths, carries well-formed digests and is a safe,
// root-owned, validly signed tree.
void appendToolchainReasons(const MacUiQaToolchainFacts& toolchain, ReasonList& reasons);

// Group 10: the host enrollment, with the enrolled-path checks of the candidate and its time window.
void appendEnrollmentReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);
// Group 11, after the approval file's root-file check: the signed candidate approval and the caller's
// verification of it against the candidate, the toolchain and the enrollment.
void appendApprovalReasons(const MacUiQaCandidateApproval& approval, const MacUiQaApprovalVerification& verification,
                           const MacUiQaCandidate& candidate, const MacUiQaToolchainFacts& toolchain,
                           const MacUiQaEnrollment& enrollment, Instant now, ReasonList& reasons);
// Groups 12 to 14: the lease with its binding and time window, the observer heartbeat, the stop latch.
void appendLeaseReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);
void appendObserverReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);
void appendStopStateReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);

// The host, build and toolchain fields by which a lease or a run permit binds a request, under the
// binding comparison's names. Views into the record they were taken from.
struct MacUiQaBindingFields {
  std::string_view hostId;
  std::string_view hardware;
  std::string_view source;
  std::string_view sourceTreeObject;
  std::string_view candidateId;
  std::string_view approvalId;
  std::string_view approvalPayloadHash;
  std::string_view bundlePath;
  std::string_view bundleId;
  std::string_view preparationReceiptHash;
  std::string_view executableHash;
  std::string_view infoPlistHash;
  std::string_view harnessMode;
  std::string_view launchGraphManifestPath;
  std::string_view launchGraphManifestHash;
  std::string_view xctestrunPath;
  std::string_view xctestrunHash;
  std::string_view xctestrunSemanticHash;
  std::string_view appBundleTreeHash;
  std::string_view testProductsPath;
  std::string_view testProductsTreeHash;
  std::string_view machOLaunchGraphHash;
  std::string_view runnerBundleTreeHash;
  std::string_view runnerExecutableHash;
  std::string_view testBundleTreeHash;
  std::string_view testExecutableHash;
  std::string_view testExecutableCdHash;
  std::string_view developerDirPath;
  std::string_view xcodebuildPath;
  std::string_view xcodebuildHash;
  std::string_view toolchainTreeHash;
  std::string_view executionProfileId;
};

// The binding fields of a lease or of a run permit; the two records name them alike.
template <typename Record>
MacUiQaBindingFields bindingFields(const Record& record) {
  return {record.hostId,
          record.hardwareIdentitySha256,
          record.sourceSha,
          record.sourceTreeObject,
          record.candidateId,
          record.approvalId,
          record.approvalPayloadSha256,
          record.bundlePath,
          record.bundleIdentifier,
          record.preparationReceiptSha256,
          record.executableSha256,
          record.infoPlistSha256,
          record.harnessMode,
          record.launchGraphManifestPath,
          record.launchGraphManifestSha256,
          record.xctestrunPath,
          record.xctestrunSha256,
          record.xctestrunSemanticSha256,
          record.appBundleTreeSha256,
          record.testProductsPath,
          record.testProductsTreeSha256,
          record.machOLaunchGraphSha256,
          record.runnerBundleTreeSha256,
          record.runnerExecutableSha256,
          record.testBundleTreeSha256,
          record.testExecutableSha256,
          record.testExecutableCdHash,
          record.developerDirPath,
          record.xcodebuildPath,
          record.xcodebuildSha256,
          record.toolchainTreeSha256,
          record.executionProfileId};
}

// The binding comparison of the lease (group 12, prefix "lease") and of the run permit (group 15, prefix
// "permit"): "<prefix>_<rule>_mismatch" for each of its 28 rules the bound fields break against the
// measured host, the candidate and the toolchain. It compares only; the form of a value is judged where
// the value is measured.
void appendBindingReasons(std::string_view prefix, const MacUiQaAuthorizationInput& input,
                          const MacUiQaBindingFields& bound, ReasonList& reasons);
// Groups 15 to 17: the run permit, the consumed-permit ledger and, in the UI-test phases, the
// authenticated peer.
void appendPermitReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);
void appendLedgerReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);
void appendPeerReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons);

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
