// The test-run property list contract: any bytes pass or throw its own error or the property list
// reader's, and what passes gives the same inspection every time.

#include "core/uiqa/contracts/MacUiQaXctestrunContract.h"
#include "support/PropertyList.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  using namespace orv::uiqa;
  const std::string_view text = fuzz::text(data, size);
  try {
    const MacUiQaXctestrunInspection inspection = MacUiQaXctestrunContract::inspect(text);
    fuzz::require(MacUiQaXctestrunContract::inspect(text) == inspection, "an accepted document inspects the same");
  } catch (const MacUiQaXctestrunContractError&) {
  } catch (const PropertyListReadError&) {
  }
  return 0;
}
