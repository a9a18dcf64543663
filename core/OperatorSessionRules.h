#pragma once

#include "core/VaultUnlockMethod.h"

#include <string_view>

namespace orv::platform {
class UserPresence;
}

namespace orv {

// The pure rules of the operator session: the headers that carry it, how the broker's refusals are
// recognised, where the unlock secret lies for each unlock method and the texts the session code
// reports. The model's session members build on these; nothing here touches a file or the network.

// Carries the session id on every session-bound broker call.
inline constexpr std::string_view operatorSessionHeader = "x-orv-operator-session";
// Carries the unlock secret on the one mint request, and on nothing else.
inline constexpr std::string_view operatorBootstrapHeader = "x-orv-operator-bootstrap";
// The mint request's body: {"label": "mac-app"}.
inline constexpr std::string_view operatorSessionLabel = "mac-app";

// The unlock methods the broker reports. Compared exactly, letter case included.
inline constexpr std::string_view localFileUnlockMethod = "local-file";
inline constexpr std::string_view secureEnclaveUnlockMethod = "secure-enclave";
// The legacy keychain unlock, offered only in explicit legacy mode.
inline constexpr std::string_view legacyKeychainUnlockMethod = "mac-keychain";

namespace OperatorSessionText {
inline constexpr std::string_view identityNotVerified = "Local broker identity could not be verified";
inline constexpr std::string_view localFileMissing =
    "Could not read the local operator unlock file. Try Repair & Restart, or open the logs from Advanced.";
inline constexpr std::string_view sealedCopyMissing =
    "Could not read the sealed operator unlock file. Try Repair & Restart, or turn hardware-sealed unlock off and "
    "on again in Settings > Security.";
inline constexpr std::string_view legacyItemMissing =
    "Could not read the legacy operator unlock item. Use legacy unlock repair only in explicit legacy mode.";
inline constexpr std::string_view legacyDisabled =
    "Legacy macOS unlock is disabled. Use Repair & Restart to migrate ORV back to the local vault.";
inline constexpr std::string_view cannotPrompt =
    "macOS can't show an unlock prompt on this Mac right now (no Touch ID and no usable login password). Set a "
    "login password in System Settings > Users & Groups, then try again.";
inline constexpr std::string_view promptReason = "Unlock Orvane to let your agents connect";
// The prompt that proves a newly sealed copy opens before the plain file is given up.
inline constexpr std::string_view verifyPromptReason =
    "Confirm your identity so Orvane can verify the sealed unlock secret";
inline constexpr std::string_view promptFallbackTitle = "Use Password\u2026";
inline constexpr std::string_view sessionUnlocked = "Operator session unlocked";
inline constexpr std::string_view sessionLocked = "Operator session locked";
inline constexpr std::string_view refreshingSession = "Refreshing local operator session";
// The broker wants the vault password before the unlock secret opens a session.
inline constexpr std::string_view passphraseNeeded = "This Mac's vault needs your ORV password to finish unlocking.";
}  // namespace OperatorSessionText

// The status that the session code's own refusals carry, like the broker's "unauthorized".
inline constexpr int operatorSessionRefusedStatus = 401;

// True when the session code may use the broker: it does not require sessions, or one is held.
bool operatorUnlocked(bool sessionsRequired, std::string_view sessionId);
bool operatorLocked(bool sessionsRequired, std::string_view sessionId);

// A broker refusal (HTTP status and the broker's message) that means the held session is gone, or
// that the vault password is needed before the unlock secret mints a session. Status 401 only; the
// message is matched without regard to case.
bool isInvalidOrExpiredOperatorSession(int status, std::string_view message);
bool isOperatorPassphraseRequired(int status, std::string_view message);

// Where the unlock secret is sought for an unlock method.
enum class OperatorSecretSource {
  // "secure-enclave": only the sealed copy, after a prompt.
  sealedCopy,
  // "local-file": the sealed copy when present, any failure of it ignored, then the plain file.
  sealedCopyThenLocalFile,
  // Any other word (the broker's legacy "mac-keychain"): the keychain item, in legacy mode only.
  legacyKeychain,
};
OperatorSecretSource operatorSecretSource(std::string_view unlockMethod);

// The refusal text when no secret was found (absent or empty) for the method.
std::string_view missingOperatorSecretMessage(std::string_view unlockMethod);

// The progress text of a user-facing unlock; `available` is the presence check of this computer.
std::string_view operatorUnlockPromptMessage(std::string_view unlockMethod, VaultUnlockMethod available);

namespace VaultUnlockAuth {
// How this computer can confirm the owner: no owner check gives `unavailable`; an owner check with
// enrolled biometrics gives `biometricsWithPasswordFallback`; otherwise `passwordOnly`.
VaultUnlockMethod availableMethod(const platform::UserPresence& presence);
}  // namespace VaultUnlockAuth

}  // namespace orv
