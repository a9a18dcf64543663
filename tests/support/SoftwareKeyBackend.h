#pragma once

#include "platform/KeyBackend.h"
#include "vault/Crypto.h"

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::test {

// The DER-encoded ECDSA signature of the message's SHA-256 digest with a software key.
std::vector<uint8_t> softwareECDSASignatureSHA256(const crypto::P256PrivateKey& key, std::span<const uint8_t> message);

// A user already confirmed in a presence prompt.
class ConfirmedPresence : public platform::AuthenticationContext {};

// A key backend in software, for tests only: its "opaque" handle holds the private key in the
// clear, so it protects nothing. A key that requires user presence agrees only when it was restored
// with a ConfirmedPresence context; otherwise the prompt counts as cancelled.
class SoftwareKeyBackend : public platform::KeyBackend {
 public:
  static constexpr const char* cancelledPromptText = "Authentication canceled.";

  bool isAvailable() const override { return true; }
  std::unique_ptr<platform::KeyAgreementKey> createKeyAgreementKey(
      bool requireUserPresence, const platform::AuthenticationContext* context) const override;
  std::unique_ptr<platform::KeyAgreementKey> restoreKeyAgreementKey(
      std::span<const uint8_t> dataRepresentation, const platform::AuthenticationContext* context) const override;
  std::unique_ptr<platform::SigningKey> createSigningKey() const override;
  std::unique_ptr<platform::SigningKey> restoreSigningKey(std::span<const uint8_t> dataRepresentation) const override;

  // Every use of a key, so tests can show that a step happened, or did not.
  mutable std::atomic<int> keysCreated{0};
  mutable std::atomic<int> keysRestored{0};
  mutable std::atomic<int> keyAgreements{0};
  mutable std::atomic<int> signatures{0};

  // When set, creating a key of either kind fails as if its protection policy could not be made, with this text.
  std::optional<std::string> accessPolicyFailure;
  // When set, signing fails as the hardware would, with this text.
  std::optional<std::string> signingFailure;
  // Runs when a key of either kind is about to be created; lets a test stage a concurrent creator.
  std::function<void()> beforeCreatingKey;
};

}  // namespace orv::test
