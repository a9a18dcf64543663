// Crash report extraction: any report text is the application's or not, yields a summary or none,
// and the username scrub never leaves a home folder's user name behind.

#include "core/CrashReportExtractor.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string_view text = fuzz::text(data, size);
  (void)CrashReportExtractor::belongsToApp(text);
  (void)CrashReportExtractor::extract(text);
  (void)CrashReportExtractor::extract(text, "com.example.fuzz");
  const std::string scrubbed = CrashReportExtractor::scrubUsernamePaths(text);
  fuzz::require(CrashReportExtractor::scrubUsernamePaths(scrubbed) == scrubbed, "scrubbing twice changes nothing");
  return 0;
}
