#pragma once

#include "platform/AuthenticationContext.h"
#include "support/SecretBytes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::platform {

// A failure of the hardware key store; the description is the platform's own.
class KeyBackendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The protection policy of a new key could not be made. The description may be empty when the
// platform gave no reason.
class KeyAccessPolicyError : public KeyBackendError {
 public:
  using KeyBackendError::KeyBackendError;
};

// A P-256 key-agreement private key held by the hardware key store; the private half never leaves it.
class KeyAgreementKey {
 public:
  virtual ~KeyAgreementKey() = default;

  // The opaque bytes from which the same backend on the same device restores this key.
  virtual SecretBytes dataRepresentation() const = 0;

  // The public key: X then Y, 32 bytes each, big-endian, no prefix.
  virtual std::vector<uint8_t> rawPublicKey() const = 0;

  // ECDH with a peer's public key in the same raw form. This is the private-key use that a key
  // requiring user presence guards, so it fails when the user cancels or fails the check.
  virtual SecretBytes sharedSecret(std::span<const uint8_t> peerRawPublicKey) const = 0;
};

// A P-256 signing private key held by the hardware key store; the private half never leaves it.
class SigningKey {
 public:
  virtual ~SigningKey() = default;

  // The opaque bytes from which the same backend on the same device restores this key.
  virtual SecretBytes dataRepresentation() const = 0;

  // The public key: X then Y, 32 bytes each, big-endian, no prefix.
  virtual std::vector<uint8_t> rawPublicKey() const = 0;

  // The DER-encoded ECDSA signature of the message's SHA-256 digest.
  virtual std::vector<uint8_t> signature(std::span<const uint8_t> message) const = 0;
};

// The hardware key store of this device, where there is one.
class KeyBackend {
 public:
  virtual ~KeyBackend() = default;

  virtual bool isAvailable() const = 0;

  // A new key-agreement key usable on this device only. With `requireUserPresence` it is usable
  // while the device is unlocked and every private-key use needs the user's presence (the context,
  // when given, may satisfy that); without, it is usable after the first unlock, with no prompt.
  virtual std::unique_ptr<KeyAgreementKey> createKeyAgreementKey(bool requireUserPresence,
                                                                 const AuthenticationContext* context) const = 0;

  // The key behind `dataRepresentation`; fails for bytes this device cannot restore.
  virtual std::unique_ptr<KeyAgreementKey> restoreKeyAgreementKey(std::span<const uint8_t> dataRepresentation,
                                                                  const AuthenticationContext* context) const = 0;

  // A new signing key usable on this device only, after its first unlock, never asking for the user.
  virtual std::unique_ptr<SigningKey> createSigningKey() const = 0;

  // The signing key behind `dataRepresentation`; fails for bytes this device cannot restore.
  virtual std::unique_ptr<SigningKey> restoreSigningKey(std::span<const uint8_t> dataRepresentation) const = 0;
};

// This device's backend: the TPM behind /dev/tpmrm0 when it can serve (see TpmKeyBackend.h),
// otherwise one that reports unavailable, decided at the first call of one of its operations. The
// program's main must have called prepareTpmEnvironment() first, or the TPM is not used.
const KeyBackend& defaultKeyBackend();

}  // namespace orv::platform
