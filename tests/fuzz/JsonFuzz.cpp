// The strict JSON parser: any bytes either parse or throw JSONDecodingError, and what parses is
// written back as text that parses to the same value.

#include "support/JSON.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  JSON value;
  try {
    value = parseJSON(fuzz::text(data, size));
  } catch (const JSONDecodingError&) {
    return 0;
  }
  const std::string written = value.dump();
  fuzz::require(parseJSON(written) == value, "parsed JSON reads back as the same value");
  for (const char* key : {"id", "status", "items"}) {
    try {
      (void)json::requireString(value, key);
    } catch (const JSONDecodingError&) {
    }
    try {
      (void)json::optionalInt(value, key);
    } catch (const JSONDecodingError&) {
    }
  }
  return 0;
}
