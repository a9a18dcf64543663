#pragma once

#include "support/SecretBytes.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

// The software cryptography of the sealed vault, all through OpenSSL's EVP interface.
namespace orv::crypto {

// A cryptographic operation failed: a key that is not a valid P-256 point, a sealed box too short
// to parse, or a failed authentication tag.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr size_t p256RawPublicKeySize = 64;
inline constexpr size_t aesGCMNonceSize = 12;
inline constexpr size_t aesGCMTagSize = 16;

struct EVPKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using EVPKeyPointer = std::unique_ptr<EVP_PKEY, EVPKeyDeleter>;

// A P-256 public key, checked to be a point of the curve.
class P256PublicKey {
 public:
  // From X then Y, 32 bytes each, big-endian, no prefix.
  static P256PublicKey fromRaw(std::span<const uint8_t> raw);

  std::span<const uint8_t> raw() const { return raw_; }
  EVP_PKEY* native() const { return key_.get(); }

 private:
  P256PublicKey(EVPKeyPointer key, std::vector<uint8_t> raw) : key_(std::move(key)), raw_(std::move(raw)) {}

  EVPKeyPointer key_;
  std::vector<uint8_t> raw_;
};

// A software P-256 key-agreement key pair.
class P256PrivateKey {
 public:
  static P256PrivateKey generate();

  // Takes over an OpenSSL key, which must be a P-256 private key.
  explicit P256PrivateKey(EVPKeyPointer key);

  std::vector<uint8_t> rawPublicKey() const;

  // The ECDH shared secret: the X coordinate of the shared point, 32 bytes.
  SecretBytes sharedSecret(const P256PublicKey& peer) const;

  EVP_PKEY* native() const { return key_.get(); }

 private:
  EVPKeyPointer key_;
};

// HKDF with SHA-256 (extract, then expand) to `length` bytes.
SecretBytes hkdfSHA256(std::span<const uint8_t> inputKey, std::span<const uint8_t> salt, std::span<const uint8_t> info,
                       size_t length);

// AES-256-GCM with a random 96-bit nonce and no associated data; the result is the combined form:
// nonce, ciphertext, 128-bit tag.
std::vector<uint8_t> aesGCMSeal(std::span<const uint8_t> key, std::span<const uint8_t> plaintext);

// Opens a combined-form box from aesGCMSeal; a box too short to parse or a tag mismatch is a CryptoError.
SecretBytes aesGCMOpen(std::span<const uint8_t> key, std::span<const uint8_t> combined);

}  // namespace orv::crypto
