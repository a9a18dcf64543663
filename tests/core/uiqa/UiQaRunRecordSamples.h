/*
 * Builds every sample from a few shared literals, so fields that must agree do so by construction.
 * The host id and hardware digest are single constants. The permit and candidate copy their fields
 * straight from the lease, and the permit also takes the heartbeat's instant. Every instant is an
 * offset from referenceInstant(), so a caller can move them all with one shift. Each function
 * returns a fresh value on each call, so a test can alter its copy without disturbing other
 * samples.
 */
#pragma once

// One run's records as the authorizer would hand them over for an accepted request: the host's facts,
// its enrollment, the observer's heartbeat, the stop latch, the lease and the run permit, all agreeing
// with each other, for the case "testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState".

#include "core/uiqa/records/MacUiQaAuthorizerFacts.h"
#include "core/uiqa/records/MacUiQaCase.h"
#include "core/uiqa/records/MacUiQaEnrollment.h"
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaHostFacts.h"
#include "core/uiqa/records/MacUiQaLease.h"
#include "core/uiqa/records/MacUiQaObserverHeartbeat.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "core/uiqa/records/MacUiQaStopState.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "tests/core/uiqa/UiQaFixtures.h"

#include <string>

namespace orv::uiqa::test {

// A lowercase hexadecimal digest of `length` digits, all `digit`.
inline std::string digest(char digit, std::size_t length = 64) { return std::string(length, digit); }

// These two constants are the only source of host identity here: the host facts, enrollment,
// heartbeat and lease take both, and the stop state takes the host id. A record built with any
// other value would no longer agree with the rest.
inline const std::string sampleHardwareDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
inline const std::string sampleHostId = "orv-qa-host:0123456789abcdef0123456789abcdef";

inline MacUiQaHostFacts sampleHostFacts() {
  // The user and group names and the ids 502 and 20 repeat the enrollment's "testing", "testing",
  // 502 and 20; the authenticated peer in the authorization fixtures reads effectiveUid and
  // effectiveGid from here.
  return {sampleHostId, sampleHardwareDigest, "testing", "testing", 502, 20, 502, 20, 100'007};
}

// The authorizer executable, sound.
inline MacUiQaAuthorizerFacts sampleAuthorizerFacts() {
  // Path and digest('a') equal the enrollment's authorizer path and recorded hash, so the measured
  // executable matches the enrolled one.
  return {std::string(MacUiQaFixedPaths::authorizer),
          digest('a'),
          true,
          0755,
          true,
          false,
          false,
          false,
          false,
          false,
          false,
          true};
}

// Valid from one day before the reference instant to one day after (±86,400 s), a window that
// contains the lease's ±600 s and the permit's −1 s to +119 s.
inline MacUiQaEnrollment sampleEnrollment() {
  // The xcodebuild digest('d') and toolchain digest('e') reappear in the lease after its developer
  // dir and xcodebuild path, so both records describe the same toolchain.
  return {std::string(MacUiQaSchemas::enrollment),
          "enrollment-2026.03",
          "qa-ui-host",
          sampleHostId,
          sampleHardwareDigest,
          "testing",
          "testing",
          502,
          20,
          std::string(MacUiQaFixedPaths::authorizer),
          digest('a'),
          "/Users/testing/orvane",
          "/Users/testing/orvane/tmp/macos-ui-smoke/prepared",
          std::string(MacUiQaFixedPaths::sealedCandidateRoot),
          "/Users/testing/orvane/tmp/macos-ui-smoke/artifacts",
          "/Users/testing/Library/Caches/com.orvane.qa-ui",
          "/Applications/Orvane.app",
          "/Users/testing/Library/Application Support/Orvane",
          secondsAfterReference(-86'400),
          secondsAfterReference(86'400),
          std::string(MacUiQaFixedPaths::launchDaemon),
          digest('b'),
          std::string(MacUiQaFixedPaths::approvalPublicKey),
          digest('c'),
          "approval-key:1",
          std::string(MacUiQaFixedPaths::developerRoot),
          std::string(MacUiQaFixedPaths::developerDir),
          std::string(MacUiQaFixedPaths::xcodebuild),
          digest('d'),
          digest('e'),
          "root-posix-spawn-xcodebuild-v1"};
}

// The heartbeat instant, 1,500,250 µs before the reference instant, falls just before the permit
// opens at −1 s. The permit copies this exact instant, so the two compare equal to the
// microsecond.
inline MacUiQaObserverHeartbeat sampleHeartbeat() {
  // "campaign-42", "lease-1", "observer_7", 3 and 0 are the lease's campaign, lease id, observer
  // session, lease generation and stop epoch.
  return {std::string(MacUiQaSchemas::observer),
          "screenpipe",
          "observer_7",
          sampleHostId,
          sampleHardwareDigest,
          "campaign-42",
          "lease-1",
          std::string(MacUiQaCase(MacUiQaCase::relaunch).rawValue()),
          3,
          0,
          microsecondsAfterReference(-1'500'250),
          true};
}

// Stop epoch 0 matches the lease's, and the update one hour before the reference instant lies well
// before the lease's issue at −600 s.
inline MacUiQaStopState sampleStopState() {
  return {std::string(MacUiQaSchemas::stop), sampleHostId, 0, false, secondsAfterReference(-3'600)};
}

// Every candidate-describing field the permit and candidate carry comes from here, so changing one
// of these literals changes all three records together. The lease is valid for 600 s either side
// of the reference instant.
inline MacUiQaLease sampleLease() {
  // digest('d', 40) and digest('d') differ in length, so they are distinct values. The run session
  // "run-session:11" and generation 2 are what the ledger and peer fixtures copy through the
  // permit.
  return {std::string(MacUiQaSchemas::lease),
          "lease-1",
          "enrollment-2026.03",
          sampleHostId,
          sampleHardwareDigest,
          "campaign-42",
          digest('1', 40),
          "candidate-9",
          std::string(MacUiQaCase(MacUiQaCase::relaunch).rawValue()),
          std::string(MacUiQaFixedPaths::sealedBundle),
          "com.orvane.mac.dev",
          digest('2'),
          digest('3'),
          digest('4'),
          "read-only-first-run-smoke-v1",
          std::string(MacUiQaFixedPaths::sealedLaunchGraphManifest),
          digest('5'),
          std::string(MacUiQaFixedPaths::sealedXctestrun),
          digest('6'),
          digest('7'),
          digest('8'),
          digest('9'),
          digest('a'),
          digest('b'),
          digest('c'),
          3,
          "observer_7",
          0,
          secondsAfterReference(-600),
          secondsAfterReference(600),
          digest('d', 40),
          "approval-5",
          digest('e'),
          std::string(MacUiQaFixedPaths::sealedTestProducts),
          digest('f'),
          digest('0'),
          digest('f', 40),
          std::string(MacUiQaFixedPaths::developerDir),
          std::string(MacUiQaFixedPaths::xcodebuild),
          digest('d'),
          digest('e'),
          "root-posix-spawn-xcodebuild-v1",
          "run-session:11",
          2};
}

// Issued under `sampleLease()` against `sampleHeartbeat()`, for 120 seconds.
inline MacUiQaRunPermit samplePermit() {
  // The lease is read once, so every copied field comes from one value. Only the permit id, its
  // window, the heartbeat instant, the case's action budget and a few literals are set here.
  const MacUiQaLease lease = sampleLease();
  // The window runs from 1,000,000 µs before the reference instant to 119,000,000 µs after, 120 s
  // in all.
  return {std::string(MacUiQaSchemas::permit),
          "permit-0001",
          lease.leaseId,
          lease.enrollmentId,
          lease.hostId,
          lease.hardwareIdentitySha256,
          lease.campaignId,
          lease.sourceSha,
          lease.candidateId,
          lease.testCase,
          lease.bundlePath,
          lease.bundleIdentifier,
          lease.preparationReceiptSha256,
          lease.executableSha256,
          lease.infoPlistSha256,
          lease.harnessMode,
          lease.launchGraphManifestPath,
          lease.launchGraphManifestSha256,
          lease.xctestrunPath,
          lease.xctestrunSha256,
          lease.xctestrunSemanticSha256,
          lease.appBundleTreeSha256,
          lease.runnerBundleTreeSha256,
          lease.runnerExecutableSha256,
          lease.testBundleTreeSha256,
          lease.testExecutableSha256,
          lease.leaseGeneration,
          lease.observerSessionId,
          sampleHeartbeat().heartbeatAt,
          lease.stopEpoch,
          microsecondsAfterReference(-1'000'000),
          microsecondsAfterReference(119'000'000),
          MacUiQaCase(MacUiQaCase::relaunch).expectedActionBudget(),
          "ordinary-first-run-qa-capture",
          false,
          digest('7'),
          lease.sourceTreeObject,
          lease.approvalId,
          lease.approvalPayloadSha256,
          lease.testProductsPath,
          lease.testProductsTreeSha256,
          lease.machOLaunchGraphSha256,
          lease.testExecutableCdHash,
          lease.developerDirPath,
          lease.xcodebuildPath,
          lease.xcodebuildSha256,
          lease.toolchainTreeSha256,
          lease.executionProfileId,
          lease.runSessionId,
          lease.runGeneration,
          digest('8')};
}

// The candidate the sample lease and permit are bound to: the lease's candidate fields.
inline MacUiQaCandidate sampleCandidate() {
  // Each field is taken from the lease, so the candidate matches the lease and permit without any
  // separate literal to keep in step.
  const MacUiQaLease lease = sampleLease();
  return {lease.candidateId,
          lease.sourceSha,
          lease.bundlePath,
          lease.bundleIdentifier,
          lease.preparationReceiptSha256,
          lease.executableSha256,
          lease.infoPlistSha256,
          lease.harnessMode,
          lease.launchGraphManifestPath,
          lease.launchGraphManifestSha256,
          lease.xctestrunPath,
          lease.xctestrunSha256,
          lease.xctestrunSemanticSha256,
          lease.appBundleTreeSha256,
          lease.runnerBundleTreeSha256,
          lease.runnerExecutableSha256,
          lease.testBundleTreeSha256,
          lease.testExecutableSha256,
          lease.sourceTreeObject,
          lease.approvalId,
          lease.approvalPayloadSha256,
          lease.testProductsPath,
          lease.testProductsTreeSha256,
          lease.machOLaunchGraphSha256,
          lease.testExecutableCdHash};
}

}  // namespace orv::uiqa::test
