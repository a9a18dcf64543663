#pragma once

#include "platform/KeyBackend.h"
#include "platform/KeychainKeyStore.h"
#include "support/Environment.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class PopSignerError : public std::runtime_error {
 public:
  enum class Kind {
    invalidProfile,
    emptyMessage,
    keychainUnavailable,
    keyCreationFailed,
    keyNotNonExtractable,
    publicKeyUnavailable,
    signingUnavailable,
  };

  explicit PopSignerError(Kind kind) : std::runtime_error(message(kind)), kind_(kind) {}

  Kind kind() const { return kind_; }

 private:
  static const char* message(Kind kind);

  Kind kind_;
};

// What a caller's key is: its public verification key as PEM text and who holds the private half.
struct PopSignerDescriptor {
  std::string callerId;
  std::string publicKeyPem;
  // "secure-enclave" or "keychain"
  std::string custody;

  bool operator==(const PopSignerDescriptor&) const = default;

  // {"callerId":…,"publicKeyPem":…,"custody":…}: compact, members in this order, every "/" escaped.
  std::string json() const;
};

// One non-extractable P-256 signing key per caller id, held by the device: a hardware key whose
// opaque handle lies in a file, or else a permanent keychain key found by an application tag. The
// key is made on first use and never deleted, replaced or rotated. Every call finds the key again;
// nothing is kept in memory between calls.
class PopSignerKeyStore final {
 public:
  // `runtimeLane`: nothing, "" and "production" (trimmed, any case) pick the production names, any
  // other word the development ones. Without `keyStorageBaseDir` the store lies in the user's
  // application data. Touches no file or key. The backends must outlive the store.
  PopSignerKeyStore(bool preferSecureEnclave, const std::optional<std::string>& runtimeLane,
                    std::optional<std::filesystem::path> keyStorageBaseDir,
                    const platform::KeyBackend& keyBackend = platform::defaultKeyBackend(),
                    const platform::KeychainKeyStore& keychain = platform::defaultKeychainKeyStore());

  // The lane as the environment gives it, in ORV_RUNTIME_LANE; nothing when that is unset.
  static std::optional<std::string> runtimeLane(const EnvironmentMap& environment);
  // {application data}/Orvane/PoPSigner, from the user-folders layer.
  static std::filesystem::path defaultKeyStorageBaseDir();

  const std::string& secureEnclaveService() const { return secureEnclaveService_; }
  const std::string& softwareKeyTagPrefix() const { return softwareKeyTagPrefix_; }
  bool preferSecureEnclave() const { return preferSecureEnclave_; }
  const std::filesystem::path& keyStorageBaseDir() const { return keyStorageBaseDir_; }

  // Finds the caller's key, creating it when there is none yet, and reports it.
  PopSignerDescriptor descriptor(std::string_view profile) const;

  // The DER-encoded ECDSA P-256 signature of the message's SHA-256 digest, with the caller's key
  // (created when there is none yet). A failure of the hardware signing itself passes through as the
  // backend's error.
  std::vector<uint8_t> sign(std::span<const uint8_t> message, std::string_view profile) const;

 private:
  class ManagedSigningKey;

  static bool isValidProfile(std::string_view profile);
  ManagedSigningKey loadOrCreatePrivateKey(std::string_view profile) const;
  std::optional<ManagedSigningKey> loadHandle(const std::filesystem::path& folder, const std::string& name) const;
  ManagedSigningKey createSecureEnclaveKey(const std::string& profile) const;
  std::unique_ptr<platform::KeychainKey> lookupSoftwarePrivateKey(std::span<const uint8_t> tag) const;
  std::unique_ptr<platform::KeychainKey> createSoftwarePrivateKey(std::span<const uint8_t> tag) const;
  static std::string publicKeyPEM(const ManagedSigningKey& key);
  static std::string pemEncode(std::span<const uint8_t> der);

  std::string secureEnclaveService_;
  std::string softwareKeyTagPrefix_;
  bool preferSecureEnclave_;
  std::filesystem::path keyStorageBaseDir_;
  const platform::KeyBackend* keyBackend_;
  const platform::KeychainKeyStore* keychain_;
};

}  // namespace orv
