#pragma once

// One authorization request that every check group accepts, and the small functions that change one
// field of it. The records agree with each other as the authorizer would assemble them for a UI action
// ("launch") of the case "testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState", after the run permit
// was consumed. Every instant is placed relative to `now`.

#include "core/uiqa/contracts/MacUiQaApprovalPayloadContract.h"
#include "core/uiqa/records/MacUiQaAuthenticatedPeer.h"
#include "core/uiqa/records/MacUiQaPermitLedger.h"
#include "core/uiqa/records/MacUiQaToolchainFacts.h"
#include "core/uiqa/validation/MacUiQaAuthorizationInput.h"
#include "core/uiqa/validation/MacUiQaAuthorizationPhase.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"
#include "support/JSON.h"
#include "tests/core/uiqa/UiQaRunRecordSamples.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace orv::uiqa::test {

// The sealed copy of `sampleCandidate()`: a safe, root-owned, read-only tree at the fixed paths.
inline MacUiQaCandidateSeal sampleCandidateSeal() {
  const MacUiQaCandidate candidate = sampleCandidate();
  return {std::string(MacUiQaFixedPaths::sealedCandidateRoot),
          0,
          0555,
          true,
          false,
          true,
          false,
          true,
          std::string(MacUiQaFixedPaths::sealedLaunchGraphManifest),
          candidate.launchGraphManifestSha256,
          std::string(MacUiQaFixedPaths::sealedBundle),
          candidate.appBundleTreeSha256,
          std::string(MacUiQaFixedPaths::sealedXctestrun),
          candidate.xctestrunSha256,
          candidate.xctestrunSemanticSha256,
          std::string(MacUiQaFixedPaths::sealedRunnerBundle),
          candidate.runnerBundleTreeSha256,
          std::string(MacUiQaFixedPaths::sealedRunnerExecutable),
          candidate.runnerExecutableSha256,
          std::string(MacUiQaFixedPaths::sealedTestBundle),
          candidate.testBundleTreeSha256,
          std::string(MacUiQaFixedPaths::sealedTestExecutable),
          candidate.testExecutableSha256,
          false,
          false,
          false,
          false,
          false,
          false,
          true,
          std::string(MacUiQaFixedPaths::sealedTestProducts),
          candidate.testProductsTreeSha256,
          candidate.machOLaunchGraphSha256};
}

// A sound root-owned file at `path` with `mode`, as the authorizer measures its four files.
inline MacUiQaAuthorizerFacts soundRootFile(std::string_view path, std::string sha256, int64_t mode) {
  return {std::string(path), std::move(sha256), true, mode, true, false, false, false, false, false, false, true};
}

// The sample enrollment's toolchain, sound.
inline MacUiQaToolchainFacts sampleToolchain() {
  const MacUiQaEnrollment enrollment = sampleEnrollment();
  return decodeRecord<MacUiQaToolchainFacts>(JSON{
      {"developerRootPath", std::string(MacUiQaFixedPaths::developerRoot)},
      {"developerDirPath", std::string(MacUiQaFixedPaths::developerDir)},
      {"xcodebuildPath", std::string(MacUiQaFixedPaths::xcodebuild)},
      {"xcodebuildSha256", enrollment.xcodebuildSha256},
      {"toolchainTreeSha256", enrollment.toolchainTreeSha256},
      {"uid", 0},
      {"rootIsSymbolicLink", false},
      {"allEntriesRootOwned", true},
      {"allSymbolicLinksConfined", true},
      {"containsWritableEntry", false},
      {"containsExtendedAcl", false},
      {"containsSpecialModeBits", false},
      {"containsMultiplyLinkedFile", false},
      {"containsSpecialFile", false},
      {"containsForbiddenExtendedAttributes", false},
      {"containsUnexpectedFileFlags", false},
      {"ancestorsSafe", true},
      {"codeSignatureValid", true},
  });
}

// The approval that covers `sampleCandidate()`, signed with the enrolled key for the sample campaign.
// Its payload digest is the candidate's recorded one.
inline MacUiQaCandidateApproval sampleApproval(Instant now) {
  const MacUiQaCandidate candidate = sampleCandidate();
  const MacUiQaEnrollment enrollment = sampleEnrollment();
  return {std::string(MacUiQaSchemas::approval),
          candidate.approvalId,
          enrollment.approvalSigningKeyId,
          "ed25519",
          candidate.approvalPayloadSha256,
          std::string(86, 'A') + "==",  // 64 bytes
          sampleLease().campaignId,
          candidate.sourceSha,
          candidate.sourceTreeObject,
          candidate.candidateId,
          candidate.bundleIdentifier,
          candidate.harnessMode,
          candidate.preparationReceiptSha256,
          candidate.launchGraphManifestSha256,
          candidate.xctestrunSha256,
          candidate.xctestrunSemanticSha256,
          candidate.appBundleTreeSha256,
          candidate.testProductsTreeSha256,
          candidate.machOLaunchGraphSha256,
          candidate.runnerBundleTreeSha256,
          candidate.runnerExecutableSha256,
          candidate.testBundleTreeSha256,
          candidate.testExecutableSha256,
          candidate.testExecutableCdHash,
          enrollment.developerDirPath,
          enrollment.xcodebuildPath,
          enrollment.xcodebuildSha256,
          enrollment.toolchainTreeSha256,
          enrollment.executionProfileId,
          now - std::chrono::seconds(60),
          now + std::chrono::seconds(300)};
}

// The caller's verification of `sampleApproval`: a good signature by the enrolled key.
inline MacUiQaApprovalVerification sampleApprovalVerification() {
  const MacUiQaEnrollment enrollment = sampleEnrollment();
  return {true, enrollment.approvalPublicKeySha256, sampleCandidate().approvalPayloadSha256,
          enrollment.approvalSigningKeyId};
}

// The ledger's entry for the sample permit, consumed.
inline MacUiQaPermitLedger samplePermitLedger() {
  const MacUiQaRunPermit permit = samplePermit();
  return {std::string(MacUiQaSchemas::ledger),
          std::string(MacUiQaFixedPaths::ledger),
          {0, 0700, true, false, false, false, false, false, false, true},
          permit.permitId,
          permit.nonceSha256,
          true,
          permit.capabilityChannelBindingSha256,
          permit.runSessionId,
          permit.runGeneration,
          true,
          false,
          false,
          false,
          false,
          false,
          false,
          true};
}

// The test process on the authorizer's socket, running the sample permit's run as the testing user.
inline MacUiQaAuthenticatedPeer sampleAuthenticatedPeer() {
  const MacUiQaRunPermit permit = samplePermit();
  const MacUiQaHostFacts host = sampleHostFacts();
  return decodeRecord<MacUiQaAuthenticatedPeer>(JSON{
      {"auditTokenAuthenticated", true},
      {"inheritedCapabilityChannel", true},
      {"capabilityChannelBindingSha256", permit.capabilityChannelBindingSha256},
      {"codeIdentityVerified", true},
      {"testExecutableCdHash", permit.testExecutableCdHash},
      {"runSessionId", permit.runSessionId},
      {"runGeneration", permit.runGeneration},
      {"authenticatedProcessGroup", true},
      {"effectiveUid", host.effectiveUid},
      {"effectiveGid", host.effectiveGid},
  });
}

// The request of `validInput` with the approval's recorded payload digest still the sample's.
inline MacUiQaAuthorizationInput sampleInput(Instant now) {
  // The run records are placed around the reference instant; move them to `now`.
  const auto shift = now - referenceInstant();
  MacUiQaEnrollment enrollment = sampleEnrollment();
  enrollment.issuedAt += shift;
  enrollment.expiresAt += shift;
  MacUiQaLease lease = sampleLease();
  lease.issuedAt += shift;
  lease.expiresAt += shift;
  MacUiQaObserverHeartbeat observer = sampleHeartbeat();
  observer.heartbeatAt += shift;
  MacUiQaStopState stopState = sampleStopState();
  stopState.updatedAt += shift;
  MacUiQaRunPermit permit = samplePermit();
  permit.observerHeartbeatAt += shift;
  permit.issuedAt += shift;
  permit.expiresAt += shift;

  return {now,
          std::string(MacUiQaCase(MacUiQaCase::relaunch).rawValue()),
          sampleHostFacts(),
          sampleCandidate(),
          sampleCandidateSeal(),
          soundRootFile(MacUiQaFixedPaths::authorizer, enrollment.authorizerSha256, 0755),
          enrollment,
          lease,
          observer,
          stopState,
          permit,
          samplePermitLedger(),
          std::string(MacUiQaAuthorizationPhase(MacUiQaAuthorizationPhase::uiTestAction).rawValue()),
          "launch",
          soundRootFile(MacUiQaFixedPaths::launchDaemon, enrollment.launchDaemonSha256, 0644),
          soundRootFile(MacUiQaFixedPaths::approvalPublicKey, enrollment.approvalPublicKeySha256, 0444),
          soundRootFile(MacUiQaFixedPaths::approval, digest('9'), 0600),
          sampleToolchain(),
          sampleApproval(now),
          sampleApprovalVerification(),
          sampleAuthenticatedPeer()};
}

// A request that passes every check group: phase "ui-test-action", action "launch". The approval's
// computed payload digest stands wherever a record carries it.
inline MacUiQaAuthorizationInput validInput(Instant now) {
  MacUiQaAuthorizationInput input = sampleInput(now);
  const std::string payloadDigest = MacUiQaApprovalPayloadContract::sha256(*input.approval);
  for (std::string* recorded : {&input.approval->signedPayloadSha256, &input.approvalVerification->signedPayloadSha256,
                                &input.candidate.approvalPayloadSha256, &input.lease->approvalPayloadSha256,
                                &input.permit->approvalPayloadSha256}) {
    *recorded = payloadDigest;
  }
  return input;
}

// The input with the one change `change` makes to it.
template <typename Change>
MacUiQaAuthorizationInput changed(MacUiQaAuthorizationInput input, Change change) {
  change(input);
  return input;
}

// The input with one optional member absent.
template <typename Record>
MacUiQaAuthorizationInput withoutMember(MacUiQaAuthorizationInput input,
                                        std::optional<Record> MacUiQaAuthorizationInput::*member) {
  input.*member = std::nullopt;
  return input;
}

// The input asking in `phase` for `action`; the two go together.
inline MacUiQaAuthorizationInput inPhase(MacUiQaAuthorizationInput input, std::string phase,
                                         std::optional<std::string> action) {
  input.phase = std::move(phase);
  input.requestedAction = std::move(action);
  return input;
}

// Reason lists one after another, in order.
inline ReasonList joined(std::initializer_list<ReasonList> parts) {
  ReasonList all;
  for (const ReasonList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
inline ReasonList joined(ReasonList first, const ReasonList& second) { return joined({std::move(first), second}); }

}  // namespace orv::uiqa::test
