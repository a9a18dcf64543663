#pragma once

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace orv::uiqa {

// The document that arms the cleanup of one launched application process: it binds the run permit, the
// candidate, the launch ticket and the measured process identity together, and says how the process may
// be stopped (only that exact process, only with the listed signals, only on the listed triggers, up to
// the outer deadline). The authorizer keeps it at MacUiQaFixedPaths::terminalCleanup. A record comes from
// the cleanup contract's `makeRecord` or from its JSON form (which takes any values; the record checks
// judge them); after that every field can be set.
class MacUiQaTerminalCleanupRecord {
 public:
  std::string schema;
  std::string recordId;
  std::string state;
  std::string authorizationBindingSha256;
  std::string permitId;
  std::string campaignId;
  std::string testCase;
  std::string candidateId;
  std::string sourceSha;
  std::string sourceTreeObject;
  std::string approvalId;
  std::string approvalPayloadSha256;
  std::string bundlePath;
  std::string bundleIdentifier;
  std::string executableSha256;
  std::string runSessionId;
  int64_t runGeneration{};
  std::string capabilityChannelBindingSha256;
  std::string launchReservationId;
  std::string launchTicketId;
  MacUiQaTerminalCleanupLaunchTicket launchTicket = MacUiQaRecordAccess::blank<MacUiQaTerminalCleanupLaunchTicket>();
  int64_t launchOrdinal{};
  MacUiQaTerminalRuntimeIdentity runtimeIdentity{};
  std::string runtimeIdentityBindingSha256;
  Instant createdAt{};
  Instant permitIssuedAt{};
  Instant permitExpiresAt{};
  Instant outerDeadlineAt{};
  std::string signalScope;
  TextList allowedSignals;
  TextList triggers;
  bool noLaunchOrUiAuthority{};

  static constexpr auto fields() {
    using R = MacUiQaTerminalCleanupRecord;
    return std::tuple{field("schema", &R::schema),
                      field("recordId", &R::recordId),
                      field("state", &R::state),
                      field("authorizationBindingSha256", &R::authorizationBindingSha256),
                      field("permitId", &R::permitId),
                      field("campaignId", &R::campaignId),
                      field("testCase", &R::testCase),
                      field("candidateId", &R::candidateId),
                      field("sourceSha", &R::sourceSha),
                      field("sourceTreeObject", &R::sourceTreeObject),
                      field("approvalId", &R::approvalId),
                      field("approvalPayloadSha256", &R::approvalPayloadSha256),
                      field("bundlePath", &R::bundlePath),
                      field("bundleIdentifier", &R::bundleIdentifier),
                      field("executableSha256", &R::executableSha256),
                      field("runSessionId", &R::runSessionId),
                      field("runGeneration", &R::runGeneration),
                      field("capabilityChannelBindingSha256", &R::capabilityChannelBindingSha256),
                      field("launchReservationId", &R::launchReservationId),
                      field("launchTicketId", &R::launchTicketId),
                      field("launchTicket", &R::launchTicket),
                      field("launchOrdinal", &R::launchOrdinal),
                      field("runtimeIdentity", &R::runtimeIdentity),
                      field("runtimeIdentityBindingSha256", &R::runtimeIdentityBindingSha256),
                      field("createdAt", &R::createdAt),
                      field("permitIssuedAt", &R::permitIssuedAt),
                      field("permitExpiresAt", &R::permitExpiresAt),
                      field("outerDeadlineAt", &R::outerDeadlineAt),
                      field("signalScope", &R::signalScope),
                      field("allowedSignals", &R::allowedSignals),
                      field("triggers", &R::triggers),
                      field("noLaunchOrUiAuthority", &R::noLaunchOrUiAuthority)};
  }
  friend bool operator==(const MacUiQaTerminalCleanupRecord& a, const MacUiQaTerminalCleanupRecord& b) {
    return recordsEqual(a, b);
  }

 private:
  // Only the contract and the JSON reader make one, both from a blank.
  MacUiQaTerminalCleanupRecord() = default;
  friend struct MacUiQaRecordAccess;
};

// What `makeRecord` gives: the record, or why there is none. No JSON form.
struct MacUiQaTerminalCleanupCreation {
  std::optional<MacUiQaTerminalCleanupRecord> record;
  ReasonList reasons;

  friend bool operator==(const MacUiQaTerminalCleanupCreation& a, const MacUiQaTerminalCleanupCreation& b) {
    return a.record == b.record && a.reasons == b.reasons;
  }
};

}  // namespace orv::uiqa
