#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orv::platform {

// What a crash report says about the program that wrote it.
struct CrashReportProgram {
  std::string bundleID;
  std::string appVersion;
  std::string buildVersion;
};

// Writes the process's own crash reports, since Linux leaves none of the kind the crash reporter reads:
// on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT the first crashing thread writes one report into
// `folder` (a header line, then the body), then the signal's default action ends the process as it
// would have without the writer.
//
// Everything the handler needs is prepared here (the header line, the folder's descriptor, the table of
// loaded images, an alternate signal stack for this thread), so that the handler itself only formats
// numbers and calls async-signal-safe functions. Creates `folder` (and missing parents) owner-only.
// Installs once per process: false, with no handler changed, when it was installed before or the
// folder cannot be used (not made, reached through a link, or another user's).
bool installCrashReportWriter(const std::filesystem::path& folder, const CrashReportProgram& program);

// "Orvane-<UTC yyyy-MM-dd-HHmmss>-<pid>.ips", the name of a report written at `utcSeconds` (since the
// epoch) by process `pid`.
std::string crashReportFileName(int64_t utcSeconds, int64_t pid);

// The report's "os_version": os-release's PRETTY_NAME (else NAME, else "Linux") and the kernel
// release in parentheses.
std::string crashReportOSVersion(std::string_view osRelease, std::string_view kernelRelease);

}  // namespace orv::platform
