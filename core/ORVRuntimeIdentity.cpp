/*
 * Works out which lane the running bundle belongs to and derives all of that lane's names, ports
 * and folders. resolve compares the Info.plist with the production contract through
 * metadataMatches and falls back to the development contract on any difference. It then builds
 * every path from the home folder and an application-support base. Both contracts are fixed
 * tables; the plist is read only for the comparison.
 */
#include "core/ORVRuntimeIdentity.h"

#include "platform/UserFolders.h"
#include "support/Numbers.h"
#include "support/Text.h"

#include <cmath>

namespace orv {

// Only these exact lowercase words are accepted; any other text, including "Production", gives
// nothing.
std::optional<ORVRuntimeLane> ORVRuntimeLane::fromRawValue(std::string_view raw) {
  if (raw == "development") return ORVRuntimeLane(development);
  if (raw == "production") return ORVRuntimeLane(production);
  return std::nullopt;
}

// Any value other than production prints as "development".
std::string_view ORVRuntimeLane::rawValue() const { return value_ == production ? "production" : "development"; }

namespace {

// The fixed values of one lane; the keychain services are never compared with the plist and come
// only from here.
struct RuntimeContract {
  ORVRuntimeLane lane;
  const char* appName;
  const char* bundleIdentifier;
  const char* serviceLabel;
  int64_t brokerPort;
  const char* stateRootName;
  const char* logDirectoryName;
  const char* applicationSupportName;
  const char* keychainVaultService;
  const char* operatorKeychainService;
};

constexpr RuntimeContract productionContract{ORVRuntimeLane::production,
                                             "Orvane",
                                             "com.orvane.mac",
                                             "com.orvane.local",
                                             47381,
                                             ".orvane",
                                             "Orvane",
                                             "Orvane",
                                             "local.tarnlink.vault",
                                             "Orvane Operator Unlock"};

constexpr RuntimeContract developmentContract{ORVRuntimeLane::development,
                                              "Orvane Dev",
                                              "com.orvane.mac.dev",
                                              "com.orvane.local.dev",
                                              47382,
                                              ".orvane-dev",
                                              "OrvaneDev",
                                              "Orvane Dev",
                                              "local.tarnlink.vault.dev",
                                              "Orvane Dev Operator Unlock"};

std::optional<std::string> stringValue(const PlistDictionary& info, const std::string& key) {
  const auto found = info.find(key);
  // A missing key or a non-string value counts as absent; a string is trimmed, so " Orvane "
  // matches "Orvane".
  if (found == info.end() || !found->second.string()) return std::nullopt;
  return trimmed(*found->second.string());
}

std::optional<int64_t> intValue(const PlistDictionary& info, const std::string& key) {
  const auto found = info.find(key);
  if (found == info.end()) return std::nullopt;
  const PlistValue& value = found->second;
  // Integers are taken as they are, reals are truncated, and strings are parsed as trimmed decimal
  // text, so " 12 " gives 12.
  if (const int64_t* integer = value.integer()) return *integer;
  if (const double* real = value.real()) {
    // Truncates toward zero; a value beyond the integer range has no integer value.
    if (!std::isfinite(*real) || *real >= 9223372036854775808.0 || *real < -9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<int64_t>(*real);
  }
  if (const std::string* text = value.string()) return parseDecimalInt64(trimmed(*text));
  return std::nullopt;
}

bool metadataMatches(const PlistDictionary& info, const RuntimeContract& contract) {
  // The lane key is compared with "production" for either contract, so only the production table
  // can match. Every string must be equal after trimming, and an absent key fails the match.
  const std::pair<const char*, const char*> strings[] = {
      {"ORVRuntimeLane", "production"},           {"CFBundleIdentifier", contract.bundleIdentifier},
      {"CFBundleName", contract.appName},         {"CFBundleDisplayName", contract.appName},
      {"ORVServiceLabel", contract.serviceLabel},
  };
  for (const auto& [key, expected] : strings) {
    if (stringValue(info, key) != expected) return false;
  }
  // The optional is compared with an int64, so an absent or unparsable port is unequal and fails
  // the match.
  if (intValue(info, "ORVBrokerPort") != contract.brokerPort) return false;
  const std::pair<const char*, const char*> folders[] = {
      {"ORVStateRootName", contract.stateRootName},
      {"ORVLogDirectoryName", contract.logDirectoryName},
      {"ORVApplicationSupportName", contract.applicationSupportName},
  };
  for (const auto& [key, expected] : folders) {
    if (stringValue(info, key) != expected) return false;
  }
  return true;
}

}  // namespace

ORVRuntimeIdentity ORVRuntimeIdentity::resolve(
    const PlistDictionary& infoDictionary, const std::filesystem::path& homeDirectory,
    const std::optional<std::filesystem::path>& applicationSupportDirectory) {
  // Any mismatched or missing key selects development, so a partly configured bundle never takes
  // the production port or folders.
  const RuntimeContract& contract =
      metadataMatches(infoDictionary, productionContract) ? productionContract : developmentContract;

  std::filesystem::path base;
  // The base comes from the argument, then the platform's user folder, then
  // home/Library/Application Support as the last resort.
  if (applicationSupportDirectory) {
    base = *applicationSupportDirectory;
  } else if (auto userBase = platform::applicationSupportDirectory()) {
    base = *userBase;
  } else {
    base = homeDirectory / "Library" / "Application Support";
  }

  ORVRuntimeIdentity identity;
  identity.lane = contract.lane;
  identity.appName = contract.appName;
  identity.bundleIdentifier = contract.bundleIdentifier;
  identity.serviceLabel = contract.serviceLabel;
  identity.brokerPort = contract.brokerPort;
  identity.keychainVaultService = contract.keychainVaultService;
  identity.operatorKeychainService = contract.operatorKeychainService;
  // State lives under the home folder; for production the profile store is
  // home/.orvane/state/agent-keys. Service files go under the application-support base and logs
  // under home/Library/Logs.
  identity.stateRootURL = homeDirectory / contract.stateRootName;
  identity.stateDirectoryURL = identity.stateRootURL / "state";
  identity.applicationSupportRootURL = base / contract.applicationSupportName;
  identity.profileStoreURL = identity.stateDirectoryURL / "agent-keys";
  identity.logDirectoryURL = homeDirectory / "Library" / "Logs" / contract.logDirectoryName;
  identity.serviceRootURL = identity.applicationSupportRootURL / "Service";
  // The broker is always addressed on the loopback interface at the lane's port.
  identity.brokerURL = "http://127.0.0.1:" + std::to_string(contract.brokerPort);
  return identity;
}

std::string ORVRuntimeIdentity::resolvedOperatorKeychainService(
    const std::optional<std::string>& brokerReported) const {
  // The broker's name is accepted only in production and only when it is non-empty after trimming;
  // development always keeps its own service name.
  if (lane == ORVRuntimeLane::production && brokerReported) {
    std::string reported = trimmed(*brokerReported);
    if (!reported.empty()) return reported;
  }
  return operatorKeychainService;
}

}  // namespace orv
