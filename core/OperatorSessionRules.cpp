/*
 * Implements the operator session rules declared with it: whether the operator counts as locked,
 * how a broker refusal is recognised, where the unlock secret is sought, and which texts go with
 * each unlock method. Unlock methods are matched by exact comparison, and any word other than the
 * two known ones falls to the legacy keychain branch.
 */
#include "core/OperatorSessionRules.h"

#include "platform/UserPresence.h"
#include "support/Text.h"

#include <string>

namespace orv {

namespace {

bool isRefusalNaming(int status, std::string_view message, std::string_view phrase) {
  // The phrases passed in are lowercase, so lowercasing only the message makes the match ignore
  // case; any status other than 401 never matches.
  return status == 401 && lowercased(message).find(phrase) != std::string::npos;
}

}  // namespace

bool operatorUnlocked(bool sessionsRequired, std::string_view sessionId) {
  return !sessionsRequired || !sessionId.empty();
}

// Always the exact negation of operatorUnlocked.
bool operatorLocked(bool sessionsRequired, std::string_view sessionId) { return sessionsRequired && sessionId.empty(); }

bool isInvalidOrExpiredOperatorSession(int status, std::string_view message) {
  return isRefusalNaming(status, message, "invalid or expired local operator session");
}

bool isOperatorPassphraseRequired(int status, std::string_view message) {
  return isRefusalNaming(status, message, "operator passphrase is required");
}

OperatorSecretSource operatorSecretSource(std::string_view unlockMethod) {
  if (unlockMethod == secureEnclaveUnlockMethod) return OperatorSecretSource::sealedCopy;
  if (unlockMethod == localFileUnlockMethod) return OperatorSecretSource::sealedCopyThenLocalFile;
  // Empty text, unknown words and the legacy "mac-keychain" all land here.
  return OperatorSecretSource::legacyKeychain;
}

std::string_view missingOperatorSecretMessage(std::string_view unlockMethod) {
  switch (operatorSecretSource(unlockMethod)) {
    case OperatorSecretSource::sealedCopy: return OperatorSessionText::sealedCopyMissing;
    case OperatorSecretSource::sealedCopyThenLocalFile: return OperatorSessionText::localFileMissing;
    case OperatorSecretSource::legacyKeychain: return OperatorSessionText::legacyItemMissing;
  }
  return OperatorSessionText::legacyItemMissing;
}

std::string_view operatorUnlockPromptMessage(std::string_view unlockMethod, VaultUnlockMethod available) {
  // Only the hardware-sealed method's text depends on `available`; the other methods get fixed
  // wording.
  if (unlockMethod == secureEnclaveUnlockMethod) {
    return available == VaultUnlockMethod::biometricsWithPasswordFallback
               ? "Approve Touch ID or your Mac password to unlock ORV"
               : "Enter your Mac login password to unlock ORV";
  }
  if (unlockMethod == localFileUnlockMethod) return "Unlocking local ORV vault";
  return "Opening Orvane unlock";
}

namespace VaultUnlockAuth {

VaultUnlockMethod availableMethod(const platform::UserPresence& presence) {
  const bool owner = presence.canAuthenticateOwner();
  // Biometrics count only when the owner check itself is possible, so a computer without an owner
  // check is never reported as having biometrics.
  return VaultUnlockMethod::resolve(owner, owner && presence.canUseBiometrics());
}

}  // namespace VaultUnlockAuth

}  // namespace orv
