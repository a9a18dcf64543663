#pragma once

// The cleanup contract's own check lists, which making a record and validating a stored one both run.
// Not for callers of the contract.

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orv::uiqa::MacUiQaTerminalCleanupContract {

// The standard 36-character UUID text: hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by "-",
// letters in either case. Nothing else (no braces, no blanks, no other length).
bool isUUIDText(std::string_view text);

// The record id of a launch: "<permitId>:<runGeneration>:<launchOrdinal>", the integers in decimal.
std::string recordId(const MacUiQaRunPermit& permit, int64_t launchOrdinal);

// The stored or presented ticket against the permit, the launch ordinal and the authorization binding
// (compared only; the callers test its form). De-duplicated.
ReasonList launchTicketReasons(const MacUiQaTerminalCleanupLaunchTicket& ticket, const MacUiQaRunPermit& permit,
                               int64_t launchOrdinal, std::string_view authorizationBindingSha256);

// The measured process against the candidate and the ticket. De-duplicated.
ReasonList runtimeReasons(const MacUiQaTerminalRuntimeIdentity& identity, const MacUiQaCandidate& candidate,
                          const MacUiQaTerminalCleanupLaunchTicket& ticket);

// The permit's candidate fields against the candidate's, one code per field. Its codes are distinct.
ReasonList permitCandidateReasons(const MacUiQaRunPermit& permit, const MacUiQaCandidate& candidate);

// A stored record's copies of the permit's and the candidate's fields, after the permit against the
// candidate. Its codes are distinct.
ReasonList recordBindingReasons(const MacUiQaTerminalCleanupRecord& record, const MacUiQaRunPermit& permit,
                                const MacUiQaCandidate& candidate);

}  // namespace orv::uiqa::MacUiQaTerminalCleanupContract
