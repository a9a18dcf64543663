/*
 * Implements the validator's two candidate groups. The first judges the form of the candidate
 * record on its own; the second compares what the authorizer measured on the sealed copy with
 * fixed paths and with the candidate's digests. Both only append codes to the caller's list and
 * never stop early, so one bad record can add many codes. Two tables pair a code name with member
 * pointers, and the loops emit their codes in table order, after the fixed rows. De-duplication is
 * left to the validator's final unique step.
 */
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "support/Text.h"

#include <array>
#include <string>
#include <string_view>

namespace orv::uiqa::MacUiQaAuthorizationValidator {

namespace {

// The candidate's SHA-256 digests, in check order; each is judged as "candidate_<name>_invalid".
struct CandidateDigest {
  // The middle of the code: executable_hash yields candidate_executable_hash_invalid.
  std::string_view name;
  // Read as candidate.*field, so the table needs no copy of the record.
  std::string MacUiQaCandidate::*field;
};
// Keep the declared size equal to the entry count, because slots beyond the listed entries would
// be value-initialised with a null member pointer. The preparation receipt, executable, info plist
// and approval payload digests are judged here for form only, since the seal holds no copy of
// them.
constexpr std::array<CandidateDigest, 14> candidateDigests{{
    {"preparation_receipt_hash", &MacUiQaCandidate::preparationReceiptSha256},
    {"executable_hash", &MacUiQaCandidate::executableSha256},
    {"info_plist_hash", &MacUiQaCandidate::infoPlistSha256},
    {"launch_graph_manifest_hash", &MacUiQaCandidate::launchGraphManifestSha256},
    {"xctestrun_hash", &MacUiQaCandidate::xctestrunSha256},
    {"xctestrun_semantic_hash", &MacUiQaCandidate::xctestrunSemanticSha256},
    {"app_bundle_tree_hash", &MacUiQaCandidate::appBundleTreeSha256},
    {"approval_payload_hash", &MacUiQaCandidate::approvalPayloadSha256},
    {"test_products_tree_hash", &MacUiQaCandidate::testProductsTreeSha256},
    {"macho_launch_graph_hash", &MacUiQaCandidate::machOLaunchGraphSha256},
    {"runner_bundle_tree_hash", &MacUiQaCandidate::runnerBundleTreeSha256},
    {"runner_executable_hash", &MacUiQaCandidate::runnerExecutableSha256},
    {"test_bundle_tree_hash", &MacUiQaCandidate::testBundleTreeSha256},
    {"test_executable_hash", &MacUiQaCandidate::testExecutableSha256},
}};

// The digests the seal re-measures, in check order; each differing one is
// "candidate_seal_<name>_mismatch". Seal and candidate name the field alike.
struct SharedDigest {
  // The middle of the mismatch code: xctestrun_hash gives candidate_seal_xctestrun_hash_mismatch.
  std::string_view name;
  // The member of the seal, read as seal.*seal; its partner below is read from the candidate.
  std::string MacUiQaCandidateSeal::*seal;
  std::string MacUiQaCandidate::*candidate;
};
// The ten digests both records carry: the candidate table less its preparation receipt,
// executable, info plist and approval payload entries.
constexpr std::array<SharedDigest, 10> sharedDigests{{
    {"launch_graph_manifest_hash", &MacUiQaCandidateSeal::launchGraphManifestSha256,
     &MacUiQaCandidate::launchGraphManifestSha256},
    {"app_bundle_tree_hash", &MacUiQaCandidateSeal::appBundleTreeSha256, &MacUiQaCandidate::appBundleTreeSha256},
    {"xctestrun_hash", &MacUiQaCandidateSeal::xctestrunSha256, &MacUiQaCandidate::xctestrunSha256},
    {"xctestrun_semantic_hash", &MacUiQaCandidateSeal::xctestrunSemanticSha256,
     &MacUiQaCandidate::xctestrunSemanticSha256},
    {"test_products_tree_hash", &MacUiQaCandidateSeal::testProductsTreeSha256,
     &MacUiQaCandidate::testProductsTreeSha256},
    {"macho_launch_graph_hash", &MacUiQaCandidateSeal::machOLaunchGraphSha256,
     &MacUiQaCandidate::machOLaunchGraphSha256},
    {"runner_bundle_tree_hash", &MacUiQaCandidateSeal::runnerBundleTreeSha256,
     &MacUiQaCandidate::runnerBundleTreeSha256},
    {"runner_executable_hash", &MacUiQaCandidateSeal::runnerExecutableSha256,
     &MacUiQaCandidate::runnerExecutableSha256},
    {"test_bundle_tree_hash", &MacUiQaCandidateSeal::testBundleTreeSha256, &MacUiQaCandidate::testBundleTreeSha256},
    {"test_executable_hash", &MacUiQaCandidateSeal::testExecutableSha256, &MacUiQaCandidate::testExecutableSha256},
}};

// Compared with canonical equality, so only this exact text passes and letter case counts.
constexpr std::string_view developmentBundleIdentifier = "com.orvane.mac.dev";
constexpr std::string_view firstRunHarnessMode = "read-only-first-run-smoke-v1";
constexpr std::string_view productionBundlePath = "/Applications/Orvane.app";
// Includes the trailing slash, so /Applications by itself, or /ApplicationsExtra/x, does not start
// with it.
constexpr std::string_view productionFolderPrefix = "/Applications/";
// r-xr-xr-x, compared exactly: any bit more or less fails.
constexpr int64_t sealedRootMode = 0555;

// A plain prefix test on the text (in its canonical form, so a decomposed spelling is no way around it).
// Only a path that starts in the system's Applications folder is refused, not one that merely holds
// "/Applications/" further on.
bool isProductionPath(std::string_view bundlePath) {
  // Example: /Applications/Other.app starts with the prefix and is refused.
  // /Users/testing/Applications/Orvane.app matches neither test and passes this check, leaving the
  // enrollment's exact sealed-path rule to judge it.
  return canonicallyEqual(bundlePath, productionBundlePath) ||
         canonicalForm(bundlePath).starts_with(productionFolderPrefix);
}

}  // namespace

// Group four of validate runs seven fixed rows, then the fourteen digest forms, then the
// production-path test. production_candidate_forbidden therefore always comes last among this
// group's codes.
void appendCandidateReasons(const MacUiQaCandidate& candidate, ReasonList& reasons) {
  appendBroken(
      {
          {!isValidIdentifier(candidate.candidateId), "candidate_id_invalid"},
          {!isValidIdentifier(candidate.approvalId), "candidate_approval_id_invalid"},
          {!canonicallyEqual(candidate.bundleIdentifier, developmentBundleIdentifier), "candidate_bundle_id_invalid"},
          {!canonicallyEqual(candidate.harnessMode, firstRunHarnessMode), "candidate_harness_mode_invalid"},
          {!isLowercaseHex(candidate.sourceSha, 40), "candidate_source_sha_invalid"},
          {!isLowercaseHex(candidate.sourceTreeObject, 40), "candidate_source_tree_object_invalid"},
          {!isLowercaseHex(candidate.testExecutableCdHash, 40), "candidate_test_executable_cdhash_invalid"},
      },
      reasons);
  // Each digest must be exactly 64 lowercase hexadecimal characters; an uppercase or shorter
  // digest fails. Every failing entry is reported, not just the first.
  for (const CandidateDigest& digest : candidateDigests) {
    if (!isLowercaseHex(candidate.*digest.field, 64)) {
      reasons.push_back("candidate_" + std::string(digest.name) + "_invalid");
    }
  }
  appendBroken({{isProductionPath(candidate.bundlePath), "production_candidate_forbidden"}}, reasons);
}

// Called only when a seal is present; otherwise validate records candidate_seal_missing instead.
// The root facts come first, then the entry-wide findings, then the eight item paths, then the ten
// digest comparisons.
void appendCandidateSealReasons(const MacUiQaCandidateSeal& seal, const MacUiQaCandidate& candidate,
                                ReasonList& reasons) {
  namespace paths = MacUiQaFixedPaths;
  // Paths compare as whole texts: no trailing-slash tolerance, no resolution of links.
  appendBroken(
      {
          {!canonicallyEqual(seal.rootPath, paths::sealedCandidateRoot), "candidate_seal_root_invalid"},
          {seal.uid != 0, "candidate_seal_not_root_owned"},
          {seal.permissions != sealedRootMode, "candidate_seal_permissions_invalid"},
          {!seal.isDirectory, "candidate_seal_not_directory"},
          {seal.isSymbolicLink, "candidate_seal_root_symlink_forbidden"},
          {!seal.allSymbolicLinksConfined, "candidate_seal_symlink_escape"},
          {!seal.allEntriesRootOwned, "candidate_seal_entry_owner_invalid"},
          {seal.containsWritableEntry, "candidate_seal_writable_entry"},
          {seal.containsExtendedAcl, "candidate_seal_extended_acl"},
          {seal.containsSpecialModeBits, "candidate_seal_special_mode_bits"},
          {seal.containsMultiplyLinkedFile, "candidate_seal_multiply_linked_file"},
          {seal.containsSpecialFile, "candidate_seal_special_file"},
          {seal.containsExtendedAttributes, "candidate_seal_extended_attributes"},
          {seal.containsUnexpectedFileFlags, "candidate_seal_file_flags"},
          {!seal.ancestorsSafe, "candidate_seal_ancestors_unsafe"},
          {!canonicallyEqual(seal.launchGraphManifestPath, paths::sealedLaunchGraphManifest),
           "candidate_seal_launch_graph_manifest_path_invalid"},
          {!canonicallyEqual(seal.appBundlePath, paths::sealedBundle), "candidate_seal_app_bundle_path_invalid"},
          {!canonicallyEqual(seal.xctestrunPath, paths::sealedXctestrun), "candidate_seal_xctestrun_path_invalid"},
          {!canonicallyEqual(seal.testProductsPath, paths::sealedTestProducts),
           "candidate_seal_test_products_path_invalid"},
          {!canonicallyEqual(seal.runnerBundlePath, paths::sealedRunnerBundle),
           "candidate_seal_runner_bundle_path_invalid"},
          {!canonicallyEqual(seal.runnerExecutablePath, paths::sealedRunnerExecutable),
           "candidate_seal_runner_executable_path_invalid"},
          {!canonicallyEqual(seal.testBundlePath, paths::sealedTestBundle), "candidate_seal_test_bundle_path_invalid"},
          {!canonicallyEqual(seal.testExecutablePath, paths::sealedTestExecutable),
           "candidate_seal_test_executable_path_invalid"},
      },
      reasons);
  // Only equality: the form of the candidate's digests is group 4's finding, not repeated here.
  for (const SharedDigest& digest : sharedDigests) {
    // Two equal texts pass even when neither is a well-formed digest; only a difference counts
    // here.
    if (!canonicallyEqual(seal.*digest.seal, candidate.*digest.candidate)) {
      // For example, differing test executable digests append
      // candidate_seal_test_executable_hash_mismatch.
      reasons.push_back("candidate_seal_" + std::string(digest.name) + "_mismatch");
    }
  }
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
