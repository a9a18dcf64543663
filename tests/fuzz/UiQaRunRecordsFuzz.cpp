// The UI-QA run records: permit, lease, enrollment, heartbeat, stop state, ledgers and the case name.

#include "core/uiqa/records/MacUiQaActionBudget.h"
#include "core/uiqa/records/MacUiQaCase.h"
#include "core/uiqa/records/MacUiQaEnrollment.h"
#include "core/uiqa/records/MacUiQaLease.h"
#include "core/uiqa/records/MacUiQaObserverHeartbeat.h"
#include "core/uiqa/records/MacUiQaPermitLedger.h"
#include "core/uiqa/records/MacUiQaPermitLedgerMetadata.h"
#include "core/uiqa/records/MacUiQaRunPermit.h"
#include "core/uiqa/records/MacUiQaStopState.h"
#include "core/uiqa/records/MacUiQaTerminalRuntimeIdentity.h"
#include "tests/fuzz/UiQaRecordFuzz.h"

// The raw text is first tried as a case name, with the result discarded, so only a fault there
// counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv::uiqa;
  (void)MacUiQaCase::fromRawValue(orv::fuzz::text(data, size));
  // decodeRecords parses the bytes as JSON once and tries each of the nine record types on that
  // value; text that is not JSON returns at once with nothing decoded.
  return orv::fuzz::decodeRecords<MacUiQaRunPermit, MacUiQaLease, MacUiQaEnrollment, MacUiQaObserverHeartbeat,
                                  MacUiQaStopState, MacUiQaActionBudget, MacUiQaPermitLedger,
                                  MacUiQaPermitLedgerMetadata, MacUiQaTerminalRuntimeIdentity>(data, size);
}
