#pragma once

#include <exception>
#include <string>

namespace orv {

// The display text of a failure: known broker, keychain and connection failures, recognised by
// phrases of their message in any case, become fixed guidance; anything else shows its own
// description. `legacyKeychainEnabled` is LegacyKeychainPolicy::isEnabled() at the time of the call.
std::string friendlyErrorMessage(const std::exception& error, bool legacyKeychainEnabled);

}  // namespace orv
