#include "core/CrashReportExtractor.h"
#include "platform/CrashReportWriter.h"
#include "platform/UserFolders.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;

std::vector<fs::path> entriesOf(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  return entries;
}

mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Runs the helper on `folder`. A sanitized build's runtime would take the fatal signals for its own
// reports; the helper's handler has to see them, as the application's does in a plain build.
test::ProgramResult crashHelper(const fs::path& folder, const std::string& mode) {
  std::string sanitizer = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  if (const char* inherited = std::getenv("ASAN_OPTIONS"); inherited && *inherited) {
    sanitizer = std::string(inherited) + ":" + sanitizer;
  }
  return test::runProgram(ORV_CRASH_HELPER_PATH, {folder.string(), mode}, {{"ASAN_OPTIONS", sanitizer}});
}

struct CrashCase {
  const char* mode;
  int signal;
  const char* signalName;
};

class CrashReportWriterCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportWriterCrash, LeavesOneOwnerOnlyReportAndStillDiesByTheSignal) {
  const CrashCase& crash = GetParam();
  test::TemporaryFolder home;
  const fs::path folder = home / "state" / "DiagnosticReports";

  const test::ProgramResult result = crashHelper(folder, crash.mode);

  EXPECT_EQ(result.exitStatus, 128 + crash.signal) << result.standardError;
  EXPECT_EQ(permissionsOf(folder), 0700);
  const std::vector<fs::path> reports = entriesOf(folder);
  ASSERT_EQ(reports.size(), 1u);
  const fs::path& report = reports.front();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report)));
  EXPECT_EQ(permissionsOf(report), 0600);
  EXPECT_TRUE(std::regex_match(report.filename().string(), std::regex(R"(Orvane-\d{4}-\d\d-\d\d-\d{6}-\d+\.ips)")))
      << report.filename();

  const std::string raw = test::readFile(report);
  EXPECT_EQ(raw.find("/home/"), std::string::npos);
  EXPECT_EQ(raw.find(home.path().string()), std::string::npos) << "no full path";
  EXPECT_FALSE(CrashReportExtractor::belongsToApp(raw, CrashReportExtractor::appBundleID));
  const std::optional<CrashReportSummary> summary = CrashReportExtractor::extract(raw, "com.orvane.crash-helper");
  ASSERT_TRUE(summary.has_value()) << raw;
  EXPECT_EQ(summary->processName, "Orvane");
  EXPECT_EQ(summary->exceptionType, crash.signalName);
  EXPECT_EQ(summary->exceptionSignal, crash.signalName);
  EXPECT_EQ(summary->appVersion, "9.8.7");
  EXPECT_EQ(summary->appBuild, "654");
  EXPECT_EQ(summary->crashedThreadIndex, 0);
  EXPECT_NE(summary->osVersion, "");
  EXPECT_TRUE(std::regex_match(summary->incidentID, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
      << summary->incidentID;
  EXPECT_TRUE(std::any_of(summary->frames.begin(), summary->frames.end(), [](const std::string& frame) {
    return frame.starts_with("orv-crash-helper + ");
  })) << raw;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashReportWriterCrash,
                         ::testing::Values(CrashCase{"null-write", SIGSEGV, "SIGSEGV"},
                                           CrashCase{"abort", SIGABRT, "SIGABRT"}),
                         [](const auto& instance) { return std::string(instance.param.signalName); });

TEST(CrashReportWriter, ATakenNameLeavesNothingAndFollowsNoLink) {
  test::TemporaryFolder home;
  const fs::path folder = home / "reports";
  fs::create_directories(folder);

  const test::ProgramResult result = crashHelper(folder, "names-taken");

  EXPECT_EQ(result.exitStatus, 128 + SIGSEGV) << result.standardError;
  EXPECT_FALSE(fs::exists(folder / "taken")) << "the link's target was created";
  for (const fs::path& entry : entriesOf(folder)) EXPECT_TRUE(fs::is_symlink(entry)) << entry;
}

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
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    ASSERT_NE(::gmtime_r(&time, &calendar), nullptr);
    char expected[64];
    std::strftime(expected, sizeof expected, "Orvane-%Y-%m-%d-%H%M%S-9.ips", &calendar);
    ASSERT_EQ(platform::crashReportFileName(seconds, 9), expected);
  }
}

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
    EXPECT_EQ(platform::crashReportsDirectory(), platform::homeDirectory() / ".local/state/Orvane/DiagnosticReports");
  }
}

}  // namespace
}  // namespace orv
