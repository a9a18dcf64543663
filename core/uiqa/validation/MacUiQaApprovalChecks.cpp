/*
 * Judges a signed candidate approval for group 11 of the authorization validator, appending one
 * reason code for each rule it breaks and never stopping early. appendApprovalReasons computes the
 * payload digest once, then runs four stages in fixed order. First come the approval's identity,
 * its signature and the caller's verification of it. Then each build fact is compared with the
 * candidate through the approvedFields table, then the toolchain and execution profile are
 * checked, and last the time window and lifetime limit. The reasons always appear in that stage
 * order, and one approval can raise many codes at once.
 */
#include "core/uiqa/contracts/MacUiQaApprovalPayloadContract.h"
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "support/Base64.h"
#include "support/Text.h"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace orv::uiqa::MacUiQaAuthorizationValidator {

namespace {

// The build facts the approval names and the candidate carries under the same field name, in check
// order; each differing one is "approval_<name>_mismatch". The approval id is not among them: a
// differing one is the candidate's own mismatch.
struct ApprovedField {
  std::string_view name;
  // Pointers to members let one loop read the same fact from the two record types.
  std::string MacUiQaCandidateApproval::*approval;
  std::string MacUiQaCandidate::*candidate;
};
// Each name becomes part of its code, so the macho_graph entry yields
// "approval_macho_graph_mismatch". The array order is the order in which mismatches are reported.
constexpr std::array<ApprovedField, 17> approvedFields{{
    {"source_sha", &MacUiQaCandidateApproval::sourceSha, &MacUiQaCandidate::sourceSha},
    {"source_tree", &MacUiQaCandidateApproval::sourceTreeObject, &MacUiQaCandidate::sourceTreeObject},
    {"candidate_id", &MacUiQaCandidateApproval::candidateId, &MacUiQaCandidate::candidateId},
    {"bundle_id", &MacUiQaCandidateApproval::bundleIdentifier, &MacUiQaCandidate::bundleIdentifier},
    {"harness_mode", &MacUiQaCandidateApproval::harnessMode, &MacUiQaCandidate::harnessMode},
    {"preparation_receipt", &MacUiQaCandidateApproval::preparationReceiptSha256,
     &MacUiQaCandidate::preparationReceiptSha256},
    {"launch_graph_manifest", &MacUiQaCandidateApproval::launchGraphManifestSha256,
     &MacUiQaCandidate::launchGraphManifestSha256},
    {"xctestrun", &MacUiQaCandidateApproval::xctestrunSha256, &MacUiQaCandidate::xctestrunSha256},
    {"xctestrun_semantics", &MacUiQaCandidateApproval::xctestrunSemanticSha256,
     &MacUiQaCandidate::xctestrunSemanticSha256},
    {"app_tree", &MacUiQaCandidateApproval::appBundleTreeSha256, &MacUiQaCandidate::appBundleTreeSha256},
    {"test_products_tree", &MacUiQaCandidateApproval::testProductsTreeSha256,
     &MacUiQaCandidate::testProductsTreeSha256},
    {"macho_graph", &MacUiQaCandidateApproval::machOLaunchGraphSha256, &MacUiQaCandidate::machOLaunchGraphSha256},
    {"runner_tree", &MacUiQaCandidateApproval::runnerBundleTreeSha256, &MacUiQaCandidate::runnerBundleTreeSha256},
    {"runner_executable", &MacUiQaCandidateApproval::runnerExecutableSha256, &MacUiQaCandidate::runnerExecutableSha256},
    {"test_bundle_tree", &MacUiQaCandidateApproval::testBundleTreeSha256, &MacUiQaCandidate::testBundleTreeSha256},
    {"test_executable", &MacUiQaCandidateApproval::testExecutableSha256, &MacUiQaCandidate::testExecutableSha256},
    {"test_executable_cdhash", &MacUiQaCandidateApproval::testExecutableCdHash,
     &MacUiQaCandidate::testExecutableCdHash},
}};

constexpr std::string_view signatureAlgorithm = "ed25519";
// Ed25519 signatures are 64 bytes, which is 88 characters of padded Base64; any other decoded
// length is refused.
constexpr size_t ed25519SignatureSize = 64;

// The payload digest as this library computes it, or nothing when the payload cannot be written (only
// text built in memory can do that: reading JSON refuses invalid UTF-8).
std::optional<std::string> computedPayloadDigest(const MacUiQaCandidateApproval& approval) {
  // Any std::exception from the digest becomes an empty result, reported as
  // approval_canonical_payload_invalid instead of escaping the validation.
  try {
    return MacUiQaApprovalPayloadContract::sha256(approval);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Strict standard Base64 with padding: no character is skipped, line breaks included.
bool isEd25519SignatureText(std::string_view text) {
  // Only the decoded length is checked here; whether the signature holds comes from the caller's
  // MacUiQaApprovalVerification.
  const auto bytes = base64Decoded(text);
  return bytes && bytes->size() == ed25519SignatureSize;
}

}  // namespace

void appendApprovalReasons(const MacUiQaCandidateApproval& approval, const MacUiQaApprovalVerification& verification,
                           const MacUiQaCandidate& candidate, const MacUiQaToolchainFacts& toolchain,
                           const MacUiQaEnrollment& enrollment, Instant now, ReasonList& reasons) {
  // Computed once and shared by three rules below. Example: a recorded digest of 63 hex characters
  // gives approval_payload_digest_invalid, and also approval_canonical_payload_mismatch when the
  // digest computes, since 64 characters cannot equal it.
  const std::optional<std::string> computed = computedPayloadDigest(approval);
  const std::string& recorded = approval.signedPayloadSha256;
  // Without a computed digest only approval_canonical_payload_invalid is reported, never the
  // mismatch. The candidate is bound through the recorded digest, not the computed one.
  appendBroken(
      {
          {!canonicallyEqual(approval.schema, MacUiQaSchemas::approval), "approval_schema_invalid"},
          {!isValidIdentifier(approval.approvalId), "approval_id_invalid"},
          {!canonicallyEqual(approval.signingKeyId, enrollment.approvalSigningKeyId), "approval_signing_key_mismatch"},
          {!canonicallyEqual(approval.signatureAlgorithm, signatureAlgorithm), "approval_signature_algorithm_invalid"},
          {!isLowercaseHex(recorded, 64), "approval_payload_digest_invalid"},
          {!computed, "approval_canonical_payload_invalid"},
          {computed && !canonicallyEqual(*computed, recorded), "approval_canonical_payload_mismatch"},
          {!isEd25519SignatureText(approval.signatureBase64), "approval_signature_invalid"},
          {!verification.signatureVerified, "approval_signature_not_verified"},
          {!canonicallyEqual(verification.publicKeySha256, enrollment.approvalPublicKeySha256),
           "approval_verification_key_mismatch"},
          // Without a computed digest the verification is held against the recorded one alone.
          {!canonicallyEqual(verification.signedPayloadSha256, recorded) ||
               (computed && !canonicallyEqual(verification.signedPayloadSha256, *computed)),
           "approval_verification_payload_mismatch"},
          {!canonicallyEqual(verification.signingKeyId, approval.signingKeyId),
           "approval_verification_signer_mismatch"},
          {!canonicallyEqual(candidate.approvalId, approval.approvalId) ||
               !canonicallyEqual(candidate.approvalPayloadSha256, recorded),
           "candidate_approval_mismatch"},
      },
      reasons);
  // Each differing fact adds its own code, unlike the toolchain rule below, which folds four
  // comparisons into one code.
  for (const ApprovedField& field : approvedFields) {
    if (!canonicallyEqual(approval.*field.approval, candidate.*field.candidate)) {
      reasons.push_back("approval_" + std::string(field.name) + "_mismatch");
    }
  }
  // The developer directory is held to the fixed path rather than to the measured toolchain's
  // value. The build tool path and both digests are held to the measurement.
  appendBroken(
      {
          {!canonicallyEqual(approval.developerDirPath, MacUiQaFixedPaths::developerDir) ||
               !canonicallyEqual(approval.xcodebuildPath, toolchain.xcodebuildPath) ||
               !canonicallyEqual(approval.xcodebuildSha256, toolchain.xcodebuildSha256) ||
               !canonicallyEqual(approval.toolchainTreeSha256, toolchain.toolchainTreeSha256),
           "approval_toolchain_mismatch"},
          {!canonicallyEqual(approval.executionProfileId, macUiQaRootExecutionProfileId),
           "approval_execution_profile_mismatch"},
      },
      reasons);
  // The window is judged apart from the lifetime limit below, so an approval still inside its
  // window can be refused for having been issued with too long a lifetime.
  appendTimeReasons("approval", approval.issuedAt, approval.expiresAt, now, reasons);
  appendBroken(
      {{compareGap(approval.issuedAt, approval.expiresAt, maximumApprovalLifetime) > 0, "approval_ttl_exceeds_limit"}},
      reasons);
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
