/*
 * Keeps the operator's unlock secret in the state directory, either as a local text file or as an
 * envelope sealed by SealedVault under the operatorBootstrap configuration. Reading the sealed
 * copy takes two steps: readSealedEnvelope reads the file and checks that the owner can be
 * authenticated, then openSealedEnvelope prompts the owner and opens the envelope with the
 * resulting context. Every path that yields a secret trims white space, and text that trims to
 * empty yields nothing. The discard functions ignore every failure, while removeSealed ignores
 * only a missing file.
 */
#include "vault/OperatorBootstrap.h"

#include "core/OperatorSessionRules.h"
#include "support/Text.h"
#include "vault/OwnerOnlyFiles.h"
#include "vault/SealedVault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace orv::OperatorBootstrap {

namespace {

// Far above any unlock secret or its sealed envelope; a larger file is refused, never read whole.
constexpr size_t maximumFileBytes = 64 * 1024;

// Only the reason differs between the unlock and verification prompts; both share the fallback
// title and biometricReuseDuration.
platform::OwnerAuthenticationPrompt prompt(std::string_view reason) {
  return {std::string(reason), std::string(OperatorSessionText::promptFallbackTitle), biometricReuseDuration};
}

// The plaintext is UTF-8 repaired and then trimmed, so an envelope sealing only white space gives
// nothing.
std::optional<SecretBytes> openWithContext(const std::filesystem::path& stateDirectory,
                                           std::span<const uint8_t> envelope,
                                           const platform::AuthenticationContext& context,
                                           const platform::KeyBackend& backend) {
  const SecretBytes plaintext =
      SealedVault(stateDirectory, SealedVault::Configuration::operatorBootstrap(), backend).open(envelope, &context);
  std::string decoded = utf8Repaired(plaintext.bytes());
  std::optional<SecretBytes> secret = secretFromText(decoded);
  // The decoded string holds the secret in an ordinary buffer, so it is wiped once secretFromText
  // has built the result.
  OPENSSL_cleanse(decoded.data(), decoded.size());
  return secret;
}

}  // namespace

// Only "~" and a leading "~/" are expanded. "~/s" becomes {home}/s, while "~user/s" is kept as the
// relative path it reads as.
std::filesystem::path stateDirectory(std::string_view reportedStateDir, const std::filesystem::path& homeDirectory) {
  if (reportedStateDir == "~") return homeDirectory;
  if (reportedStateDir.starts_with("~/")) return homeDirectory / reportedStateDir.substr(2);
  return std::filesystem::path(reportedStateDir);
}

std::string_view text(const SecretBytes& secret) {
  return {reinterpret_cast<const char*>(secret.data()), secret.size()};
}

// For example, " ab\n" gives the two bytes "ab", and "  \n" gives nothing.
std::optional<SecretBytes> secretFromText(std::string_view text) {
  const std::string_view secret = trimmedView(text);
  if (secret.empty()) return std::nullopt;
  return SecretBytes(std::span(reinterpret_cast<const uint8_t*>(secret.data()), secret.size()));
}

// A missing file, a link, a FIFO, a non-regular file or a file with another owner is treated as no
// local secret rather than an error. Text that is not UTF-8 throws, and readAtMost refuses files
// over maximumFileBytes.
std::optional<SecretBytes> readLocal(const std::filesystem::path& stateDirectory) {
  const std::filesystem::path path = stateDirectory / localFileName;
  // O_NONBLOCK so that a FIFO put in the file's place cannot stall the open.
  files::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;

  const SecretBytes content = files::readAtMost(file.get(), maximumFileBytes, path);
  if (!isValidUTF8(text(content))) {
    throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                            "Could not read " + path.string() + " as UTF-8 text");
  }
  return secretFromText(text(content));
}

std::optional<std::vector<uint8_t>> readSealedEnvelope(const std::filesystem::path& stateDirectory,
                                                       const platform::UserPresence& presence) {
  const std::filesystem::path path = stateDirectory / sealedFileName;
  // With no sealed file, the result is nothing. With one, the authentication check comes first, so
  // an owner who cannot be prompted gets an error before the file is read.
  if (!files::exists(path)) return std::nullopt;
  if (!VaultUnlockAuth::availableMethod(presence).canAuthenticate()) {
    throw SealedVaultError::userAuthenticationFailed(std::string(OperatorSessionText::cannotPrompt));
  }
  return files::readBytes(path, maximumFileBytes);
}

std::optional<SecretBytes> openSealedEnvelope(const std::filesystem::path& stateDirectory,
                                              std::span<const uint8_t> envelope, const platform::UserPresence& presence,
                                              const platform::KeyBackend& backend) {
  // The context from the owner check is what lets the vault open the envelope.
  const auto context = presence.evaluateOwner(prompt(OperatorSessionText::promptReason));
  return openWithContext(stateDirectory, envelope, *context, backend);
}

std::optional<SecretBytes> readSealed(const std::filesystem::path& stateDirectory,
                                      const platform::UserPresence& presence, const platform::KeyBackend& backend) {
  const auto envelope = readSealedEnvelope(stateDirectory, presence);
  if (!envelope) return std::nullopt;
  // The file is read and the authentication method checked before the prompt appears.
  return openSealedEnvelope(stateDirectory, *envelope, presence, backend);
}

void writeSealed(const std::filesystem::path& stateDirectory, const SecretBytes& secret,
                 const platform::KeyBackend& backend) {
  const std::vector<uint8_t> envelope =
      SealedVault(stateDirectory, SealedVault::Configuration::operatorBootstrap(), backend).seal(secret.bytes());
  // The new envelope replaces any earlier sealed file whole.
  files::writeOwnerOnlyAtomically(stateDirectory / sealedFileName, envelope);
}

std::optional<SecretBytes> openSealedForVerification(const std::filesystem::path& stateDirectory,
                                                     const platform::UserPresence& presence,
                                                     const platform::KeyBackend& backend) {
  // Here the owner is prompted before the file is read, with the verification reason.
  const auto context = presence.evaluateOwner(prompt(OperatorSessionText::verifyPromptReason));
  const std::vector<uint8_t> envelope = files::readBytes(stateDirectory / sealedFileName, maximumFileBytes);
  return openWithContext(stateDirectory, envelope, *context, backend);
}

void removeLocal(const std::filesystem::path& stateDirectory) { files::remove(stateDirectory / localFileName); }

// Failures are deliberately ignored.
void discardSealed(const std::filesystem::path& stateDirectory) noexcept {
  // Nothing to report: the caller is already reporting the failure that led here.
  if (::unlink((stateDirectory / sealedFileName).c_str()) != 0) return;
}

void removeSealed(const std::filesystem::path& stateDirectory) {
  const std::filesystem::path path = stateDirectory / sealedFileName;
  // A missing file already counts as removed; any other unlink failure is reported with its errno.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) files::throwErrno(errno, "Could not remove", path);
}

void discardKeyHandle(const std::filesystem::path& stateDirectory) noexcept {
  // A handle left behind only names a key that no sealed copy needs any more.
  const std::filesystem::path path =
      SealedVault::handlePath(stateDirectory, SealedVault::Configuration::operatorBootstrap());
  // As in discardSealed, failures are ignored.
  if (::unlink(path.c_str()) != 0) return;
}

}  // namespace orv::OperatorBootstrap
