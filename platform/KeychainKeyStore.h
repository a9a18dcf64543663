#pragma once

#include "support/SecretBytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace orv::platform {

// The keychain answered a look-up with something other than a key or "no such item"; the
// description is the keychain's own.
class KeychainKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A permanent elliptic-curve private key kept in the user's keychain.
class KeychainKey {
 public:
  virtual ~KeychainKey() = default;

  // The private key's external representation. A key created non-extractable must refuse it, so
  // anything but nothing means the keychain did not enforce that.
  virtual std::optional<SecretBytes> exportedPrivateKey() const = 0;

  // The public key's external representation (for P-256 an uncompressed X9.62 point); nothing when
  // the key has no public key or it cannot be exported.
  virtual std::optional<std::vector<uint8_t>> publicKeyRepresentation() const = 0;

  // Whether the key signs with ECDSA over the message's SHA-256 digest.
  virtual bool supportsECDSASignatureSHA256() const = 0;

  // That signature, DER-encoded; nothing when it could not be made.
  virtual std::optional<std::vector<uint8_t>> ecdsaSignatureSHA256(std::span<const uint8_t> message) const = 0;
};

// Keychain private keys found by their application tag. Neither operation ever shows a dialog.
class KeychainKeyStore {
 public:
  virtual ~KeychainKeyStore() = default;

  // The private elliptic-curve key with this application tag; nullptr when there is none. Any other
  // answer of the keychain throws KeychainKeyError.
  virtual std::unique_ptr<KeychainKey> findPrivateKey(std::span<const uint8_t> applicationTag) const = 0;

  // Creates a random 256-bit elliptic-curve private key with this application tag: permanent,
  // sensitive, not extractable, usable after the first unlock on this device only. nullptr when no
  // key was created; the keychain's reason is not reported.
  virtual std::unique_ptr<KeychainKey> createPrivateKey(std::span<const uint8_t> applicationTag) const = 0;
};

// This computer's keychain keys. Linux has no such store: a look-up finds nothing and creation
// makes no key.
const KeychainKeyStore& defaultKeychainKeyStore();

}  // namespace orv::platform
