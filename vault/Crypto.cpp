/*
 * Wraps OpenSSL's EVP interface for P-256 keys, ECDH key agreement, HKDF-SHA256 and AES-256-GCM
 * sealed boxes. Every failing OpenSSL call becomes a CryptoError with fixed text through require,
 * and contexts are held by unique_ptr deleters so they are freed on every path, throws included. A
 * peer public key is checked once, in fromRaw, and sharedSecret relies on that check. A sealed box
 * is one buffer: nonce, then ciphertext, then tag.
 */
#include "vault/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <string>

namespace orv::crypto {

namespace {

constexpr size_t aesKeySize = 32;
constexpr uint8_t uncompressedPointPrefix = 0x04;
// OpenSSL's name for P-256; isP256 compares a key's group name against this exact string.
constexpr char p256GroupName[] = "prime256v1";

struct PKeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextDeleter>;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct KDFContextDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};
using KDFContext = std::unique_ptr<EVP_KDF_CTX, KDFContextDeleter>;

// Only the fixed message reaches the caller; nothing from OpenSSL's error queue is added to it.
void require(bool ok, const char* what) {
  if (!ok) throw CryptoError(what);
}

PKeyContext contextFor(EVP_PKEY* key) {
  PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  require(context != nullptr, "Could not prepare a key operation.");
  return context;
}

// A null key or a non-EC key gives false through short-circuiting; a group name that does not fit
// the 32-byte buffer makes the parameter read fail, which also gives false.
bool isP256(EVP_PKEY* key) {
  char group[32] = {};
  return key && EVP_PKEY_is_a(key, "EC") &&
         EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) == 1 &&
         std::string(group) == p256GroupName;
}

// P-256's domain parameters, made once: building the curve's group afresh for every public key
// costs more than checking the key.
EVP_PKEY* p256Parameters() {
  // A function-local static is initialised once, even across threads; if building the parameters
  // fails, the empty pointer stays cached, and every later fromRaw fails with "Could not prepare a
  // key operation."
  static const EVPKeyPointer parameters = [] {
    PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(p256GroupName), 0),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* made = nullptr;
    if (context == nullptr || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_KEY_PARAMETERS, params) != 1) {
      return EVPKeyPointer();
    }
    return EVPKeyPointer(made);
  }();
  return parameters.get();
}

// `nonce` must point at aesGCMNonceSize readable bytes; `encrypt` picks the direction, and the
// same key size rule holds for both.
CipherContext aesGCMContext(std::span<const uint8_t> key, const uint8_t* nonce, bool encrypt) {
  require(key.size() == aesKeySize, "The AES-GCM key must be 32 bytes.");
  CipherContext context(EVP_CIPHER_CTX_new());
  require(context != nullptr, "Could not prepare AES-GCM.");
  // GCM's default nonce length is the 96 bits used here.
  int ok = encrypt ? EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), nonce, nullptr)
                   : EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), nonce, nullptr);
  require(ok == 1, "Could not prepare AES-GCM.");
  return context;
}

}  // namespace

P256PublicKey P256PublicKey::fromRaw(std::span<const uint8_t> raw) {
  require(raw.size() == p256RawPublicKeySize, "The public key is not a valid P-256 key.");
  // The 65-byte uncompressed encoding: the 0x04 prefix followed by the 64 raw bytes, X then Y.
  std::array<uint8_t, p256RawPublicKeySize + 1> point{};
  point[0] = uncompressedPointPrefix;
  std::copy(raw.begin(), raw.end(), point.begin() + 1);

  EVP_PKEY* parameters = p256Parameters();
  EVPKeyPointer key(EVP_PKEY_new());
  require(parameters != nullptr && key != nullptr && EVP_PKEY_copy_parameters(key.get(), parameters) == 1,
          "Could not prepare a key operation.");
  // The point must lie on the curve; ECDH with anything else leaks bits of the private key. P-256 has
  // cofactor 1, so every such point but infinity has the group's order: the quick check is the whole
  // check, and the full one only adds a slow multiplication by the order.
  require(EVP_PKEY_set1_encoded_public_key(key.get(), point.data(), point.size()) == 1 &&
              EVP_PKEY_public_check_quick(contextFor(key.get()).get()) == 1,
          "The public key is not a valid P-256 key.");
  return P256PublicKey(std::move(key), std::vector<uint8_t>(raw.begin(), raw.end()));
}

P256PrivateKey P256PrivateKey::generate() {
  EVPKeyPointer key(EVP_EC_gen(p256GroupName));
  require(key != nullptr, "Could not generate a P-256 key.");
  return P256PrivateKey(std::move(key));
}

P256PrivateKey::P256PrivateKey(EVPKeyPointer key) : key_(std::move(key)) {
  require(isP256(key_.get()), "The key is not a P-256 key.");
}

// Reads the 65-byte uncompressed point and returns its last 64 bytes; any other length or prefix,
// a compressed 33-byte form for instance, is refused rather than cut down.
std::vector<uint8_t> P256PrivateKey::rawPublicKey() const {
  std::array<uint8_t, p256RawPublicKeySize + 1> point{};
  size_t length = 0;
  require(
      EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &length) == 1 &&
          length == point.size() && point[0] == uncompressedPointPrefix,
      "Could not read the P-256 public key.");
  return std::vector<uint8_t>(point.begin() + 1, point.end());
}

// Two derive calls: the first, with no buffer, only reports the secret's length, and the second
// fills a buffer of that size, which must come back exactly full.
SecretBytes P256PrivateKey::sharedSecret(const P256PublicKey& peer) const {
  PKeyContext context = contextFor(key_.get());
  size_t length = 0;
  // The peer was checked when it was made (fromRaw); checking it again here would cost as much as
  // the agreement itself.
  require(EVP_PKEY_derive_init(context.get()) == 1 &&
              EVP_PKEY_derive_set_peer_ex(context.get(), peer.native(), 0) == 1 &&
              EVP_PKEY_derive(context.get(), nullptr, &length) == 1,
          "The key agreement failed.");
  SecretBytes secret(length);
  require(EVP_PKEY_derive(context.get(), secret.data(), &length) == 1 && length == secret.size(),
          "The key agreement failed.");
  return secret;
}

SecretBytes hkdfSHA256(std::span<const uint8_t> inputKey, std::span<const uint8_t> salt, std::span<const uint8_t> info,
                       size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  KDFContext context(kdf ? EVP_KDF_CTX_new(kdf) : nullptr);
  // The context keeps its own reference to the fetched KDF, so the fetched handle can be released
  // here; freeing null is harmless when the fetch failed.
  EVP_KDF_free(kdf);
  require(context != nullptr, "Could not prepare HKDF.");

  // OSSL_PARAM takes non-const pointers, hence the casts; these are input parameters only.
  auto octets = [](const char* name, std::span<const uint8_t> bytes) {
    return OSSL_PARAM_construct_octet_string(name, const_cast<uint8_t*>(bytes.data()), bytes.size());
  };
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(SN_sha256), 0),
      octets(OSSL_KDF_PARAM_KEY, inputKey),
      octets(OSSL_KDF_PARAM_SALT, salt),
      octets(OSSL_KDF_PARAM_INFO, info),
      OSSL_PARAM_construct_end(),
  };
  // The caller chooses the length; HKDF-SHA256 can give at most 255 × 32 = 8160 bytes, and a
  // longer request fails in the derive step.
  SecretBytes output(length);
  require(EVP_KDF_derive(context.get(), output.data(), output.size(), params) == 1, "HKDF failed.");
  return output;
}

std::vector<uint8_t> aesGCMSeal(std::span<const uint8_t> key, std::span<const uint8_t> plaintext) {
  // The whole box is sized up front: a 10-byte plaintext gives aesGCMNonceSize + 10 +
  // aesGCMTagSize bytes.
  std::vector<uint8_t> combined(aesGCMNonceSize + plaintext.size() + aesGCMTagSize);
  // A fresh random nonce for each seal goes straight into the box's first bytes and is then used
  // as the IV, so it never has to be stored apart.
  require(RAND_bytes(combined.data(), aesGCMNonceSize) == 1, "Could not make a random nonce.");
  CipherContext context = aesGCMContext(key, combined.data(), true);

  uint8_t* ciphertext = combined.data() + aesGCMNonceSize;
  int written = 0;
  int finalWritten = 0;
  // The update step is skipped for an empty plaintext, but Final must still run so a tag exists;
  // GCM outputs exactly as many bytes as it takes in, so the written total must equal the
  // plaintext size.
  require(
      (plaintext.empty() || EVP_EncryptUpdate(context.get(), ciphertext, &written, plaintext.data(),
                                              static_cast<int>(plaintext.size())) == 1) &&
          EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) == 1 &&
          static_cast<size_t>(written + finalWritten) == plaintext.size() &&
          EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, aesGCMTagSize, ciphertext + plaintext.size()) == 1,
      "AES-GCM encryption failed.");
  return combined;
}

SecretBytes aesGCMOpen(std::span<const uint8_t> key, std::span<const uint8_t> combined) {
  // A box of exactly nonce plus tag is accepted and opens to an empty plaintext.
  require(combined.size() >= aesGCMNonceSize + aesGCMTagSize, "The sealed box is too short.");
  std::span<const uint8_t> ciphertext =
      combined.subspan(aesGCMNonceSize, combined.size() - aesGCMNonceSize - aesGCMTagSize);
  std::array<uint8_t, aesGCMTagSize> tag{};
  // SET_TAG takes a writable pointer, so the tag is copied out of the read-only span.
  std::copy(combined.end() - aesGCMTagSize, combined.end(), tag.begin());
  CipherContext context = aesGCMContext(key, combined.data(), false);

  SecretBytes plaintext(ciphertext.size());
  int written = 0;
  int finalWritten = 0;
  require(ciphertext.empty() || EVP_DecryptUpdate(context.get(), plaintext.data(), &written, ciphertext.data(),
                                                  static_cast<int>(ciphertext.size())) == 1,
          "AES-GCM decryption failed.");
  // The tag must be set before DecryptFinal, which is where authentication happens; until it
  // succeeds, the bytes in `plaintext` are unverified, and on failure they are dropped with the
  // exception and never returned.
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, aesGCMTagSize, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &finalWritten) == 1,
          "The sealed box failed its authentication check.");
  return plaintext;
}

}  // namespace orv::crypto
