/*
 * Declares the enrollment record as a plain aggregate of text, integer and time members. A static
 * table of key names and member pointers gives the record its JSON form. The table lists every
 * member in declaration order, so building the record positionally follows the same order as the
 * table.
 */
#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// The record by which a host becomes a UI-QA host: it binds the host and its test account to the
// authorizer's installed files, the run's folders, the production paths a run must never touch, the
// approval signing key and the developer toolchain, for a limited time. `schema` is expected to hold
// MacUiQaSchemas::enrollment; the validation judges it and every other value.
// Built from all 31 fields in field order.
struct MacUiQaEnrollment {
  std::string schema;
  std::string enrollmentId;
  std::string role;
  std::string hostId;
  std::string hardwareIdentitySha256;
  std::string effectiveUser;
  std::string consoleUser;
  // Held as 64-bit integers, the same type as the authenticated peer's effectiveUid and
  // effectiveGid, so the two records' ids compare without conversion.
  int64_t effectiveUid;
  int64_t effectiveGid;
  // Each installed authorizer file appears as a path with its digest. The launch daemon and
  // approval key pairs below follow the same pattern, matching the path and sha256 that
  // MacUiQaAuthorizerFacts measures for each file.
  std::string authorizerPath;
  std::string authorizerSha256;
  // The run's folders: the repository, the prepared and sealed candidate trees, where artifacts go
  // and where temporary state lives.
  std::string repositoryRoot;
  std::string preparedRoot;
  std::string sealedCandidateRoot;
  std::string artifactRoot;
  std::string temporaryStateRoot;
  std::string forbiddenProductionBundlePath;
  std::string forbiddenProductionStatePath;
  // The window for which the enrollment holds; checking both bounds is left to the validation.
  Instant issuedAt;
  Instant expiresAt;
  std::string launchDaemonPath;
  std::string launchDaemonSha256;
  std::string approvalPublicKeyPath;
  std::string approvalPublicKeySha256;
  std::string approvalSigningKeyId;
  // Pins the developer toolchain: where it lives, which xcodebuild binary with its digest, and a
  // digest over the toolchain tree.
  std::string developerRootPath;
  std::string developerDirPath;
  std::string xcodebuildPath;
  std::string xcodebuildSha256;
  std::string toolchainTreeSha256;
  std::string executionProfileId;

  // Each entry pairs a JSON key, spelled exactly as the member, with its member pointer. A new
  // member needs an entry here too, or the table no longer covers every member.
  static constexpr auto fields() {
    return std::tuple{field("schema", &MacUiQaEnrollment::schema),
                      field("enrollmentId", &MacUiQaEnrollment::enrollmentId),
                      field("role", &MacUiQaEnrollment::role),
                      field("hostId", &MacUiQaEnrollment::hostId),
                      field("hardwareIdentitySha256", &MacUiQaEnrollment::hardwareIdentitySha256),
                      field("effectiveUser", &MacUiQaEnrollment::effectiveUser),
                      field("consoleUser", &MacUiQaEnrollment::consoleUser),
                      field("effectiveUid", &MacUiQaEnrollment::effectiveUid),
                      field("effectiveGid", &MacUiQaEnrollment::effectiveGid),
                      field("authorizerPath", &MacUiQaEnrollment::authorizerPath),
                      field("authorizerSha256", &MacUiQaEnrollment::authorizerSha256),
                      field("repositoryRoot", &MacUiQaEnrollment::repositoryRoot),
                      field("preparedRoot", &MacUiQaEnrollment::preparedRoot),
                      field("sealedCandidateRoot", &MacUiQaEnrollment::sealedCandidateRoot),
                      field("artifactRoot", &MacUiQaEnrollment::artifactRoot),
                      field("temporaryStateRoot", &MacUiQaEnrollment::temporaryStateRoot),
                      field("forbiddenProductionBundlePath", &MacUiQaEnrollment::forbiddenProductionBundlePath),
                      field("forbiddenProductionStatePath", &MacUiQaEnrollment::forbiddenProductionStatePath),
                      field("issuedAt", &MacUiQaEnrollment::issuedAt),
                      field("expiresAt", &MacUiQaEnrollment::expiresAt),
                      field("launchDaemonPath", &MacUiQaEnrollment::launchDaemonPath),
                      field("launchDaemonSha256", &MacUiQaEnrollment::launchDaemonSha256),
                      field("approvalPublicKeyPath", &MacUiQaEnrollment::approvalPublicKeyPath),
                      field("approvalPublicKeySha256", &MacUiQaEnrollment::approvalPublicKeySha256),
                      field("approvalSigningKeyId", &MacUiQaEnrollment::approvalSigningKeyId),
                      field("developerRootPath", &MacUiQaEnrollment::developerRootPath),
                      field("developerDirPath", &MacUiQaEnrollment::developerDirPath),
                      field("xcodebuildPath", &MacUiQaEnrollment::xcodebuildPath),
                      field("xcodebuildSha256", &MacUiQaEnrollment::xcodebuildSha256),
                      field("toolchainTreeSha256", &MacUiQaEnrollment::toolchainTreeSha256),
                      field("executionProfileId", &MacUiQaEnrollment::executionProfileId)};
  }
  // Equality is left to recordsEqual, the same helper the other records use.
  friend bool operator==(const MacUiQaEnrollment& a, const MacUiQaEnrollment& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
