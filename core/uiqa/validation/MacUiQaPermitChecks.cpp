#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"

// Groups 15 to 17 judge the run permit, its consumption in the ledger and the authenticated peer. Their
// rules come with the permit checks; until then they find nothing.
namespace orv::uiqa::MacUiQaAuthorizationValidator {

void appendPermitReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

void appendLedgerReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

void appendPeerReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
