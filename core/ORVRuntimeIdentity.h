#pragma once

#include "support/PropertyList.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Which copy of the application this is. A development build never shares a port, folder or
// keychain item with the production application.
class ORVRuntimeLane {
 public:
  enum Value { development, production };

  constexpr ORVRuntimeLane(Value value) : value_(value) {}
  static std::optional<ORVRuntimeLane> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;

  constexpr operator Value() const { return value_; }

 private:
  Value value_;
};

// Every per-lane name, port and folder, decided once from the bundle's Info.plist.
struct ORVRuntimeIdentity {
  ORVRuntimeLane lane = ORVRuntimeLane::development;
  std::string appName;
  std::string bundleIdentifier;
  std::string serviceLabel;
  int64_t brokerPort = 0;
  std::string keychainVaultService;
  std::string operatorKeychainService;
  std::filesystem::path stateRootURL;
  std::filesystem::path stateDirectoryURL;
  std::filesystem::path profileStoreURL;
  std::filesystem::path logDirectoryURL;
  std::filesystem::path applicationSupportRootURL;
  std::filesystem::path serviceRootURL;
  std::string brokerURL;

  friend bool operator==(const ORVRuntimeIdentity&, const ORVRuntimeIdentity&) = default;

  // The production lane applies only when the Info.plist carries exactly the production values;
  // anything else selects the development lane. Reads no environment and touches no file.
  // Without an application-support folder, the user's one is asked for (see UserFolders).
  static ORVRuntimeIdentity resolve(const PlistDictionary& infoDictionary, const std::filesystem::path& homeDirectory,
                                    const std::optional<std::filesystem::path>& applicationSupportDirectory);

  // The keychain service of the operator unlock item: the broker's word counts only in production.
  std::string resolvedOperatorKeychainService(const std::optional<std::string>& brokerReported) const;
};

}  // namespace orv
