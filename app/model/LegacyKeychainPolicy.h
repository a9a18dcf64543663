#pragma once

#include "support/Environment.h"

namespace orv {

// Whether the legacy keychain unlock may be offered: an explicit switch in the environment.
class LegacyKeychainPolicy {
 public:
  // ORV_ENABLE_LEGACY_KEYCHAIN when set, else TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI when set, read as
  // a flag ("1", "true", "yes" or "on", trimmed, any case).
  static bool isEnabled(const EnvironmentMap& environment);
  // The same, from this process's environment as it is now.
  static bool isEnabled();
};

}  // namespace orv
