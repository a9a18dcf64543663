#pragma once

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecordFile.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupStep.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupTrigger.h"
#include "core/uiqa/records/MacUiQaEnrollment.h"
#include "core/uiqa/records/MacUiQaHostFacts.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <cstdint>
#include <optional>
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

// Whether the stored record file, with its record, is still safe and bound to this permit, this candidate
// and this launch: a root-owned regular file of mode 0600 at the fixed path, an armed record whose ticket,
// permit, candidate, process and time window check out, whose copy of the ticket is the one held, whose
// identity digest is recomputed, and whose signal scope, signals, triggers and authority are exactly the
// fixed ones. Without a held ticket the record's own copy stands in for it. Every check runs; the codes
// come de-duplicated, and none means the record may be acted on.
ReasonList validationReasons(const MacUiQaTerminalCleanupRecordFile& file, const MacUiQaRunPermit& permit,
                             const MacUiQaCandidate& candidate,
                             const std::optional<MacUiQaTerminalCleanupLaunchTicket>& launchTicket);

// Whether an observed trigger holds against the record: its kind is one of `triggers()` (whatever list the
// record carries), and the one fact or instant of that kind is reached. At most one code; the record
// itself is not judged here.
ReasonList triggerReasons(const MacUiQaTerminalCleanupTrigger& trigger, const MacUiQaTerminalCleanupRecord& record);

// What the cleanup does now. `observedRuntimeIdentity` is the process that now holds the recorded process
// id, absent when none does. A record that fails `validationReasons`, or a KILL reported without a TERM
// before it, gives `deny`; no process, or another process in its place, gives `complete`; the recorded
// process itself gets TERM, then KILL, then nothing more.
MacUiQaTerminalCleanupStep nextStep(const MacUiQaTerminalCleanupRecordFile& file, const MacUiQaRunPermit& permit,
                                    const MacUiQaCandidate& candidate,
                                    const std::optional<MacUiQaTerminalCleanupLaunchTicket>& launchTicket,
                                    const std::optional<MacUiQaTerminalRuntimeIdentity>& observedRuntimeIdentity,
                                    bool termSent, bool killSent);

// Right after the record is made: the suspended process may run only while the authorization is current,
// the peer is connected and the record validates against the held ticket; otherwise it is discarded.
MacUiQaTerminalCleanupLaunchStep postRecordLaunchStep(const MacUiQaTerminalCleanupRecordFile& file,
                                                      const MacUiQaRunPermit& permit, const MacUiQaCandidate& candidate,
                                                      const MacUiQaTerminalCleanupLaunchTicket& launchTicket,
                                                      bool authorizationCurrent, bool peerConnected);

}  // namespace orv::uiqa::MacUiQaTerminalCleanupContract
