/*
 * Holds one candidate approval as read from its file: twenty-nine text members and two instants,
 * with no checks of its own. fields() names every member once, in declaration order, and
 * operator== hands both records to recordsEqual. The validator's approval and lease checks read it
 * only after validate has confirmed that the approval file, the record and its verification are
 * all present.
 */
#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <string>

namespace orv::uiqa {

// A signed statement, made and signed outside this system, that one build under test from one source
// may be tested with one toolchain and execution profile for a short window. The signature is never
// verified here: the caller verifies it and reports in MacUiQaApprovalVerification, and the approval
// checks judge both. The two instants take whatever date codec the file's reader and writer pass.
struct MacUiQaCandidateApproval {
  std::string schema;
  // The lease must carry this same id, or the lease group reports lease_approval_mismatch.
  std::string approvalId;
  std::string signingKeyId;
  std::string signatureAlgorithm;
  // The lease group compares the lease's approvalPayloadSha256 with this stored value, not with
  // anything recomputed here. A difference is reported under lease_approval_mismatch, the same
  // code as a differing id.
  std::string signedPayloadSha256;
  std::string signatureBase64;
  // Judged twice by the lease group: it must be a valid identifier and it must equal the lease's
  // campaign id. A malformed value can therefore raise both approval_campaign_id_invalid and
  // approval_campaign_mismatch.
  std::string campaignId;
  std::string sourceSha;
  std::string sourceTreeObject;
  std::string candidateId;
  std::string bundleIdentifier;
  std::string harnessMode;
  std::string preparationReceiptSha256;
  std::string launchGraphManifestSha256;
  std::string xctestrunSha256;
  std::string xctestrunSemanticSha256;
  std::string appBundleTreeSha256;
  std::string testProductsTreeSha256;
  std::string machOLaunchGraphSha256;
  std::string runnerBundleTreeSha256;
  std::string runnerExecutableSha256;
  std::string testBundleTreeSha256;
  std::string testExecutableSha256;
  std::string testExecutableCdHash;
  std::string developerDirPath;
  std::string xcodebuildPath;
  std::string xcodebuildSha256;
  std::string toolchainTreeSha256;
  std::string executionProfileId;
  Instant issuedAt;
  Instant expiresAt;

  // Thirty-one entries, one per member. A member added above but left out here is simply absent
  // from this list.
  static constexpr auto fields() {
    using R = MacUiQaCandidateApproval;
    return std::tuple{field("schema", &R::schema),
                      field("approvalId", &R::approvalId),
                      field("signingKeyId", &R::signingKeyId),
                      field("signatureAlgorithm", &R::signatureAlgorithm),
                      field("signedPayloadSha256", &R::signedPayloadSha256),
                      field("signatureBase64", &R::signatureBase64),
                      field("campaignId", &R::campaignId),
                      field("sourceSha", &R::sourceSha),
                      field("sourceTreeObject", &R::sourceTreeObject),
                      field("candidateId", &R::candidateId),
                      field("bundleIdentifier", &R::bundleIdentifier),
                      field("harnessMode", &R::harnessMode),
                      field("preparationReceiptSha256", &R::preparationReceiptSha256),
                      field("launchGraphManifestSha256", &R::launchGraphManifestSha256),
                      field("xctestrunSha256", &R::xctestrunSha256),
                      field("xctestrunSemanticSha256", &R::xctestrunSemanticSha256),
                      field("appBundleTreeSha256", &R::appBundleTreeSha256),
                      field("testProductsTreeSha256", &R::testProductsTreeSha256),
                      field("machOLaunchGraphSha256", &R::machOLaunchGraphSha256),
                      field("runnerBundleTreeSha256", &R::runnerBundleTreeSha256),
                      field("runnerExecutableSha256", &R::runnerExecutableSha256),
                      field("testBundleTreeSha256", &R::testBundleTreeSha256),
                      field("testExecutableSha256", &R::testExecutableSha256),
                      field("testExecutableCdHash", &R::testExecutableCdHash),
                      field("developerDirPath", &R::developerDirPath),
                      field("xcodebuildPath", &R::xcodebuildPath),
                      field("xcodebuildSha256", &R::xcodebuildSha256),
                      field("toolchainTreeSha256", &R::toolchainTreeSha256),
                      field("executionProfileId", &R::executionProfileId),
                      field("issuedAt", &R::issuedAt),
                      field("expiresAt", &R::expiresAt)};
  }
  // Equal exactly when recordsEqual says so for the pair; no member is compared in this function
  // itself.
  friend bool operator==(const MacUiQaCandidateApproval& a, const MacUiQaCandidateApproval& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
