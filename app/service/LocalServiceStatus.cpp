/*
 * Turns the service script's printed output into a status record, and gives the record a hash.
 * decodeStatusOutput first splits the text into top-level brace-balanced objects with
 * candidateJSONObjects. It then tries them from last to first through decode, so a later record
 * takes precedence and earlier objects are tried only when later ones fail. unavailable fills a
 * record from the runtime identity alone. The hash mixes the same 22 members that the defaulted ==
 * compares.
 */
#include "app/service/LocalServiceStatus.h"

#include <functional>

namespace orv {

LocalServiceStatus LocalServiceStatus::decode(const JSON& value) {
  json::requireObject(value, "the service status");
  LocalServiceStatus record;
  // The required members are status, launchAgent, broker, dashboardUrl, stateDir and logDir; every
  // other member stays empty when absent.
  record.status = json::requireString(value, "status");
  record.launchAgent = json::requireString(value, "launchAgent");
  record.broker = json::requireString(value, "broker");
  record.dashboardUrl = json::requireString(value, "dashboardUrl");
  record.runtimeLane = json::optionalString(value, "runtimeLane");
  record.serviceLabel = json::optionalString(value, "serviceLabel");
  record.appBundleId = json::optionalString(value, "appBundleId");
  // optionalInt fills an int64_t, so the port is kept at full width here.
  record.brokerPort = json::optionalInt(value, "brokerPort");
  record.stateDir = json::requireString(value, "stateDir");
  record.profileStoreDir = json::optionalString(value, "profileStoreDir");
  record.logDir = json::requireString(value, "logDir");
  record.applicationSupportRoot = json::optionalString(value, "applicationSupportRoot");
  record.serviceRoot = json::optionalString(value, "serviceRoot");
  record.buildId = json::optionalString(value, "buildId");
  record.buildChannel = json::optionalString(value, "buildChannel");
  record.brokerServiceRoot = json::optionalString(value, "brokerServiceRoot");
  record.brokerBuildId = json::optionalString(value, "brokerBuildId");
  record.brokerBuildChannel = json::optionalString(value, "brokerBuildChannel");
  record.brokerMatchesInstall = json::optionalBool(value, "brokerMatchesInstall");
  record.brokerTrustedAppPaths = json::optionalStringArray(value, "brokerTrustedAppPaths");
  record.brokerTrustedAppPathsMatch = json::optionalBool(value, "brokerTrustedAppPathsMatch");
  record.lastErrorSummary = json::optionalString(value, "lastErrorSummary");
  return record;
}

LocalServiceStatus LocalServiceStatus::unavailable(std::string status, const ORVRuntimeIdentity& runtimeIdentity) {
  LocalServiceStatus record;
  record.status = std::move(status);
  // Fixed words for a service nobody reached: the launch agent is "unknown", the broker is
  // "not_listening", and the dashboard URL is the identity's broker URL.
  record.launchAgent = "unknown";
  record.broker = "not_listening";
  record.dashboardUrl = runtimeIdentity.brokerURL;
  record.runtimeLane = std::string(runtimeIdentity.lane.rawValue());
  record.serviceLabel = runtimeIdentity.serviceLabel;
  record.appBundleId = runtimeIdentity.bundleIdentifier;
  record.brokerPort = runtimeIdentity.brokerPort;
  record.stateDir = runtimeIdentity.stateDirectoryURL.string();
  record.profileStoreDir = runtimeIdentity.profileStoreURL.string();
  record.logDir = runtimeIdentity.logDirectoryURL.string();
  // serviceRoot, the build fields, the broker-reported fields, the trusted paths and
  // lastErrorSummary are left empty; this record holds only what the identity itself knows.
  record.applicationSupportRoot = runtimeIdentity.applicationSupportRootURL.string();
  return record;
}

std::vector<std::string_view> candidateJSONObjects(std::string_view text) {
  // Every delimiter is ASCII and UTF-8 never uses ASCII bytes inside a multi-byte character, so a
  // pass over bytes finds the same objects as a pass over characters.
  std::vector<std::string_view> objects;
  // depth counts the open braces seen outside strings; start marks the '{' that took depth from 0
  // to 1.
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  size_t start = 0;
  for (size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    // Inside a string, a backslash makes the next byte literal, so \" does not end the string, and
    // braces in it are ignored.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      // A quote at depth 0 belongs to the surrounding text and opens nothing, so it cannot swallow
      // the object that follows.
      if (depth >= 1) inString = true;
    } else if (c == '{') {
      if (depth == 0) start = index;
      ++depth;
    } else if (c == '}' && depth > 0) {
      // Nested objects are not emitted on their own; only the outer span from start through this
      // brace is.
      if (--depth == 0) objects.push_back(text.substr(start, index - start + 1));
    }
  }
  return objects;
}

std::optional<LocalServiceStatus> decodeStatusOutput(std::string_view text) {
  const std::vector<std::string_view> candidates = candidateJSONObjects(text);
  // Walks from the last candidate back, and the first one that decodes is returned.
  for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
    try {
      // Only JSONDecodingError is caught; any other exception from decoding leaves this function.
      return decodeJSON<LocalServiceStatus>(*candidate);
    } catch (const JSONDecodingError&) {
      // An earlier object may still be the record.
    }
  }
  return std::nullopt;
}

}  // namespace orv

namespace {

// Mixes each value's std::hash into the seed together with shifts of the seed itself, so the order
// in which fields are combined changes the result.
template <typename T>
void combine(size_t& seed, const T& value) {
  seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
void combine(size_t& seed, const std::vector<T>& values) {
  // The size goes in first, so an empty vector still changes the seed and vectors of different
  // lengths start from different states.
  combine(seed, values.size());
  for (const T& value : values) combine(seed, value);
}

template <typename T>
void combine(size_t& seed, const std::optional<T>& value) {
  // The presence flag goes in first, so an absent value and a present empty string follow
  // different mixing paths.
  combine(seed, value.has_value());
  if (value) combine(seed, *value);
}

}  // namespace

// Combines every member in declaration order, so records that compare equal give equal hashes.
size_t std::hash<orv::LocalServiceStatus>::operator()(const orv::LocalServiceStatus& s) const noexcept {
  size_t seed = 0;
  combine(seed, s.status);
  combine(seed, s.launchAgent);
  combine(seed, s.broker);
  combine(seed, s.dashboardUrl);
  combine(seed, s.runtimeLane);
  combine(seed, s.serviceLabel);
  combine(seed, s.appBundleId);
  combine(seed, s.brokerPort);
  combine(seed, s.stateDir);
  combine(seed, s.profileStoreDir);
  combine(seed, s.logDir);
  combine(seed, s.applicationSupportRoot);
  combine(seed, s.serviceRoot);
  combine(seed, s.buildId);
  combine(seed, s.buildChannel);
  combine(seed, s.brokerServiceRoot);
  combine(seed, s.brokerBuildId);
  combine(seed, s.brokerBuildChannel);
  combine(seed, s.brokerMatchesInstall);
  combine(seed, s.brokerTrustedAppPaths);
  combine(seed, s.brokerTrustedAppPathsMatch);
  combine(seed, s.lastErrorSummary);
  return seed;
}
