// The preparation receipt: any bytes decode or throw the contract's or the JSON parser's error; a
// decoded receipt is judged without fault and equals itself; the commit proof takes any text.

#include "core/uiqa/contracts/MacUiQaPreparationReceiptContract.h"
#include "support/JSON.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  using namespace orv::uiqa;
  const std::string_view text = fuzz::text(data, size);
  try {
    const MacUiQaPreparationReceipt receipt = MacUiQaPreparationReceiptContract::decodeExact(text);
    (void)MacUiQaPreparationReceiptContract::staticReasons(receipt);
    fuzz::require(MacUiQaPreparationReceiptContract::mismatchReasons(receipt, receipt).empty(),
                  "a receipt reconciles with itself");
  } catch (const MacUiQaPreparationReceiptError&) {
  } catch (const JSONDecodingError&) {
  }
  const std::vector<std::string> parts = fuzz::fields(text, '\n');
  if (parts.size() == 2) {
    try {
      (void)MacUiQaPreparationReceiptContract::sourceTreeFromCommitObject(parts[0], parts[1]);
    } catch (const MacUiQaPreparationReceiptError&) {
    }
  }
  return 0;
}
