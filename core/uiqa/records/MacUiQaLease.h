/*
 * Holds a lease as a plain aggregate whose fields() table is its only description. The shared
 * record form reads, writes and compares it row by row through that table, with no code of its
 * own. Its kinds are strings, 64-bit integers and two instants, so every row takes the form's
 * text, integer or date path.
 */
#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// The grant of one QA campaign to run one allow-listed case of one sealed candidate on one enrolled
// host, watched by one observer session, under one stop epoch and run session, for a time window.
// The run permit repeats every field under the same name. `schema` is expected to hold
// MacUiQaSchemas::lease; nothing is checked here, the validation rejects a lease.
// Built from all 44 fields in field order.
struct MacUiQaLease {
  // Any string decodes here. A run permit's JSON also decodes as a lease, because extra members
  // are ignored.
  std::string schema;
  std::string leaseId;
  std::string enrollmentId;
  // These use the same keys as MacUiQaHostFacts, which every record that names a host must carry.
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
  // Read as an integer that fits 64 bits; a JSON string such as "3" fails the whole lease, naming
  // "leaseGeneration".
  int64_t leaseGeneration;
  // observerSessionId and stopEpoch use the same keys as the observer heartbeat.
  std::string observerSessionId;
  int64_t stopEpoch;
  // issuedAt and expiresAt go through whichever date codec the caller passes, by default text with
  // six fraction digits. Writing throws JSONEncodingError for a year outside 1 to 9999, which
  // aborts the whole encoding.
  Instant issuedAt;
  Instant expiresAt;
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
  // runSessionId and runGeneration share their keys with the consumed-permit ledger record.
  std::string runSessionId;
  int64_t runGeneration;

  static constexpr auto fields() {
    // A member added without a row here is silently left unread, unwritten and outside ==. Row
    // order is the written key order. Reading finds keys by name, so member order in the input
    // does not matter, and the first missing key in row order is the one the error names.
    return std::tuple{field("schema", &MacUiQaLease::schema),
                      field("leaseId", &MacUiQaLease::leaseId),
                      field("enrollmentId", &MacUiQaLease::enrollmentId),
                      field("hostId", &MacUiQaLease::hostId),
                      field("hardwareIdentitySha256", &MacUiQaLease::hardwareIdentitySha256),
                      field("campaignId", &MacUiQaLease::campaignId),
                      field("sourceSha", &MacUiQaLease::sourceSha),
                      field("candidateId", &MacUiQaLease::candidateId),
                      field("testCase", &MacUiQaLease::testCase),
                      field("bundlePath", &MacUiQaLease::bundlePath),
                      field("bundleIdentifier", &MacUiQaLease::bundleIdentifier),
                      field("preparationReceiptSha256", &MacUiQaLease::preparationReceiptSha256),
                      field("executableSha256", &MacUiQaLease::executableSha256),
                      field("infoPlistSha256", &MacUiQaLease::infoPlistSha256),
                      field("harnessMode", &MacUiQaLease::harnessMode),
                      field("launchGraphManifestPath", &MacUiQaLease::launchGraphManifestPath),
                      field("launchGraphManifestSha256", &MacUiQaLease::launchGraphManifestSha256),
                      field("xctestrunPath", &MacUiQaLease::xctestrunPath),
                      field("xctestrunSha256", &MacUiQaLease::xctestrunSha256),
                      field("xctestrunSemanticSha256", &MacUiQaLease::xctestrunSemanticSha256),
                      field("appBundleTreeSha256", &MacUiQaLease::appBundleTreeSha256),
                      field("runnerBundleTreeSha256", &MacUiQaLease::runnerBundleTreeSha256),
                      field("runnerExecutableSha256", &MacUiQaLease::runnerExecutableSha256),
                      field("testBundleTreeSha256", &MacUiQaLease::testBundleTreeSha256),
                      field("testExecutableSha256", &MacUiQaLease::testExecutableSha256),
                      field("leaseGeneration", &MacUiQaLease::leaseGeneration),
                      field("observerSessionId", &MacUiQaLease::observerSessionId),
                      field("stopEpoch", &MacUiQaLease::stopEpoch),
                      field("issuedAt", &MacUiQaLease::issuedAt),
                      field("expiresAt", &MacUiQaLease::expiresAt),
                      field("sourceTreeObject", &MacUiQaLease::sourceTreeObject),
                      field("approvalId", &MacUiQaLease::approvalId),
                      field("approvalPayloadSha256", &MacUiQaLease::approvalPayloadSha256),
                      field("testProductsPath", &MacUiQaLease::testProductsPath),
                      field("testProductsTreeSha256", &MacUiQaLease::testProductsTreeSha256),
                      field("machOLaunchGraphSha256", &MacUiQaLease::machOLaunchGraphSha256),
                      field("testExecutableCdHash", &MacUiQaLease::testExecutableCdHash),
                      field("developerDirPath", &MacUiQaLease::developerDirPath),
                      field("xcodebuildPath", &MacUiQaLease::xcodebuildPath),
                      field("xcodebuildSha256", &MacUiQaLease::xcodebuildSha256),
                      field("toolchainTreeSha256", &MacUiQaLease::toolchainTreeSha256),
                      field("executionProfileId", &MacUiQaLease::executionProfileId),
                      field("runSessionId", &MacUiQaLease::runSessionId),
                      field("runGeneration", &MacUiQaLease::runGeneration)};
  }
  // Stops at the first unequal row. Texts compare by canonical equivalence: a bundlePath spelt
  // with a precomposed "é" equals one with "e" plus a combining accent, though their JSON bytes
  // differ.
  friend bool operator==(const MacUiQaLease& a, const MacUiQaLease& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
