/*
 * Runs the crash helper as a child process so that it really segfaults or aborts, then inspects
 * what the crash report writer left. It checks that exactly one regular file with mode 0600
 * appears in a 0700 folder that the writer created, named Orvane-date-time-pid.ips. The file must
 * contain no home path, and the extractor must read back the helper's version, build and signal
 * from it. A second test places dangling links at the coming report names and checks that the
 * writer follows none of them.
 */
#include "core/CrashReportExtractor.h"
#include "platform/CrashReportWriter.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// The crash report writer's reports, from a program that really crashes, as the extractor reads them.
namespace orv {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> entriesOf(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  return entries;
}

// lstat reads a symlink's own mode rather than its target's, and the mask keeps the permission,
// setuid, setgid and sticky bits.
mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Runs the helper on `folder`. A sanitized build's runtime would take the fatal signals for its own
// reports; the helper's handler has to see them, as the application's does in a plain build.
test::ProgramResult crashHelper(const fs::path& folder, const std::string& mode) {
  // These flags keep the sanitizer off SIGSEGV, SIGBUS, SIGFPE, SIGILL and abort; any inherited
  // options are kept and these are appended after them.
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
  // Neither level of this folder exists yet, so the helper's install step has to create it, or the
  // helper exits with 70 instead.
  const fs::path folder = home / "state" / "DiagnosticReports";

  const test::ProgramResult result = crashHelper(folder, crash.mode);

  // Death by a signal is expected as 128 plus its number, for example 139 for SIGSEGV.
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
  // The report carries the helper's bundle id, so the application's own id does not claim it, but
  // an explicit helper id does.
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
  // At least one frame must lie in the helper binary itself, rendered as its image name plus an
  // offset.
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

  // The helper still dies by the segfault after every name it might use was taken.
  EXPECT_EQ(result.exitStatus, 128 + SIGSEGV) << result.standardError;
  // The links point at "taken", so a writer that opened through a link would have created that
  // file.
  EXPECT_FALSE(fs::exists(folder / "taken")) << "the link's target was created";
  for (const fs::path& entry : entriesOf(folder)) EXPECT_TRUE(fs::is_symlink(entry)) << entry;
}

}  // namespace
}  // namespace orv
