/*
 * Holds a run permit as a plain record that reads, writes and compares through its fields() table,
 * like every UI-QA record. The seven permit-only fields sit among the lease's rather than after
 * them: permitId is second, observerHeartbeatAt follows observerSessionId, the budget, policy,
 * flag and nonce follow expiresAt, and the channel binding comes last. Written JSON interleaves
 * them in that order. Besides strings, integers, instants and a bool, it holds one nested record,
 * actionBudget.
 */
#pragma once

#include "core/uiqa/records/MacUiQaActionBudget.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// The short-lived, single-use permit for one run of the leased case: the lease's 44 fields plus the
// permit's own id, the heartbeat it was issued against, the action budget, the attachment policy, the
// secure-surface flag, the nonce digest and the capability-channel binding. `schema` is expected to
// hold MacUiQaSchemas::permit; nothing is checked here, the validation rejects a permit.
// Built from all 51 fields in field order.
struct MacUiQaRunPermit {
  // This key is shared with the lease. A lease's JSON decoded as a permit fails on "permitId", the
  // first row the lease lacks, while a permit's JSON decodes as a lease because extra members are
  // ignored.
  std::string schema;
  // The consumed-permit ledger record carries this same key, as it does nonceSha256, runSessionId,
  // runGeneration and capabilityChannelBindingSha256.
  std::string permitId;
  std::string leaseId;
  std::string enrollmentId;
  std::string hostId;
  std::string hardwareIdentitySha256;
  std::string campaignId;
  std::string sourceSha;
  std::string candidateId;
  std::string testCase;
  std::string bundlePath;
  std::string bundleIdentifier;
  std::string preparationReceiptSha256;
  std::string executableSha256;
  std::string infoPlistSha256;
  std::string harnessMode;
  std::string launchGraphManifestPath;
  std::string launchGraphManifestSha256;
  std::string xctestrunPath;
  std::string xctestrunSha256;
  std::string xctestrunSemanticSha256;
  std::string appBundleTreeSha256;
  std::string runnerBundleTreeSha256;
  std::string runnerExecutableSha256;
  std::string testBundleTreeSha256;
  std::string testExecutableSha256;
  // leaseGeneration, stopEpoch and runGeneration are read as 64-bit integers; a value outside that
  // range fails the permit rather than wrapping.
  int64_t leaseGeneration;
  std::string observerSessionId;
  // Read with the same codec as a heartbeat's heartbeatAt and compared exactly, so two instants 1
  // µs apart are unequal.
  Instant observerHeartbeatAt;
  int64_t stopEpoch;
  // These use the same keys as the lease's window. An instant the codec cannot write makes the
  // whole permit fail to encode, and no partial object is returned.
  Instant issuedAt;
  Instant expiresAt;
  // Must be a JSON object: a missing key, null or an array fails, naming "actionBudget". Inside,
  // it is read, written and compared through MacUiQaActionBudget's own table, with the same date
  // codec passed down.
  MacUiQaActionBudget actionBudget;
  std::string attachmentPolicy;
  // Must be a JSON boolean; 0 or "false" fails the permit.
  bool secureSurfacePossible;
  std::string nonceSha256;
  std::string sourceTreeObject;
  std::string approvalId;
  std::string approvalPayloadSha256;
  std::string testProductsPath;
  std::string testProductsTreeSha256;
  std::string machOLaunchGraphSha256;
  std::string testExecutableCdHash;
  std::string developerDirPath;
  std::string xcodebuildPath;
  std::string xcodebuildSha256;
  std::string toolchainTreeSha256;
  std::string executionProfileId;
  std::string runSessionId;
  int64_t runGeneration;
  // Last row, so it is the last member of the written object.
  std::string capabilityChannelBindingSha256;

  // The lease's rows recur here under the same keys but at shifted positions (leaseId is third
  // here and second in the lease). The two tables therefore line up only by key, never by index.
  static constexpr auto fields() {
    return std::tuple{field("schema", &MacUiQaRunPermit::schema),
                      field("permitId", &MacUiQaRunPermit::permitId),
                      field("leaseId", &MacUiQaRunPermit::leaseId),
                      field("enrollmentId", &MacUiQaRunPermit::enrollmentId),
                      field("hostId", &MacUiQaRunPermit::hostId),
                      field("hardwareIdentitySha256", &MacUiQaRunPermit::hardwareIdentitySha256),
                      field("campaignId", &MacUiQaRunPermit::campaignId),
                      field("sourceSha", &MacUiQaRunPermit::sourceSha),
                      field("candidateId", &MacUiQaRunPermit::candidateId),
                      field("testCase", &MacUiQaRunPermit::testCase),
                      field("bundlePath", &MacUiQaRunPermit::bundlePath),
                      field("bundleIdentifier", &MacUiQaRunPermit::bundleIdentifier),
                      field("preparationReceiptSha256", &MacUiQaRunPermit::preparationReceiptSha256),
                      field("executableSha256", &MacUiQaRunPermit::executableSha256),
                      field("infoPlistSha256", &MacUiQaRunPermit::infoPlistSha256),
                      field("harnessMode", &MacUiQaRunPermit::harnessMode),
                      field("launchGraphManifestPath", &MacUiQaRunPermit::launchGraphManifestPath),
                      field("launchGraphManifestSha256", &MacUiQaRunPermit::launchGraphManifestSha256),
                      field("xctestrunPath", &MacUiQaRunPermit::xctestrunPath),
                      field("xctestrunSha256", &MacUiQaRunPermit::xctestrunSha256),
                      field("xctestrunSemanticSha256", &MacUiQaRunPermit::xctestrunSemanticSha256),
                      field("appBundleTreeSha256", &MacUiQaRunPermit::appBundleTreeSha256),
                      field("runnerBundleTreeSha256", &MacUiQaRunPermit::runnerBundleTreeSha256),
                      field("runnerExecutableSha256", &MacUiQaRunPermit::runnerExecutableSha256),
                      field("testBundleTreeSha256", &MacUiQaRunPermit::testBundleTreeSha256),
                      field("testExecutableSha256", &MacUiQaRunPermit::testExecutableSha256),
                      field("leaseGeneration", &MacUiQaRunPermit::leaseGeneration),
                      field("observerSessionId", &MacUiQaRunPermit::observerSessionId),
                      field("observerHeartbeatAt", &MacUiQaRunPermit::observerHeartbeatAt),
                      field("stopEpoch", &MacUiQaRunPermit::stopEpoch),
                      field("issuedAt", &MacUiQaRunPermit::issuedAt),
                      field("expiresAt", &MacUiQaRunPermit::expiresAt),
                      field("actionBudget", &MacUiQaRunPermit::actionBudget),
                      field("attachmentPolicy", &MacUiQaRunPermit::attachmentPolicy),
                      field("secureSurfacePossible", &MacUiQaRunPermit::secureSurfacePossible),
                      field("nonceSha256", &MacUiQaRunPermit::nonceSha256),
                      field("sourceTreeObject", &MacUiQaRunPermit::sourceTreeObject),
                      field("approvalId", &MacUiQaRunPermit::approvalId),
                      field("approvalPayloadSha256", &MacUiQaRunPermit::approvalPayloadSha256),
                      field("testProductsPath", &MacUiQaRunPermit::testProductsPath),
                      field("testProductsTreeSha256", &MacUiQaRunPermit::testProductsTreeSha256),
                      field("machOLaunchGraphSha256", &MacUiQaRunPermit::machOLaunchGraphSha256),
                      field("testExecutableCdHash", &MacUiQaRunPermit::testExecutableCdHash),
                      field("developerDirPath", &MacUiQaRunPermit::developerDirPath),
                      field("xcodebuildPath", &MacUiQaRunPermit::xcodebuildPath),
                      field("xcodebuildSha256", &MacUiQaRunPermit::xcodebuildSha256),
                      field("toolchainTreeSha256", &MacUiQaRunPermit::toolchainTreeSha256),
                      field("executionProfileId", &MacUiQaRunPermit::executionProfileId),
                      field("runSessionId", &MacUiQaRunPermit::runSessionId),
                      field("runGeneration", &MacUiQaRunPermit::runGeneration),
                      field("capabilityChannelBindingSha256", &MacUiQaRunPermit::capabilityChannelBindingSha256)};
  }
  // True only when all 51 rows agree, with the nested budget compared by its own rows and texts by
  // canonical equivalence.
  friend bool operator==(const MacUiQaRunPermit& a, const MacUiQaRunPermit& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
