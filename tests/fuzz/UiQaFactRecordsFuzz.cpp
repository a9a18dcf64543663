// The UI-QA fact records: the authorizer's, the host's, the toolchain's and the authenticated peer.

#include "core/uiqa/records/MacUiQaAuthenticatedPeer.h"
#include "core/uiqa/records/MacUiQaAuthorizerFacts.h"
#include "core/uiqa/records/MacUiQaHostFacts.h"
#include "core/uiqa/records/MacUiQaToolchainFacts.h"
#include "tests/fuzz/UiQaRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv::uiqa;
  return orv::fuzz::decodeRecords<MacUiQaAuthorizerFacts, MacUiQaHostFacts, MacUiQaToolchainFacts,
                                  MacUiQaAuthenticatedPeer>(data, size);
}
