#pragma once

#include "core/ORVRuntimeIdentity.h"

#include <filesystem>

namespace orv::test {

// A runtime identity of either lane whose folders live under `home` (application support under
// `home`/support), so tests never touch the machine's own folders.
inline ORVRuntimeIdentity identityFor(ORVRuntimeLane lane, const std::filesystem::path& home) {
  PlistDictionary info;
  if (lane == ORVRuntimeLane::production) {
    info = PlistDictionary{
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
  return ORVRuntimeIdentity::resolve(info, home, home / "support");
}

}  // namespace orv::test
