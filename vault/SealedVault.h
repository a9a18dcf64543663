#pragma once

#include "platform/KeyBackend.h"
#include "support/SecretBytes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class SealedVaultError : public std::runtime_error {
 public:
  enum class Kind {
    accessControlCreationFailed,
    userAuthenticationFailed,
    secureEnclaveUnavailable,
    secureEnclaveKeyHandleMissing,
    malformedEnvelope,
    // The seal folder or a key handle could have been planted or swapped by someone else.
    rejectedKeyStorage,
  };

  static SealedVaultError accessControlCreationFailed(const std::string& detail);
  static SealedVaultError userAuthenticationFailed(const std::string& detail);
  static SealedVaultError secureEnclaveUnavailable();
  static SealedVaultError secureEnclaveKeyHandleMissing();
  static SealedVaultError malformedEnvelope();
  static SealedVaultError rejectedKeyStorage(const std::string& reason);

  Kind kind() const { return kind_; }

 private:
  SealedVaultError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}

  Kind kind_;
};

// Seals short secrets so that only this device's hardware key store can open them again: each seal
// agrees a fresh software P-256 key with one long-lived hardware key (ECDH), stretches the shared
// secret with HKDF-SHA256 into an AES-256-GCM key and packs the result into a small envelope:
//   "ORV1", 0x01, key length (2 bytes, big-endian, 64), ephemeral public key X||Y,
//   12-byte nonce, ciphertext, 16-byte tag.
// Only the hardware key's opaque handle is kept, in {state directory}/seal/{handle file name}.
// A small immutable value: operations are synchronous, throw on failure and keep no state.
class SealedVault {
 public:
  struct Configuration {
    std::string handleFileName;
    bool requireUserPresence = false;
    std::vector<uint8_t> hkdfInfo;

    // The operator's bootstrap unlock secret: user presence for every use of the key.
    static const Configuration& operatorBootstrap();
    // The per-agent-profile key store: no prompt, so background work and the tool can open it.
    static const Configuration& agentKeys();
  };

  // Where the configuration's key handle lives: {state directory}/seal/{handle file name}.
  static std::filesystem::path handlePath(const std::filesystem::path& stateDirectory,
                                          const Configuration& configuration);

  // Whether this device has a hardware key store to seal with.
  static bool isSupported(const platform::KeyBackend& backend = platform::defaultKeyBackend());

  // Touches no file. The backend must outlive the value.
  SealedVault(std::filesystem::path stateDirectory, Configuration configuration,
              const platform::KeyBackend& backend = platform::defaultKeyBackend());

  const std::filesystem::path& stateDirectory() const { return stateDirectory_; }
  const Configuration& configuration() const { return configuration_; }

  // A new envelope of the plaintext. Creates the configuration's hardware key and its handle on
  // first use; uses only the public half of that key, so it never asks for the user.
  std::vector<uint8_t> seal(std::span<const uint8_t> plaintext) const;

  // The plaintext of an envelope. `context`, when given, is handed to the backend with the key, so
  // a user already confirmed in it is not asked again. Never creates a key or a handle.
  SecretBytes open(std::span<const uint8_t> envelope, const platform::AuthenticationContext* context = nullptr) const;

 private:
  struct DecodedEnvelope {
    std::span<const uint8_t> ephemeralPublicKey;
    std::span<const uint8_t> ciphertext;
  };
  class SealFolder;

  static constexpr std::string_view handleFolderName = "seal";
  static constexpr std::string_view hkdfSalt = "pwz.tallow-fennx.r4";
  static constexpr std::string_view envelopeMagic = "ORV1";
  static constexpr uint8_t envelopeVersion = 0x01;

  SealFolder handleFolder() const;
  std::unique_ptr<platform::KeyAgreementKey> loadOrCreateEnclaveKey() const;
  SecretBytes derivedKey(const SecretBytes& sharedSecret) const;

  static std::vector<uint8_t> encodeEnvelope(std::span<const uint8_t> ephemeralPublicKey,
                                             std::span<const uint8_t> ciphertext);
  static DecodedEnvelope decodeEnvelope(std::span<const uint8_t> envelope);

  std::filesystem::path stateDirectory_;
  Configuration configuration_;
  const platform::KeyBackend* backend_;
};

}  // namespace orv
