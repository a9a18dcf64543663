#include "platform/SystemLog.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace orv::platform {
namespace {

// Where no journal listens, an entry is not lost: it goes to standard error with its subsystem and
// category.
TEST(JournalLogWriter, WritesToStandardErrorWhereNoJournalRuns) {
  const test::TemporaryFolder folder;
  const std::filesystem::path notASocket = folder.path() / "socket";
  std::ofstream(notASocket) << "";
  for (const std::filesystem::path& journal : {folder.path() / "missing", notASocket}) {
    SCOPED_TRACE(journal.string());
    testing::internal::CaptureStderr();
    makeJournalLogWriter(journal)->write(
        {"com.orvane.mac", "broker", "The HTTP library could not be loaded: libcurl.so.4 is missing"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[com.orvane.mac:broker] The HTTP library could not be loaded: libcurl.so.4 is missing\n");
  }
}

}  // namespace
}  // namespace orv::platform
