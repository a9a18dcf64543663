#pragma once

#include "core/ORVRuntimeIdentity.h"
#include "support/JSONFwd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The status record the service script prints after every command. The application only reads it.
struct LocalServiceStatus {
  std::string status;
  std::string launchAgent;
  std::string broker;
  std::string dashboardUrl;
  std::optional<std::string> runtimeLane;
  std::optional<std::string> serviceLabel;
  std::optional<std::string> appBundleId;
  std::optional<int64_t> brokerPort;
  std::string stateDir;
  std::optional<std::string> profileStoreDir;
  std::string logDir;
  std::optional<std::string> applicationSupportRoot;
  std::optional<std::string> serviceRoot;
  std::optional<std::string> buildId;
  std::optional<std::string> buildChannel;
  std::optional<std::string> brokerServiceRoot;
  std::optional<std::string> brokerBuildId;
  std::optional<std::string> brokerBuildChannel;
  std::optional<bool> brokerMatchesInstall;
  std::optional<std::vector<std::string>> brokerTrustedAppPaths;
  std::optional<bool> brokerTrustedAppPathsMatch;
  std::optional<std::string> lastErrorSummary;

  friend bool operator==(const LocalServiceStatus&, const LocalServiceStatus&) = default;

  // Strict: a missing, null or mistyped required member, or a mistyped optional one, rejects the record.
  static LocalServiceStatus decode(const JSON& value);

  // The placeholder the model holds before the first check ("not_checked") and after a failed one
  // ("unavailable"): nothing listens, and only the identity's own values are filled in.
  static LocalServiceStatus unavailable(std::string status, const ORVRuntimeIdentity& runtimeIdentity);
};

// The top-level brace-balanced objects in the script's output, in order. Text around them (log
// lines, progress) is skipped; a quote counts only inside an object, so a stray quote in a log line
// cannot hide the record; an object still open at the end yields nothing.
std::vector<std::string_view> candidateJSONObjects(std::string_view text);

// The last candidate that decodes as a status record; nothing when none does.
std::optional<LocalServiceStatus> decodeStatusOutput(std::string_view text);

}  // namespace orv

template <>
struct std::hash<orv::LocalServiceStatus> {
  size_t operator()(const orv::LocalServiceStatus& status) const noexcept;
};
