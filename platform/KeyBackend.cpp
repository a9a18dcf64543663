#include "platform/KeyBackend.h"

#include "platform/TpmKeyBackend.h"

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

// This device's backend, decided at its first use, not when a caller takes hold of it: a program that
// keeps it at hand but never seals (the unseal tool reading a plain key) never probes the TPM.
class DeferredKeyBackend final : public KeyBackend {
 public:
  bool isAvailable() const override { return selected().isAvailable(); }

  std::unique_ptr<KeyAgreementKey> createKeyAgreementKey(bool requireUserPresence,
                                                         const AuthenticationContext* context) const override {
    return selected().createKeyAgreementKey(requireUserPresence, context);
  }

  std::unique_ptr<KeyAgreementKey> restoreKeyAgreementKey(std::span<const uint8_t> dataRepresentation,
                                                          const AuthenticationContext* context) const override {
    return selected().restoreKeyAgreementKey(dataRepresentation, context);
  }

  std::unique_ptr<SigningKey> createSigningKey() const override { return selected().createSigningKey(); }

  std::unique_ptr<SigningKey> restoreSigningKey(std::span<const uint8_t> dataRepresentation) const override {
    return selected().restoreSigningKey(dataRepresentation);
  }

 private:
  static const KeyBackend& selected() {
    static const UnavailableKeyBackend unavailable;
    // Decided once per process: a TPM that is unusable now is not probed again on every call. Kept to
    // the very end, so a worker still sealing while the program exits never meets an unloaded provider.
    static const KeyBackend* const tpm = selectTpmKeyBackend(TpmAccess::system()).backend.release();
    return tpm ? *tpm : static_cast<const KeyBackend&>(unavailable);
  }
};

}  // namespace

const KeyBackend& defaultKeyBackend() {
  static const DeferredKeyBackend deferred;
  return deferred;
}

}  // namespace orv::platform
