#include "app/model/LegacyKeychainPolicy.h"

#include "support/Text.h"

namespace orv {

bool LegacyKeychainPolicy::isEnabled(const EnvironmentMap& environment) {
  // A set variable decides even when its value is empty: the second one is not consulted then.
  std::optional<std::string> value = environmentValue(environment, "ORV_ENABLE_LEGACY_KEYCHAIN");
  if (!value) value = environmentValue(environment, "TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI");
  return isTruthyFlag(value.value_or(""));
}

bool LegacyKeychainPolicy::isEnabled() { return isEnabled(processEnvironment()); }

}  // namespace orv
