#pragma once

// The first launch of the sample run (UiQaRunRecordSamples.h) through the cleanup contract: the sealed
// candidate the permit names, the launched process as measured, the launch ticket and the cleanup
// record, all agreeing with each other and the permit.

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupContract.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupFileMetadata.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecordFile.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupTrigger.h"
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "tests/core/uiqa/UiQaRunRecordSamples.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::uiqa::test {

inline const std::string sampleLaunchTicketId = "3f2b8c1e-7a4d-4e5f-9b6a-0c1d2e3f4a5b";
inline const std::string sampleLaunchReservationId = "9e8d7c6b-5a49-4837-a261-504f3e2d1c0b";
inline const std::string sampleAuthorizationBinding = digest('4');

// The candidate's executable, running as the testing user in the host's graphical session.
inline MacUiQaTerminalRuntimeIdentity sampleRuntimeIdentity() {
  const MacUiQaHostFacts host = sampleHostFacts();
  return {4242,
          "1772366400123456",
          digest('5'),
          17,
          std::string(MacUiQaFixedPaths::sealedAppExecutable),
          sampleCandidate().executableSha256,
          digest('d', 40),
          sampleCandidate().bundleIdentifier,
          host.effectiveUid,
          host.effectiveGid,
          host.aquaSessionId,
          4240,
          true,
          true,
          true,
          true};
}

// Ten seconds into the permit's window.
inline Instant sampleTicketCreatedAt() { return samplePermit().issuedAt + std::chrono::seconds(10); }

inline MacUiQaTerminalCleanupLaunchTicket sampleLaunchTicket(int64_t launchOrdinal = 1) {
  const MacUiQaTerminalCleanupTicketCreation creation = MacUiQaTerminalCleanupContract::makeLaunchTicket(
      samplePermit(), sampleEnrollment(), sampleHostFacts(), sampleLaunchReservationId, sampleLaunchTicketId,
      launchOrdinal, sampleAuthorizationBinding, sampleTicketCreatedAt());
  EXPECT_TRUE(creation.reasons.empty());
  return creation.ticket.value();
}

inline Instant sampleRecordCreatedAt() { return samplePermit().issuedAt + std::chrono::microseconds(20'000'250); }
inline Instant sampleOuterDeadlineAt() { return samplePermit().issuedAt + std::chrono::seconds(90); }

inline MacUiQaTerminalCleanupRecord sampleCleanupRecord() {
  const MacUiQaTerminalCleanupCreation creation = MacUiQaTerminalCleanupContract::makeRecord(
      samplePermit(), sampleCandidate(), sampleLaunchTicket(), sampleRuntimeIdentity(), 1, sampleAuthorizationBinding,
      sampleRecordCreatedAt(), sampleOuterDeadlineAt());
  EXPECT_TRUE(creation.reasons.empty());
  return creation.record.value();
}

// A root-owned regular file of mode 0600, nothing unusual about it.
inline MacUiQaTerminalCleanupFileMetadata sampleCleanupFileMetadata() {
  return {0, 0600, true, false, false, false, false, false, false, true};
}

inline MacUiQaTerminalCleanupRecordFile sampleRecordFile() {
  return {std::string(MacUiQaFixedPaths::terminalCleanup), sampleCleanupFileMetadata(), sampleCleanupRecord()};
}

inline MacUiQaTerminalCleanupTrigger sampleTrigger() {
  return {"stop-latched", sampleRecordCreatedAt() + std::chrono::seconds(5), true, true, false};
}

}  // namespace orv::uiqa::test
