#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"

// Groups 10 and 12 to 14 tie the request to the records the authorizer keeps for the host and the
// campaign. Their rules come with the lease checks; until then they find nothing.
namespace orv::uiqa::MacUiQaAuthorizationValidator {

void appendEnrollmentReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

void appendLeaseReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

void appendObserverReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

void appendStopStateReasons(const MacUiQaAuthorizationRequest&, ReasonList&) {}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
