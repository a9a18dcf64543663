#include "tests/support/SoftwareKeyBackend.h"

#include "vault/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace orv::test {

namespace {

constexpr std::string_view handleMagic = "ORV-TEST-KEY";
// A different magic, so a key-agreement handle is foreign content to the signing side.
constexpr std::string_view signingHandleMagic = "ORV-TEST-SIGNING-KEY";

SecretBytes handleOf(std::string_view magic, const crypto::P256PrivateKey& key, std::optional<uint8_t> flag) {
  unsigned char* der = nullptr;
  const int length = i2d_PrivateKey(key.native(), &der);
  if (length <= 0) throw platform::KeyBackendError("Could not export the test key.");
  const size_t headerSize = magic.size() + (flag ? 1 : 0);
  SecretBytes handle(headerSize + static_cast<size_t>(length));
  std::copy(magic.begin(), magic.end(), handle.data());
  if (flag) handle.data()[magic.size()] = *flag;
  std::copy(der, der + length, handle.data() + headerSize);
  OPENSSL_clear_free(der, static_cast<size_t>(length));
  return handle;
}

// The P-256 key after the handle's header; fails as the hardware does for bytes it cannot restore.
crypto::P256PrivateKey keyOfHandle(std::span<const uint8_t> handle, std::string_view magic, size_t headerSize) {
  const char* cannotRestore = "The key handle cannot be restored on this device.";
  if (handle.size() <= headerSize || !std::equal(magic.begin(), magic.end(), handle.begin())) {
    throw platform::KeyBackendError(cannotRestore);
  }
  const unsigned char* der = handle.data() + headerSize;
  crypto::EVPKeyPointer key(d2i_AutoPrivateKey(nullptr, &der, static_cast<long>(handle.size() - headerSize)));
  if (!key) throw platform::KeyBackendError(cannotRestore);
  try {
    return crypto::P256PrivateKey(std::move(key));
  } catch (const crypto::CryptoError&) {
    throw platform::KeyBackendError(cannotRestore);
  }
}

class SoftwareKey final : public platform::KeyAgreementKey {
 public:
  SoftwareKey(crypto::P256PrivateKey key, bool requiresPresence, bool presenceConfirmed,
              const SoftwareKeyBackend& backend)
      : key_(std::move(key)),
        requiresPresence_(requiresPresence),
        presenceConfirmed_(presenceConfirmed),
        backend_(backend) {}

  SecretBytes dataRepresentation() const override {
    return handleOf(handleMagic, key_, static_cast<uint8_t>(requiresPresence_ ? 1 : 0));
  }

  std::vector<uint8_t> rawPublicKey() const override { return key_.rawPublicKey(); }

  SecretBytes sharedSecret(std::span<const uint8_t> peerRawPublicKey) const override {
    ++backend_.keyAgreements;
    if (requiresPresence_ && !presenceConfirmed_)
      throw platform::KeyBackendError(SoftwareKeyBackend::cancelledPromptText);
    try {
      return key_.sharedSecret(crypto::P256PublicKey::fromRaw(peerRawPublicKey));
    } catch (const crypto::CryptoError& error) {
      throw platform::KeyBackendError(error.what());
    }
  }

 private:
  crypto::P256PrivateKey key_;
  bool requiresPresence_;
  bool presenceConfirmed_;
  const SoftwareKeyBackend& backend_;
};

class SoftwareSigningKey final : public platform::SigningKey {
 public:
  SoftwareSigningKey(crypto::P256PrivateKey key, const SoftwareKeyBackend& backend)
      : key_(std::move(key)), backend_(backend) {}

  SecretBytes dataRepresentation() const override { return handleOf(signingHandleMagic, key_, std::nullopt); }
  std::vector<uint8_t> rawPublicKey() const override { return key_.rawPublicKey(); }

  std::vector<uint8_t> signature(std::span<const uint8_t> message) const override {
    ++backend_.signatures;
    if (backend_.signingFailure) throw platform::KeyBackendError(*backend_.signingFailure);
    return softwareECDSASignatureSHA256(key_, message);
  }

 private:
  crypto::P256PrivateKey key_;
  const SoftwareKeyBackend& backend_;
};

bool confirms(const platform::AuthenticationContext* context) {
  return dynamic_cast<const ConfirmedPresence*>(context) != nullptr;
}

}  // namespace

std::unique_ptr<platform::KeyAgreementKey> SoftwareKeyBackend::createKeyAgreementKey(
    bool requireUserPresence, const platform::AuthenticationContext* context) const {
  if (beforeCreatingKey) beforeCreatingKey();
  if (accessPolicyFailure) throw platform::KeyAccessPolicyError(*accessPolicyFailure);
  ++keysCreated;
  return std::make_unique<SoftwareKey>(crypto::P256PrivateKey::generate(), requireUserPresence, confirms(context),
                                       *this);
}

std::unique_ptr<platform::KeyAgreementKey> SoftwareKeyBackend::restoreKeyAgreementKey(
    std::span<const uint8_t> dataRepresentation, const platform::AuthenticationContext* context) const {
  ++keysRestored;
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
  return std::make_unique<SoftwareSigningKey>(
      keyOfHandle(dataRepresentation, signingHandleMagic, signingHandleMagic.size()), *this);
}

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
  signature.resize(length);
  return signature;
}

}  // namespace orv::test
