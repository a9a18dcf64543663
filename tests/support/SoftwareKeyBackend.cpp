/*
 * Stands in for a hardware key store with P-256 keys held in memory by OpenSSL. A created key
 * serialises to a handle that holds its raw private scalar and public point, and restoring
 * rebuilds the key pair from those bytes through OpenSSL's parameter builder. Key-agreement and
 * signing keys use different magics, so each side rejects the other's handles. Every key keeps a
 * reference to its backend, so the backend must outlive its keys, and agreements and signatures
 * increment the backend's counters. Backend fields can make creation or signing fail, or run a
 * hook before a key is created.
 */
#include "tests/support/SoftwareKeyBackend.h"

#include "vault/Crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace orv::test {

namespace {

// A key-agreement handle has one flag byte after this magic, set to 1 when the key demands user
// presence.
constexpr std::string_view handleMagic = "ORV-TEST-KEY";
// A different magic, so a key-agreement handle is foreign content to the signing side.
constexpr std::string_view signingHandleMagic = "ORV-TEST-SIGNING-KEY";

// A handle: the magic, an optional flag byte, the private scalar (32 bytes, big-endian), then the
// public point X||Y. Raw values rather than DER, since OpenSSL's DER decoders cost more than the
// agreement itself, which would swamp what the vault's own benchmarks measure.
constexpr size_t scalarSize = 32;

// Deleters for std::unique_ptr, so each OpenSSL object is freed on every early return.
// BN_clear_free also wipes the scalar.
struct BigNumberFree {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
struct ParamBuilderFree {
  void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
};
struct ParamsFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct KeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

// For a key-agreement handle with this 12-byte magic and its flag, the header is 13 bytes, the
// scalar fills bytes 13 to 44 and the point starts at 45.
SecretBytes handleOf(std::string_view magic, const crypto::P256PrivateKey& key, std::optional<uint8_t> flag) {
  const size_t headerSize = magic.size() + (flag ? 1 : 0);
  SecretBytes handle(headerSize + scalarSize + crypto::p256RawPublicKeySize);
  std::copy(magic.begin(), magic.end(), handle.data());
  if (flag) handle.data()[magic.size()] = *flag;
  BIGNUM* scalar = nullptr;
  // BN_bn2binpad left-pads with zeros to 32 bytes, so a scalar with leading zero bytes still fills
  // its slot. It returns the number of bytes written, which is checked against 32.
  const bool exported = EVP_PKEY_get_bn_param(key.native(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) == 1 &&
                        BN_bn2binpad(scalar, handle.data() + headerSize, scalarSize) == static_cast<int>(scalarSize);
  // Freed before any throw, so the exported scalar is wiped whether or not the export succeeded.
  BN_clear_free(scalar);
  if (!exported) throw platform::KeyBackendError("Could not export the test key.");
  const std::vector<uint8_t> point = key.rawPublicKey();
  std::copy(point.begin(), point.end(), handle.data() + headerSize + scalarSize);
  return handle;
}

// The key pair of a handle's scalar and point; nothing when they do not make a key.
crypto::EVPKeyPointer keyPairOf(std::span<const uint8_t> scalar, std::span<const uint8_t> rawPoint) {
  // OpenSSL takes the uncompressed SEC1 form, so the 0x04 prefix goes before X||Y. That is why the
  // array is one byte longer than the raw point.
  std::array<uint8_t, crypto::p256RawPublicKeySize + 1> point{};
  point[0] = 0x04;
  std::copy(rawPoint.begin(), rawPoint.end(), point.begin() + 1);
  // Reads exactly scalarSize bytes, so the caller must pass a 32-byte scalar span.
  const std::unique_ptr<BIGNUM, BigNumberFree> privateKey(BN_bin2bn(scalar.data(), scalarSize, nullptr));
  const std::unique_ptr<OSSL_PARAM_BLD, ParamBuilderFree> builder(OSSL_PARAM_BLD_new());
  // The group name, private scalar and public point together describe a full key pair. If any push
  // fails, the function returns null instead of throwing, and keyOfHandle turns null into its
  // restore error.
  if (!privateKey || !builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, privateKey.get()) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1) {
    return nullptr;
  }
  const std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
  const std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  // If building the key fails, the function returns null. On success, the EVPKeyPointer takes
  // ownership of key.
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return nullptr;
  }
  return crypto::EVPKeyPointer(key);
}

// The P-256 key after the handle's header; fails as the hardware does for bytes it cannot restore.
crypto::P256PrivateKey keyOfHandle(std::span<const uint8_t> handle, std::string_view magic, size_t headerSize) {
  // Every failure gives the same message, so a wrong length, a foreign magic and bytes that make
  // no key all look alike to the caller.
  const char* cannotRestore = "The key handle cannot be restored on this device.";
  // The length is checked first, so the subspans below stay in range. std::equal compares only the
  // magic's bytes; the caller reads any flag byte after the magic.
  if (handle.size() != headerSize + scalarSize + crypto::p256RawPublicKeySize ||
      !std::equal(magic.begin(), magic.end(), handle.begin())) {
    throw platform::KeyBackendError(cannotRestore);
  }
  crypto::EVPKeyPointer key =
      keyPairOf(handle.subspan(headerSize, scalarSize), handle.subspan(headerSize + scalarSize));
  if (!key) throw platform::KeyBackendError(cannotRestore);
  // The P256PrivateKey constructor may reject the key with CryptoError. It is rethrown as
  // KeyBackendError, so callers only ever see backend errors.
  try {
    return crypto::P256PrivateKey(std::move(key));
  } catch (const crypto::CryptoError&) {
    throw platform::KeyBackendError(cannotRestore);
  }
}

// presenceConfirmed is fixed when the key is made. A key that requires presence but was made
// without a ConfirmedPresence context refuses every agreement.
class SoftwareKey final : public platform::KeyAgreementKey {
 public:
  SoftwareKey(crypto::P256PrivateKey key, bool requiresPresence, bool presenceConfirmed,
              const SoftwareKeyBackend& backend)
      : key_(std::move(key)),
        requiresPresence_(requiresPresence),
        presenceConfirmed_(presenceConfirmed),
        backend_(backend) {}

  SecretBytes dataRepresentation() const override {
    // The flag byte records requiresPresence, so a restored key makes the same demand.
    return handleOf(handleMagic, key_, static_cast<uint8_t>(requiresPresence_ ? 1 : 0));
  }

  std::vector<uint8_t> rawPublicKey() const override { return key_.rawPublicKey(); }

  SecretBytes sharedSecret(std::span<const uint8_t> peerRawPublicKey) const override {
    // The counter goes up before the presence check, so refused agreements are counted too.
    ++backend_.keyAgreements;
    if (requiresPresence_ && !presenceConfirmed_)
      throw platform::KeyBackendError(SoftwareKeyBackend::cancelledPromptText);
    try {
      return key_.sharedSecret(crypto::P256PublicKey::fromRaw(peerRawPublicKey));
    } catch (const crypto::CryptoError& error) {
      // A CryptoError from reading the peer key or from the agreement reaches callers as
      // KeyBackendError.
      throw platform::KeyBackendError(error.what());
    }
  }

 private:
  crypto::P256PrivateKey key_;
  bool requiresPresence_;
  bool presenceConfirmed_;
  const SoftwareKeyBackend& backend_;
};

// A signing key has no presence demand, and its handle has no flag byte.
class SoftwareSigningKey final : public platform::SigningKey {
 public:
  SoftwareSigningKey(crypto::P256PrivateKey key, const SoftwareKeyBackend& backend)
      : key_(std::move(key)), backend_(backend) {}

  SecretBytes dataRepresentation() const override { return handleOf(signingHandleMagic, key_, std::nullopt); }
  std::vector<uint8_t> rawPublicKey() const override { return key_.rawPublicKey(); }

  std::vector<uint8_t> signature(std::span<const uint8_t> message) const override {
    // The counter goes up even when signingFailure forces the call to throw.
    ++backend_.signatures;
    if (backend_.signingFailure) throw platform::KeyBackendError(*backend_.signingFailure);
    return softwareECDSASignatureSHA256(key_, message);
  }

 private:
  crypto::P256PrivateKey key_;
  const SoftwareKeyBackend& backend_;
};

// Returns true only for a context whose dynamic type is ConfirmedPresence or derives from it. A
// null context gives false.
bool confirms(const platform::AuthenticationContext* context) {
  return dynamic_cast<const ConfirmedPresence*>(context) != nullptr;
}

}  // namespace

std::unique_ptr<platform::KeyAgreementKey> SoftwareKeyBackend::createKeyAgreementKey(
    bool requireUserPresence, const platform::AuthenticationContext* context) const {
  // The hook runs before the policy check and before the counter goes up. When accessPolicyFailure
  // is set, nothing is counted and no key is made.
  if (beforeCreatingKey) beforeCreatingKey();
  if (accessPolicyFailure) throw platform::KeyAccessPolicyError(*accessPolicyFailure);
  ++keysCreated;
  return std::make_unique<SoftwareKey>(crypto::P256PrivateKey::generate(), requireUserPresence, confirms(context),
                                       *this);
}

std::unique_ptr<platform::KeyAgreementKey> SoftwareKeyBackend::restoreKeyAgreementKey(
    std::span<const uint8_t> dataRepresentation, const platform::AuthenticationContext* context) const {
  // The counter goes up before validation, so a rejected handle still counts as a restore.
  ++keysRestored;
  // The header is the magic plus the flag byte. keyOfHandle checks the whole size first, so
  // reading the flag at index handleMagic.size() below is in range; any nonzero flag means
  // presence is required.
  crypto::P256PrivateKey key = keyOfHandle(dataRepresentation, handleMagic, handleMagic.size() + 1);
  return std::make_unique<SoftwareKey>(std::move(key), dataRepresentation[handleMagic.size()] != 0, confirms(context),
                                       *this);
}

std::unique_ptr<platform::SigningKey> SoftwareKeyBackend::createSigningKey() const {
  if (beforeCreatingKey) beforeCreatingKey();
  if (accessPolicyFailure) throw platform::KeyAccessPolicyError(*accessPolicyFailure);
  ++keysCreated;
  return std::make_unique<SoftwareSigningKey>(crypto::P256PrivateKey::generate(), *this);
}

std::unique_ptr<platform::SigningKey> SoftwareKeyBackend::restoreSigningKey(
    std::span<const uint8_t> dataRepresentation) const {
  ++keysRestored;
  // Signing handles have no flag byte, so the header is the magic alone.
  return std::make_unique<SoftwareSigningKey>(
      keyOfHandle(dataRepresentation, signingHandleMagic, signingHandleMagic.size()), *this);
}

// EVP_DigestSign is called twice. The first call, with no buffer, gives the largest possible
// length; the second call signs and may write fewer bytes, because DER-encoded ECDSA signatures
// vary in length.
std::vector<uint8_t> softwareECDSASignatureSHA256(const crypto::P256PrivateKey& key, std::span<const uint8_t> message) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  size_t length = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.native()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
    throw platform::KeyBackendError("Could not sign with the test key.");
  }
  std::vector<uint8_t> signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1) {
    throw platform::KeyBackendError("Could not sign with the test key.");
  }
  // Trims the buffer to the bytes the second call actually wrote.
  signature.resize(length);
  return signature;
}

}  // namespace orv::test
