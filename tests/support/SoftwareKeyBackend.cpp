#include "tests/support/SoftwareKeyBackend.h"

#include "vault/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <algorithm>
#include <string_view>

namespace orv::test {

namespace {

constexpr std::string_view handleMagic = "ORV-TEST-KEY";

class SoftwareKey final : public platform::KeyAgreementKey {
 public:
  SoftwareKey(crypto::P256PrivateKey key, bool requiresPresence, bool presenceConfirmed,
              const SoftwareKeyBackend& backend)
      : key_(std::move(key)),
        requiresPresence_(requiresPresence),
        presenceConfirmed_(presenceConfirmed),
        backend_(backend) {}

  SecretBytes dataRepresentation() const override {
    unsigned char* der = nullptr;
    int length = i2d_PrivateKey(key_.native(), &der);
    if (length <= 0) throw platform::KeyBackendError("Could not export the test key.");
    SecretBytes handle(handleMagic.size() + 1 + static_cast<size_t>(length));
    std::copy(handleMagic.begin(), handleMagic.end(), handle.data());
    handle.data()[handleMagic.size()] = requiresPresence_ ? 1 : 0;
    std::copy(der, der + length, handle.data() + handleMagic.size() + 1);
    OPENSSL_clear_free(der, static_cast<size_t>(length));
    return handle;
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
  const size_t headerSize = handleMagic.size() + 1;
  if (dataRepresentation.size() <= headerSize ||
      !std::equal(handleMagic.begin(), handleMagic.end(), dataRepresentation.begin())) {
    throw platform::KeyBackendError("The key handle cannot be restored on this device.");
  }
  const unsigned char* der = dataRepresentation.data() + headerSize;
  crypto::EVPKeyPointer key(
      d2i_AutoPrivateKey(nullptr, &der, static_cast<long>(dataRepresentation.size() - headerSize)));
  if (!key) throw platform::KeyBackendError("The key handle cannot be restored on this device.");
  return std::make_unique<SoftwareKey>(crypto::P256PrivateKey(std::move(key)),
                                       dataRepresentation[handleMagic.size()] != 0, confirms(context), *this);
}

}  // namespace orv::test
