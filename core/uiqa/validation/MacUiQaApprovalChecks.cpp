#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"

// The approval's own rules (group 11, after the approval file's root-file check) come with the canonical
// approval payload; until then they find nothing.
namespace orv::uiqa::MacUiQaAuthorizationValidator {

void appendApprovalReasons(const MacUiQaCandidateApproval&, const MacUiQaApprovalVerification&, const MacUiQaCandidate&,
                           const MacUiQaToolchainFacts&, const MacUiQaEnrollment&, Instant, ReasonList&) {}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
