/*
 * Declares the preparation receipt as a plain record with 43 members, a fields() tuple naming
 * each, and equality through recordsEqual. The members run from source and gate facts to the
 * candidate kind and its approval demands. Then, for each build part, come its origin path, its
 * required sealed path and its digests, in that order. Several digest and identity members share
 * their names with fields of the candidate approval's signed payload.
 */
#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <string>

namespace orv::uiqa {

// The record the preparation of a build under test leaves beside it: the source commit and tree (with
// the raw commit object), the gate it was prepared for and the gates still to pass separately, the kind
// of candidate and the approval it needs, and for each part of the build its origin path, where its
// sealed copy must lie, and its digests. This reader ignores members it does not know; the receipt
// contract's exact reader refuses them. The separate gates compare element by element, order included.
struct MacUiQaPreparationReceipt {
  std::string schema;
  std::string gateId;
  bool qualifiesRelease;
  TextList requiredSeparateGateIds;
  std::string sourceSha;
  // sourceSha and sourceTreeObject share their names with fields of the approval payload; the
  // commit object is held as base64 text, not as bytes.
  std::string sourceTreeObject;
  std::string sourceCommitObjectBase64;
  std::string candidateKind;
  // Stored as two separate members; nothing in this record ties requiredApprovalSchema to the
  // value of the flag.
  bool requiresExternalCandidateApproval;
  std::string requiredApprovalSchema;
  // From here on each part follows one naming pattern: the origin path, then requiredSealed…Path
  // for where its sealed copy must lie, then the digests measured for it.
  std::string bundlePath;
  std::string requiredSealedBundlePath;
  // This path has no origin counterpart: the receipt names only where its own sealed copy must
  // lie.
  std::string requiredSealedPreparationReceiptPath;
  std::string launchGraphManifestPath;
  std::string requiredSealedLaunchGraphManifestPath;
  // The digest for the manifest named by the two paths above; a field of the same name appears in
  // the approval payload.
  std::string launchGraphManifestSha256;
  std::string bundleIdentifier;
  std::string harnessMode;
  // appExecutableSha256 and infoPlistSha256 have no same-named field in the approval payload,
  // unlike the tree digests below.
  std::string appExecutableSha256;
  std::string infoPlistSha256;
  std::string xctestrunPath;
  std::string requiredSealedXctestrunPath;
  std::string xctestrunSha256;
  // Two digests are kept for the same file, raw and semantic; the approval payload carries both
  // under these names.
  std::string xctestrunSemanticSha256;
  bool coverageSourceMetadataNormalized;
  std::string appBundleTreeSha256;
  std::string testProductsPath;
  std::string requiredSealedTestProductsPath;
  std::string testProductsTreeSha256;
  // machOLaunchGraphSha256 has no path pair of its own, unlike the parts around it.
  std::string machOLaunchGraphSha256;
  std::string runnerBundlePath;
  std::string requiredSealedRunnerBundlePath;
  std::string runnerBundleTreeSha256;
  // The executable inside the runner bundle gets its own path pair and digest, besides the
  // bundle's tree digest.
  std::string runnerExecutablePath;
  std::string requiredSealedRunnerExecutablePath;
  std::string runnerExecutableSha256;
  std::string testBundlePath;
  std::string requiredSealedTestBundlePath;
  std::string testBundleTreeSha256;
  std::string testExecutablePath;
  std::string requiredSealedTestExecutablePath;
  std::string testExecutableSha256;
  // The last of the digests; like testExecutableSha256, it is named in the approval payload.
  std::string testExecutableCdHash;

  // Lists all 43 members in declaration order, each keyed by its own member name; a member added
  // above needs an entry here, or it has no key in this tuple.
  static constexpr auto fields() {
    using R = MacUiQaPreparationReceipt;
    return std::tuple{field("schema", &R::schema),
                      field("gateId", &R::gateId),
                      field("qualifiesRelease", &R::qualifiesRelease),
                      field("requiredSeparateGateIds", &R::requiredSeparateGateIds),
                      field("sourceSha", &R::sourceSha),
                      field("sourceTreeObject", &R::sourceTreeObject),
                      field("sourceCommitObjectBase64", &R::sourceCommitObjectBase64),
                      field("candidateKind", &R::candidateKind),
                      field("requiresExternalCandidateApproval", &R::requiresExternalCandidateApproval),
                      field("requiredApprovalSchema", &R::requiredApprovalSchema),
                      field("bundlePath", &R::bundlePath),
                      field("requiredSealedBundlePath", &R::requiredSealedBundlePath),
                      field("requiredSealedPreparationReceiptPath", &R::requiredSealedPreparationReceiptPath),
                      field("launchGraphManifestPath", &R::launchGraphManifestPath),
                      field("requiredSealedLaunchGraphManifestPath", &R::requiredSealedLaunchGraphManifestPath),
                      field("launchGraphManifestSha256", &R::launchGraphManifestSha256),
                      field("bundleIdentifier", &R::bundleIdentifier),
                      field("harnessMode", &R::harnessMode),
                      field("appExecutableSha256", &R::appExecutableSha256),
                      field("infoPlistSha256", &R::infoPlistSha256),
                      field("xctestrunPath", &R::xctestrunPath),
                      field("requiredSealedXctestrunPath", &R::requiredSealedXctestrunPath),
                      field("xctestrunSha256", &R::xctestrunSha256),
                      field("xctestrunSemanticSha256", &R::xctestrunSemanticSha256),
                      field("coverageSourceMetadataNormalized", &R::coverageSourceMetadataNormalized),
                      field("appBundleTreeSha256", &R::appBundleTreeSha256),
                      field("testProductsPath", &R::testProductsPath),
                      field("requiredSealedTestProductsPath", &R::requiredSealedTestProductsPath),
                      field("testProductsTreeSha256", &R::testProductsTreeSha256),
                      field("machOLaunchGraphSha256", &R::machOLaunchGraphSha256),
                      field("runnerBundlePath", &R::runnerBundlePath),
                      field("requiredSealedRunnerBundlePath", &R::requiredSealedRunnerBundlePath),
                      field("runnerBundleTreeSha256", &R::runnerBundleTreeSha256),
                      field("runnerExecutablePath", &R::runnerExecutablePath),
                      field("requiredSealedRunnerExecutablePath", &R::requiredSealedRunnerExecutablePath),
                      field("runnerExecutableSha256", &R::runnerExecutableSha256),
                      field("testBundlePath", &R::testBundlePath),
                      field("requiredSealedTestBundlePath", &R::requiredSealedTestBundlePath),
                      field("testBundleTreeSha256", &R::testBundleTreeSha256),
                      field("testExecutablePath", &R::testExecutablePath),
                      field("requiredSealedTestExecutablePath", &R::requiredSealedTestExecutablePath),
                      field("testExecutableSha256", &R::testExecutableSha256),
                      field("testExecutableCdHash", &R::testExecutableCdHash)};
  }
  friend bool operator==(const MacUiQaPreparationReceipt& a, const MacUiQaPreparationReceipt& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
