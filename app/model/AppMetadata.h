#pragma once

#include "core/ORVRuntimeIdentity.h"
#include "support/PropertyList.h"

#include <optional>
#include <string>

namespace orv {

// What the application's Info.plist says about the build: version, channel, build id and source
// commit, as the About window, the settings panes and the service debug text show them.
class AppMetadata {
 public:
  // `lane` chooses the default channel name when the plist names none.
  AppMetadata(PlistDictionary infoDictionary, ORVRuntimeLane lane);

  // The running application's: its bundle's Info.plist and the lane of its runtime identity.
  static const AppMetadata& current();
  // The process's runtime identity, resolved once from the bundle's Info.plist and the user's home
  // folder; every later call returns the same value.
  static const ORVRuntimeIdentity& runtimeIdentity();

  // The Info.plist value of `key` when it is a string (unchanged, not trimmed).
  std::optional<std::string> bundleString(const std::string& key) const;

  std::string channel() const;
  // "v1.2 (Internal Alpha, build 7)".
  std::string versionDisplay() const;
  // ORVBuildId, else "<short version>+<build version>".
  std::string buildId() const;
  // The first 12 characters of ORVSourceSha, or "unknown".
  std::string sourceShaDisplay() const;

 private:
  std::string shortVersion() const;
  std::string buildVersion() const;

  PlistDictionary infoDictionary_;
  ORVRuntimeLane lane_;
};

}  // namespace orv
