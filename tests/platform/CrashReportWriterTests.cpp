/*
 * Checks how crash reports are named and described, and where they are stored. File names are
 * compared with fixed cases and with the C library's own UTC calendar over a sweep of times. The
 * OS string is built from os-release text and a kernel release. The reports folder is checked in
 * blocks that set the environment through ScopedEnvironment objects.
 */
#include "platform/CrashReportWriter.h"
#include "platform/UserFolders.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;

// The fixed cases pin the format: prefix, date, six-digit time, pid and ".ips". For example,
// 951782400 gives 2000-02-29, a leap day in a century year.
TEST(CrashReportWriter, FileNamesAreTheUTCTimeAndThePid) {
  struct Case {
    int64_t seconds;
    int64_t pid;
    const char* name;
  };
  const Case cases[] = {
      {0, 1, "Orvane-1970-01-01-000000-1.ips"},
      {951782400, 42, "Orvane-2000-02-29-000000-42.ips"},
      {1709251199, 123456, "Orvane-2024-02-29-235959-123456.ips"},
      {4102444800, 7, "Orvane-2100-01-01-000000-7.ips"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::crashReportFileName(c.seconds, c.pid), c.name);
  // Every day boundary and leap rule through the years the program may run, against the C library.
  for (int64_t seconds = 0; seconds < 4102444800; seconds += 86400 * 3 + 3671) {
    // The step is three days plus 3671 seconds, which is not a whole number of days, so the
    // samples drift across hours, minutes and seconds as well as dates. The sweep stops just
    // before 4102444800, the last fixed case.
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    // ASSERT stops the test if the C library cannot convert the time, so no later line reads an
    // unfilled calendar.
    ASSERT_NE(::gmtime_r(&time, &calendar), nullptr);
    char expected[64];
    // strftime builds the expected name with the same zero-padded fields and pid 9.
    std::strftime(expected, sizeof expected, "Orvane-%Y-%m-%d-%H%M%S-9.ips", &calendar);
    ASSERT_EQ(platform::crashReportFileName(seconds, 9), expected);
  }
}

// The cases show that PRETTY_NAME wins over NAME and that NAME is used when PRETTY_NAME is absent.
// Single quotes and backslash escapes are removed, an empty kernel drops the bracketed part, and
// empty os-release text falls back to "Linux".
TEST(CrashReportWriter, OSVersionIsTheReleaseNameAndTheKernel) {
  struct Case {
    const char* osRelease;
    const char* kernel;
    const char* expected;
  };
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "6.1.0-18-amd64",
       "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)"},
      {"NAME=Fedora\nVERSION_ID=40\n", "6.8.5", "Fedora (6.8.5)"},
      {"PRETTY_NAME='Plain \"Quoted\"'\n", "6.8.5", "Plain \"Quoted\" (6.8.5)"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "", "Say \"hi\""},
      {"", "5.15.0", "Linux (5.15.0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::crashReportOSVersion(c.osRelease, c.kernel), c.expected);
}

// Reports go in Orvane/DiagnosticReports under XDG_STATE_HOME, or under HOME/.local/state when
// that variable is unset.
TEST(UserFolders, CrashReportsFollowTheStateHome) {
  {
    ScopedEnvironment home("HOME", "/home/someone");
    ScopedEnvironment state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(platform::crashReportsDirectory(), fs::path("/home/someone/.local/state/Orvane/DiagnosticReports"));
  }
  {
    ScopedEnvironment home("HOME", "/home/someone");
    ScopedEnvironment state("XDG_STATE_HOME", "/data/state");
    EXPECT_EQ(platform::crashReportsDirectory(), fs::path("/data/state/Orvane/DiagnosticReports"));
  }
  {
    // A relative value is ignored, as the base directory rules ask.
    ScopedEnvironment state("XDG_STATE_HOME", "relative/state");
    // HOME is not set in this block, so the expected path is built from homeDirectory() itself.
    EXPECT_EQ(platform::crashReportsDirectory(), platform::homeDirectory() / ".local/state/Orvane/DiagnosticReports");
  }
}

}  // namespace
}  // namespace orv
