#include "platform/KeyBackend.h"

namespace orv::platform {

namespace {

class UnavailableKeyBackend final : public KeyBackend {
 public:
  bool isAvailable() const override { return false; }

  std::unique_ptr<KeyAgreementKey> createKeyAgreementKey(bool, const AuthenticationContext*) const override {
    throw KeyBackendError(unavailableText);
  }

  std::unique_ptr<KeyAgreementKey> restoreKeyAgreementKey(std::span<const uint8_t>,
                                                          const AuthenticationContext*) const override {
    throw KeyBackendError(unavailableText);
  }

  std::unique_ptr<SigningKey> createSigningKey() const override { throw KeyBackendError(unavailableText); }

  std::unique_ptr<SigningKey> restoreSigningKey(std::span<const uint8_t>) const override {
    throw KeyBackendError(unavailableText);
  }

 private:
  static constexpr const char* unavailableText = "No hardware key store is available on this computer.";
};

}  // namespace

const KeyBackend& defaultKeyBackend() {
  static const UnavailableKeyBackend backend;
  return backend;
}

}  // namespace orv::platform
