#pragma once

#include "platform/KeyBackend.h"
#include "platform/UserPresence.h"
#include "support/SecretBytes.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Readers of the operator unlock secret that the broker service writes into its state directory:
// the plain owner-only file and its copy sealed to this device's hardware key. The secret is UTF-8
// text without surrounding white space; an empty secret counts as none. Every buffer that held it
// is wiped. All functions are synchronous and may block (files, the presence prompt): callers run
// them off the main thread.
namespace orv::OperatorBootstrap {

inline constexpr std::string_view localFileName = "operator-bootstrap.local";
inline constexpr std::string_view sealedFileName = "operator-bootstrap.sealed";
// A biometric unlock of the computer this recent satisfies the sealed copy's prompt.
inline constexpr std::chrono::seconds biometricReuseDuration{10};

// The state directory as the service status reports it ("stateDir"), with a leading "~" (alone or
// followed by "/") replaced by `homeDirectory`. Any other text is taken as it is.
std::filesystem::path stateDirectory(std::string_view reportedStateDir, const std::filesystem::path& homeDirectory);

// The secret as text (a view of its bytes).
std::string_view text(const SecretBytes& secret);
// `text` trimmed of Unicode white space at both ends; none when nothing is left.
std::optional<SecretBytes> secretFromText(std::string_view text);

// The plain file {stateDirectory}/operator-bootstrap.local. It is a secret of this user: it is read
// only when it is a regular file owned by the current user, opened without following a link; a
// missing file, one this process cannot open, a link or any other file gives none. A read failure,
// a file over 64 KiB, or content that is not UTF-8, throws std::system_error.
std::optional<SecretBytes> readLocal(const std::filesystem::path& stateDirectory);

// The sealed copy, in two steps so that a caller can share one prompt among concurrent readers:
//
// 1. The envelope bytes of {stateDirectory}/operator-bootstrap.sealed, or none when no file exists
//    there (no prompt, no error). Throws SealedVaultError::userAuthenticationFailed when the owner
//    cannot be confirmed on this computer at all, and std::system_error when the file cannot be read
//    (or is no regular file, or is over 64 KiB).
std::optional<std::vector<uint8_t>> readSealedEnvelope(const std::filesystem::path& stateDirectory,
                                                       const platform::UserPresence& presence);
// 2. Asks the owner (Touch ID or the account password, with the 10-second biometric reuse), then
//    opens the envelope with the operator configuration, handing the confirmed context to the key
//    backend so the user is asked only once. The plaintext is decoded as UTF-8 with malformed
//    sequences replaced. The prompt's UserPresenceError and the vault's errors pass through.
std::optional<SecretBytes> openSealedEnvelope(const std::filesystem::path& stateDirectory,
                                              std::span<const uint8_t> envelope, const platform::UserPresence& presence,
                                              const platform::KeyBackend& backend);

// Both steps at once, for a caller that needs no sharing.
std::optional<SecretBytes> readSealed(const std::filesystem::path& stateDirectory,
                                      const platform::UserPresence& presence, const platform::KeyBackend& backend);

// Turning hardware-sealed unlock on, step by step, so the caller can prove the sealed copy before it
// gives up the plain one:
//
// Seals the secret with the operator configuration (creating its hardware key and handle on first use)
// and writes the envelope to {stateDirectory}/operator-bootstrap.sealed in one step, owner-only (0600)
// from the moment it exists. The vault's and the file system's errors pass through.
void writeSealed(const std::filesystem::path& stateDirectory, const SecretBytes& secret,
                 const platform::KeyBackend& backend);
// Asks the owner to confirm that the sealed copy may be checked, then reads it back from disk and opens
// it with the confirmed context, so the user is asked once. The plaintext is decoded as UTF-8 with
// malformed sequences replaced and trimmed; none when nothing is left. A missing file, the prompt's
// UserPresenceError and the vault's errors are thrown.
std::optional<SecretBytes> openSealedForVerification(const std::filesystem::path& stateDirectory,
                                                     const platform::UserPresence& presence,
                                                     const platform::KeyBackend& backend);
// Removes the plain file; a failure (a missing file included) is thrown.
void removeLocal(const std::filesystem::path& stateDirectory);
// Removes the sealed copy when there is one; a failure is ignored.
void discardSealed(const std::filesystem::path& stateDirectory) noexcept;

// Turning hardware-sealed unlock off:
//
// Removes the sealed copy; no file there counts as removed, any other failure is thrown.
void removeSealed(const std::filesystem::path& stateDirectory);
// Removes the handle of the operator configuration's hardware key from the vault's seal folder; a
// failure (a missing handle included) is ignored.
void discardKeyHandle(const std::filesystem::path& stateDirectory) noexcept;

}  // namespace orv::OperatorBootstrap
