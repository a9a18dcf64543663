/*
 * Holds four of the validator's check groups and the binding check they share. Each group reads
 * host facts, the candidate and earlier records straight from the request, and dereferences the
 * optional records it needs without testing them. It relies on validate having stopped on any
 * record that is absent, so these groups must only be called in validate's order.
 * appendBindingReasons compares a record's bound copy of host, candidate and toolchain values and
 * emits codes under the caller's prefix. The heartbeat-age and stop-latch rows are skipped for the
 * phases isObserverAgeAndStopLatchJudged spares; every other row applies in all phases.
 */
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "support/Text.h"

#include <optional>
#include <string>
#include <string_view>

// Groups 10 and 12 to 14 tie the request to the records the authorizer keeps for the host and the
// campaign: who may test on this host and where the build must lie, which build and case the campaign
// is bound to, whether the screen observer is watching, and whether the run was stopped.
namespace orv::uiqa::MacUiQaAuthorizationValidator {

namespace {

// Compared exactly with the enrollment's role.
constexpr std::string_view enrolledRole = "qa-ui-host";
// Both enrolled user names must equal this and the host's reported names; the two tests share one
// code per user.
constexpr std::string_view testingUser = "testing";
// Any other observer kind appends observer_not_screenpipe.
constexpr std::string_view observerKind = "screenpipe";

// The enrolled working roots; the prepared and artifact folders lie inside the repository.
constexpr std::string_view repositoryRoot = "/Users/testing/orvane";
// Appended to the enrollment's repository root as plain text. With /Users/testing/orvane as the
// root, the prepared root must read /Users/testing/orvane/tmp/macos-ui-smoke/prepared exactly.
constexpr std::string_view preparedFolder = "/tmp/macos-ui-smoke/prepared";
// The same rule applies: the artifact root must read
// /Users/testing/orvane/tmp/macos-ui-smoke/artifacts.
constexpr std::string_view artifactFolder = "/tmp/macos-ui-smoke/artifacts";
// Compared whole, not joined to the repository root.
constexpr std::string_view temporaryStateRoot = "/Users/testing/Library/Caches/com.orvane.qa-ui";
// The production install a test run must never touch.
constexpr std::string_view productionBundlePath = "/Applications/Orvane.app";
// Only the enrollment's stated exclusion is compared with this path here; no path is tested
// against it.
constexpr std::string_view productionStatePath = "/Users/testing/Library/Application Support/Orvane";

// Text equality as everywhere in the validation: canonical equivalence, letter case counts, no trimming
// and no path normalisation, so "/a/" is not "/a".
bool differs(std::string_view a, std::string_view b) { return !canonicallyEqual(a, b); }

// Plain concatenation with no separator added or removed: joining /r/ and /tmp gives /r//tmp.
std::string joinedPath(std::string_view base, std::string_view rest) { return std::string(base) + std::string(rest); }

// With no parsed phase, validate has already recorded authorization_phase_invalid, and both
// guarded rows still apply here.
bool isObserverAgeAndStopLatchJudged(const MacUiQaAuthorizationRequest& request) {
  // Only cleanup is spared; a text that names no phase is judged like any acting phase.
  return !request.phase || request.phase->enforcesObserverAgeAndStopLatch();
}

}  // namespace

// Shared by records that carry a binding. Each row compares one bound value with the host,
// candidate or toolchain, and its suffix follows the prefix, so with lease the first row yields
// lease_host_mismatch. The approval id and payload hash share one code, as do the four toolchain
// values. The execution profile is compared with the fixed root profile id, not with the
// enrollment.
void appendBindingReasons(std::string_view prefix, const MacUiQaAuthorizationInput& input,
                          const MacUiQaBindingFields& bound, ReasonList& reasons) {
  const MacUiQaHostFacts& host = input.hostFacts;
  const MacUiQaCandidate& candidate = input.candidate;
  // !toolchain sits before the first toolchain-> read, and || stops at the first true test, so an
  // absent toolchain is never dereferenced.
  const std::optional<MacUiQaToolchainFacts>& toolchain = input.toolchain;
  // The validator stops before any binding when the toolchain is absent; without it nothing is bound.
  const bool toolchainUnbound = differs(bound.developerDirPath, MacUiQaFixedPaths::developerDir) || !toolchain ||
                                differs(bound.xcodebuildPath, toolchain->xcodebuildPath) ||
                                differs(bound.xcodebuildHash, toolchain->xcodebuildSha256) ||
                                differs(bound.toolchainTreeHash, toolchain->toolchainTreeSha256);
  // Every row is judged and none stops the group; the order here is the order of the emitted
  // codes.
  appendBroken(
      prefix,
      {
          {differs(bound.hostId, host.hostId), "_host_mismatch"},
          {differs(bound.hardware, host.hardwareIdentitySha256), "_hardware_mismatch"},
          {differs(bound.source, candidate.sourceSha), "_source_mismatch"},
          {differs(bound.sourceTreeObject, candidate.sourceTreeObject), "_source_tree_mismatch"},
          {differs(bound.candidateId, candidate.candidateId), "_candidate_mismatch"},
          {differs(bound.approvalId, candidate.approvalId) ||
               differs(bound.approvalPayloadHash, candidate.approvalPayloadSha256),
           "_approval_binding_mismatch"},
          {differs(bound.bundlePath, candidate.bundlePath), "_bundle_path_mismatch"},
          {differs(bound.bundleId, candidate.bundleIdentifier), "_bundle_id_mismatch"},
          {differs(bound.preparationReceiptHash, candidate.preparationReceiptSha256),
           "_preparation_receipt_hash_mismatch"},
          {differs(bound.executableHash, candidate.executableSha256), "_executable_hash_mismatch"},
          {differs(bound.infoPlistHash, candidate.infoPlistSha256), "_info_plist_hash_mismatch"},
          {differs(bound.harnessMode, candidate.harnessMode), "_harness_mode_mismatch"},
          {differs(bound.launchGraphManifestPath, candidate.launchGraphManifestPath),
           "_launch_graph_manifest_path_mismatch"},
          {differs(bound.launchGraphManifestHash, candidate.launchGraphManifestSha256),
           "_launch_graph_manifest_hash_mismatch"},
          {differs(bound.xctestrunPath, candidate.xctestrunPath), "_xctestrun_path_mismatch"},
          {differs(bound.xctestrunHash, candidate.xctestrunSha256), "_xctestrun_hash_mismatch"},
          {differs(bound.xctestrunSemanticHash, candidate.xctestrunSemanticSha256),
           "_xctestrun_semantic_hash_mismatch"},
          {differs(bound.appBundleTreeHash, candidate.appBundleTreeSha256), "_app_bundle_tree_hash_mismatch"},
          {differs(bound.testProductsPath, candidate.testProductsPath), "_test_products_path_mismatch"},
          {differs(bound.testProductsTreeHash, candidate.testProductsTreeSha256), "_test_products_tree_hash_mismatch"},
          {differs(bound.machOLaunchGraphHash, candidate.machOLaunchGraphSha256), "_macho_launch_graph_hash_mismatch"},
          {differs(bound.runnerBundleTreeHash, candidate.runnerBundleTreeSha256), "_runner_bundle_tree_hash_mismatch"},
          {differs(bound.runnerExecutableHash, candidate.runnerExecutableSha256), "_runner_executable_hash_mismatch"},
          {differs(bound.testBundleTreeHash, candidate.testBundleTreeSha256), "_test_bundle_tree_hash_mismatch"},
          {differs(bound.testExecutableHash, candidate.testExecutableSha256), "_test_executable_hash_mismatch"},
          {differs(bound.testExecutableCdHash, candidate.testExecutableCdHash), "_test_executable_cdhash_mismatch"},
          {toolchainUnbound, "_toolchain_binding_mismatch"},
          {differs(bound.executionProfileId, macUiQaRootExecutionProfileId), "_execution_profile_mismatch"},
      },
      reasons);
}

// Group ten is called after the toolchain group, once the enrollment is known to be present. The
// table runs first and the enrollment's time window last, so time codes follow every table code.
void appendEnrollmentReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  namespace paths = MacUiQaFixedPaths;
  const MacUiQaAuthorizationInput& input = request.input;
  // validate stops with enrollment_missing before calling here, so this optional holds a value.
  const MacUiQaEnrollment& enrollment = *input.enrollment;
  const MacUiQaHostFacts& host = input.hostFacts;
  const MacUiQaCandidate& candidate = input.candidate;
  // All four are present once the validator reaches the enrollment.
  const MacUiQaAuthorizerFacts& authorizer = *input.authorizer;
  const MacUiQaAuthorizerFacts& launchDaemon = *input.launchDaemon;
  const MacUiQaAuthorizerFacts& approvalPublicKey = *input.approvalPublicKey;
  const MacUiQaToolchainFacts& toolchain = *input.toolchain;

  // User names must match both the literal testing user and what the host reports; uids and gids
  // are compared as numbers with the host's effective values only. The authorizer file paths come
  // from their fact records. The developer root and dir are fixed paths, while the xcodebuild path
  // comes from the toolchain facts.
  appendBroken(
      {
          {differs(enrollment.schema, MacUiQaSchemas::enrollment), "enrollment_schema_invalid"},
          {!isValidIdentifier(enrollment.enrollmentId), "enrollment_id_invalid"},
          {differs(enrollment.role, enrolledRole), "enrollment_role_invalid"},
          {differs(enrollment.hostId, host.hostId), "enrollment_host_mismatch"},
          {differs(enrollment.hardwareIdentitySha256, host.hardwareIdentitySha256), "enrollment_hardware_mismatch"},
          {differs(enrollment.effectiveUser, testingUser) || differs(enrollment.effectiveUser, host.effectiveUser),
           "enrollment_effective_user_mismatch"},
          {differs(enrollment.consoleUser, testingUser) || differs(enrollment.consoleUser, host.consoleUser),
           "enrollment_console_user_mismatch"},
          {enrollment.effectiveUid != host.effectiveUid || enrollment.effectiveGid != host.effectiveGid,
           "enrollment_numeric_identity_mismatch"},
          {differs(enrollment.authorizerPath, authorizer.path), "enrollment_authorizer_path_mismatch"},
          {differs(enrollment.authorizerSha256, authorizer.sha256), "enrollment_authorizer_hash_mismatch"},
          {differs(enrollment.launchDaemonPath, launchDaemon.path) ||
               differs(enrollment.launchDaemonSha256, launchDaemon.sha256),
           "enrollment_launch_daemon_mismatch"},
          {differs(enrollment.approvalPublicKeyPath, approvalPublicKey.path) ||
               differs(enrollment.approvalPublicKeySha256, approvalPublicKey.sha256),
           "enrollment_approval_key_mismatch"},
          {!isValidIdentifier(enrollment.approvalSigningKeyId), "approval_signing_key_id_invalid"},
          {differs(enrollment.developerRootPath, paths::developerRoot) ||
               differs(enrollment.developerDirPath, paths::developerDir) ||
               differs(enrollment.xcodebuildPath, toolchain.xcodebuildPath),
           "enrollment_toolchain_path_invalid"},
          {differs(enrollment.xcodebuildSha256, toolchain.xcodebuildSha256) ||
               differs(enrollment.toolchainTreeSha256, toolchain.toolchainTreeSha256),
           "enrollment_toolchain_hash_mismatch"},
          {differs(enrollment.executionProfileId, macUiQaRootExecutionProfileId),
           "enrollment_execution_profile_invalid"},
          // The candidate must lie where the enrollment seals builds; judged here, before the roots.
          {differs(candidate.bundlePath, paths::sealedBundle), "candidate_bundle_path_not_enrolled"},
          {differs(candidate.xctestrunPath, paths::sealedXctestrun), "candidate_xctestrun_path_not_enrolled"},
          {differs(candidate.launchGraphManifestPath, paths::sealedLaunchGraphManifest),
           "candidate_launch_graph_manifest_path_not_enrolled"},
          {differs(candidate.testProductsPath, paths::sealedTestProducts), "candidate_test_products_path_not_enrolled"},
          {differs(enrollment.repositoryRoot, repositoryRoot) ||
               differs(enrollment.preparedRoot, joinedPath(enrollment.repositoryRoot, preparedFolder)) ||
               differs(enrollment.sealedCandidateRoot, paths::sealedCandidateRoot) ||
               differs(enrollment.artifactRoot, joinedPath(enrollment.repositoryRoot, artifactFolder)) ||
               differs(enrollment.temporaryStateRoot, temporaryStateRoot),
           "enrollment_root_invalid"},
          {differs(enrollment.forbiddenProductionBundlePath, productionBundlePath),
           "enrollment_production_bundle_exclusion_invalid"},
          {differs(enrollment.forbiddenProductionStatePath, productionStatePath),
           "enrollment_production_state_exclusion_invalid"},
      },
      reasons);
  // The same helper judges the lease's window, each under its own prefix. It reads input.now, so
  // one request is judged against one instant throughout.
  appendTimeReasons("enrollment", enrollment.issuedAt, enrollment.expiresAt, input.now, reasons);
}

// Group twelve runs its own rows, then the shared binding rows under the lease prefix, then the
// lease's time window, then its generations and case, in that order.
void appendLeaseReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  const MacUiQaAuthorizationInput& input = request.input;
  const MacUiQaLease& lease = *input.lease;
  // Present once the validator reaches the lease.
  const MacUiQaEnrollment& enrollment = *input.enrollment;
  // Present here, because validate stops with approval_missing unless the approval file, the
  // record and its verification are all there.
  const MacUiQaCandidateApproval& approval = *input.approval;

  // The lease must name this enrollment and this approval. The approval's campaign id is checked
  // both for form and for equality with the lease's, so a bad value can add two codes.
  appendBroken(
      {
          {differs(lease.schema, MacUiQaSchemas::lease), "lease_schema_invalid"},
          {!isValidIdentifier(lease.leaseId), "lease_id_invalid"},
          {!isValidIdentifier(lease.campaignId), "campaign_id_invalid"},
          // The heartbeat raises the same code; the finished list keeps it here, once.
          {!isValidIdentifier(lease.observerSessionId), "observer_session_id_invalid"},
          {!isValidIdentifier(lease.runSessionId), "run_session_id_invalid"},
          {differs(lease.enrollmentId, enrollment.enrollmentId), "lease_enrollment_mismatch"},
          {differs(lease.approvalId, approval.approvalId) ||
               differs(lease.approvalPayloadSha256, approval.signedPayloadSha256),
           "lease_approval_mismatch"},
          {!isValidIdentifier(approval.campaignId), "approval_campaign_id_invalid"},
          {differs(approval.campaignId, lease.campaignId), "approval_campaign_mismatch"},
      },
      reasons);
  // bindingFields(lease) supplies the lease's bound copy, and every mismatch is reported under the
  // lease prefix.
  appendBindingReasons("lease", input, bindingFields(lease), reasons);
  appendTimeReasons("lease", lease.issuedAt, lease.expiresAt, input.now, reasons);
  // Generations start at 1, so zero and negatives fail. The case is compared with the raw
  // requested text, not the parsed case, so an unknown case that already drew case_not_allowlisted
  // is still compared here.
  appendBroken(
      {
          {lease.leaseGeneration <= 0, "lease_generation_invalid"},
          {lease.runGeneration <= 0, "run_generation_invalid"},
          {differs(lease.testCase, input.requestedCase), "lease_case_mismatch"},
      },
      reasons);
}

// Group thirteen: the heartbeat must name this host, the lease's campaign, id, generation and stop
// epoch, and the requested case. Its session id is only checked for form and is not tied to the
// lease's session id here.
void appendObserverReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  const MacUiQaAuthorizationInput& input = request.input;
  const MacUiQaObserverHeartbeat& observer = *input.observer;
  // Present here, because validate stops with lease_missing before the observer group.
  const MacUiQaLease& lease = *input.lease;
  const MacUiQaHostFacts& host = input.hostFacts;
  // |now - heartbeatAt| > limit, asked as two one-sided gaps so that no difference can overflow.
  const bool stale = compareGap(observer.heartbeatAt, input.now, maximumObserverAge) > 0 ||
                     compareGap(input.now, observer.heartbeatAt, maximumObserverAge) > 0;

  // Staleness counts in both directions: a heartbeat stamped ahead of now by more than
  // maximumObserverAge is stale, just like one that far behind it. A gap of exactly the limit is
  // not stale.
  appendBroken(
      {
          {differs(observer.schema, MacUiQaSchemas::observer), "observer_schema_invalid"},
          {!isValidIdentifier(observer.observerSessionId), "observer_session_id_invalid"},
          {differs(observer.observerKind, observerKind), "observer_not_screenpipe"},
          {differs(observer.hostId, host.hostId), "observer_host_mismatch"},
          {differs(observer.hardwareIdentitySha256, host.hardwareIdentitySha256), "observer_hardware_mismatch"},
          {differs(observer.campaignId, lease.campaignId), "observer_campaign_mismatch"},
          {differs(observer.leaseId, lease.leaseId), "observer_lease_mismatch"},
          {differs(observer.testCase, input.requestedCase), "observer_case_mismatch"},
          {observer.leaseGeneration != lease.leaseGeneration, "observer_lease_generation_mismatch"},
          {observer.stopEpoch != lease.stopEpoch, "observer_stop_epoch_mismatch"},
          {!observer.safeMetadataOnly, "observer_safe_metadata_required"},
          // Cleanup may proceed after the observer has gone quiet.
          {isObserverAgeAndStopLatchJudged(request) && stale, "observer_heartbeat_stale"},
      },
      reasons);
}

// Group fourteen: the stop record must be for this host and share the lease's stop epoch. A
// negative epoch equal to the lease's still yields stop_epoch_invalid, and a negative one that
// differs yields both codes.
void appendStopStateReasons(const MacUiQaAuthorizationRequest& request, ReasonList& reasons) {
  const MacUiQaAuthorizationInput& input = request.input;
  // Present once validate reaches this group, since it stops with stop_state_missing otherwise.
  const MacUiQaStopState& stop = *input.stopState;
  // `updatedAt` is not judged: the latch and its epoch decide.
  appendBroken(
      {
          {differs(stop.schema, MacUiQaSchemas::stop), "stop_schema_invalid"},
          {differs(stop.hostId, input.hostFacts.hostId), "stop_host_mismatch"},
          // A stopped run can still be cleaned up.
          {isObserverAgeAndStopLatchJudged(request) && stop.latched, "stop_latched"},
          {stop.stopEpoch < 0, "stop_epoch_invalid"},
          {stop.stopEpoch != input.lease->stopEpoch, "stop_epoch_mismatch"},
      },
      reasons);
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
