// The UI-QA terminal cleanup records, with their step names.

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupFileMetadata.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupLaunchTicket.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecordFile.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupStep.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupTrigger.h"
#include "tests/fuzz/UiQaRecordFuzz.h"

namespace {

// Decodes the value as one step-name type; a JSONDecodingError is an accepted outcome, and
// anything else escapes and counts as a crash.
template <typename Step>
void decodeStep(const orv::JSON& value) {
  try {
    (void)Step::decode(value);
  } catch (const orv::JSONDecodingError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv::uiqa;
  orv::JSON value;
  try {
    // Bytes that are not JSON have nothing to decode, so the input ends here.
    value = orv::parseJSON(orv::fuzz::text(data, size));
  } catch (const orv::JSONDecodingError&) {
    return 0;
  }
  decodeStep<MacUiQaTerminalCleanupStep>(value);
  decodeStep<MacUiQaTerminalCleanupLaunchStep>(value);
  // decodeRecords parses the same bytes again on its own, then decodes and rewrites each of the
  // five record types against that value in turn.
  return orv::fuzz::decodeRecords<MacUiQaTerminalCleanupRecord, MacUiQaTerminalCleanupRecordFile,
                                  MacUiQaTerminalCleanupLaunchTicket, MacUiQaTerminalCleanupFileMetadata,
                                  MacUiQaTerminalCleanupTrigger>(data, size);
}
