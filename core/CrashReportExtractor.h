#pragma once

#include "support/JSONFwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// What is sent of a crash report instead of the whole report: no user name is left in any path.
struct CrashReportSummary {
  std::string processName;
  std::string bundleID;
  std::string exceptionType;
  std::string exceptionSignal;
  std::string osVersion;
  std::string appVersion;
  std::string appBuild;
  int64_t crashedThreadIndex = 0;
  std::vector<std::string> frames;
  std::string incidentID;

  friend bool operator==(const CrashReportSummary&, const CrashReportSummary&) = default;

  // The upload's members, keyed by the field names.
  JSON jsonPayload() const;
};

// Reads crash reports (a JSON header line, then a JSON body) and reduces the application's own to a
// summary. Pure text processing; a report that does not fit yields false or nothing.
namespace CrashReportExtractor {

inline constexpr std::string_view appBundleID = "com.orvane.mac";
// The executable name and the display name, which are the same.
inline const std::set<std::string, std::less<>> appProcessNames{"Orvane"};
inline constexpr size_t maxFrames = 100;

// Whether the report's bundle identifier is exactly the expected one.
bool belongsToApp(std::string_view rawIPS, std::string_view expectedBundleID);
// Whether the report names this application by bundle identifier or process name.
bool belongsToApp(std::string_view rawIPS);

std::optional<CrashReportSummary> extract(std::string_view rawIPS, std::string_view expectedBundleID);
std::optional<CrashReportSummary> extract(std::string_view rawIPS);

// Replaces the user name in every user folder path ("/Users/<name>", and "/home/<name>" on Linux)
// with "<user>".
std::string scrubUsernamePaths(std::string_view text);

}  // namespace CrashReportExtractor

}  // namespace orv
