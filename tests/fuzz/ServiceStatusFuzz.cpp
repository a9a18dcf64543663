// The service script's status output: any text yields a status record or none, never a fault, and the
// record found is one of the candidate objects the scanner cut out of the text.

#include "app/service/LocalServiceStatus.h"
#include "support/JSON.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string_view text = fuzz::text(data, size);
  const std::vector<std::string_view> candidates = candidateJSONObjects(text);
  for (const std::string_view candidate : candidates) {
    fuzz::require(candidate.size() >= 2 && candidate.front() == '{' && candidate.back() == '}',
                  "a candidate is a braced object");
    fuzz::require(candidate.data() >= text.data() && candidate.data() + candidate.size() <= text.data() + text.size(),
                  "a candidate lies inside the text");
  }
  const std::optional<LocalServiceStatus> status = decodeStatusOutput(text);
  if (status) fuzz::require(!candidates.empty(), "a decoded status came from a candidate object");
  return 0;
}
