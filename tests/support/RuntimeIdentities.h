#pragma once

#include "core/ORVRuntimeIdentity.h"
#include "support/PropertyList.h"

#include <filesystem>

namespace orv::test {

// The production lane's Info.plist values, as the shipped bundle carries them.
inline PlistDictionary productionInfo() {
  return PlistDictionary{
      {"ORVRuntimeLane", "production"},
      {"CFBundleIdentifier", "com.orvane.mac"},
      {"CFBundleName", "Orvane"},
      {"CFBundleDisplayName", "Orvane"},
      {"ORVServiceLabel", "com.orvane.local"},
      {"ORVBrokerPort", int64_t{47381}},
      {"ORVStateRootName", ".orvane"},
      {"ORVLogDirectoryName", "Orvane"},
      {"ORVApplicationSupportName", "Orvane"},
  };
}

// A runtime identity of either lane whose folders live under `home` (application support under
// `home`/support), so tests never touch the machine's own folders.
inline ORVRuntimeIdentity identityFor(ORVRuntimeLane lane, const std::filesystem::path& home) {
  return ORVRuntimeIdentity::resolve(lane == ORVRuntimeLane::production ? productionInfo() : PlistDictionary{}, home,
                                     home / "support");
}

}  // namespace orv::test
