#pragma once

#include "support/PropertyList.h"

#include <filesystem>
#include <optional>

namespace orv::platform {

// What the running application knows of its own bundle. Consumers take this as a value so that
// tests can describe temporary bundles.
struct BundleDescription {
  std::filesystem::path bundleURL;       // .../Orvane.app (or the executable's folder outside a bundle)
  std::filesystem::path resourcesURL;    // .../Orvane.app/Contents/Resources
  std::filesystem::path executablePath;  // .../Orvane.app/Contents/MacOS/Orvane
  PlistDictionary infoDictionary;        // Contents/Info.plist; empty when there is none

  // The string value of an Info.plist key, unchanged; nothing when missing or not a string.
  std::optional<std::string> infoString(const std::string& key) const;
};

// Describes the bundle that holds `executablePath`: an executable at <bundle>/Contents/MacOS/<name>
// belongs to <bundle>; any other executable stands alone, with its own folder as bundle and resources.
BundleDescription describeBundle(const std::filesystem::path& executablePath);

// The running process's executable, from /proc/self/exe.
std::optional<std::filesystem::path> currentExecutablePath();

// The running application's bundle, read once.
const BundleDescription& mainBundle();

}  // namespace orv::platform
