#pragma once

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/records/MacUiQaEnrollment.h"
#include "core/uiqa/records/MacUiQaHostFacts.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <cstdint>
#include <string>
#include <string_view>

// How the one application process launched for a UI test is armed for cleanup, so that the authorizer
// can later stop exactly that process and nothing else. Pure functions: the caller measures everything
// (the current time included) and stores the tickets and records. No function throws; every failed rule
// is a reason code and every rule runs.
namespace orv::uiqa::MacUiQaTerminalCleanupContract {

// The observations that may start the cleanup, and the signals it may send (terminate before kill).
// The order is part of the value: a record must carry these lists exactly.
const TextList& triggers();
const TextList& allowedSignals();

// Whether launch `launchOrdinal` of a run may start: within 1 and the permit's launch budget, right after
// the last accounted launch, and with the previous launch's record path cleared, record finalized and
// ticket revoked. At most three distinct codes.
ReasonList preLaunchReasons(int64_t launchOrdinal, int64_t launchBudget, int64_t previousAccountedLaunchOrdinal,
                            bool fixedPathClear, bool previousRecordFinalized, bool previousLaunchTicketRevoked);

// The ticket of one launch, made before the process is spawned: the ordinal fits the permit's budget,
// both ids are UUID text, the enrolled user, the host's effective and console users are all the testing
// user with one uid and gid, the graphical session is known, the binding is a digest and `createdAt`
// lies within the permit's window. The ticket is present exactly when the reasons are empty.
MacUiQaTerminalCleanupTicketCreation makeLaunchTicket(const MacUiQaRunPermit& permit,
                                                      const MacUiQaEnrollment& enrollment,
                                                      const MacUiQaHostFacts& hostFacts,
                                                      std::string_view launchReservationId,
                                                      std::string_view launchTicketId, int64_t launchOrdinal,
                                                      std::string_view authorizationBindingSha256, Instant createdAt);

// The cleanup record of one launch, made once the suspended process has been measured: the identity is
// the candidate's executable run as the ticket's user, the ticket is this launch's, the binding is a
// digest, the ordinal fits, `permit.issuedAt` <= `createdAt` < `outerDeadlineAt` <= `permit.expiresAt`,
// and the permit and the candidate agree. The record is present exactly when the reasons are empty.
MacUiQaTerminalCleanupCreation makeRecord(const MacUiQaRunPermit& permit, const MacUiQaCandidate& candidate,
                                          const MacUiQaTerminalCleanupLaunchTicket& launchTicket,
                                          const MacUiQaTerminalRuntimeIdentity& runtimeIdentity, int64_t launchOrdinal,
                                          std::string_view authorizationBindingSha256, Instant createdAt,
                                          Instant outerDeadlineAt);

// SHA-256, as 64 lowercase hexadecimal digits, of the identity's JSON form written compact with sorted
// keys and "/" unescaped. Never throws: text that is not well-formed UTF-8 is written as its own bytes,
// so identities that differ in any byte of any field never share a digest.
std::string runtimeIdentityBindingSha256(const MacUiQaTerminalRuntimeIdentity& identity);

}  // namespace orv::uiqa::MacUiQaTerminalCleanupContract
