// The UI-QA candidate records: the candidate, its seal, its approval and the approval's verification.

#include "core/uiqa/validation/MacUiQaApprovalVerification.h"
#include "core/uiqa/validation/MacUiQaCandidate.h"
#include "core/uiqa/validation/MacUiQaCandidateApproval.h"
#include "core/uiqa/validation/MacUiQaCandidateSeal.h"
#include "tests/fuzz/UiQaRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv::uiqa;
  return orv::fuzz::decodeRecords<MacUiQaCandidate, MacUiQaCandidateSeal, MacUiQaCandidateApproval,
                                  MacUiQaApprovalVerification>(data, size);
}
