#pragma once

#include "platform/UserPresence.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orv::test {

// A presence check with chosen availability and outcome. A confirmed prompt returns a context that
// SoftwareKeyBackend accepts for a key that needs user presence. Every prompt is counted and the
// last one kept, so tests can show that a prompt happened, or did not, and with which texts.
class FakeUserPresence : public platform::UserPresence {
 public:
  bool canAuthenticateOwner() const override { return ownerAvailable; }
  bool canUseBiometrics() const override { return biometricsAvailable; }
  std::unique_ptr<platform::AuthenticationContext> evaluateOwner(
      const platform::OwnerAuthenticationPrompt& prompt) const override;

  platform::OwnerAuthenticationPrompt lastPrompt() const;

  bool ownerAvailable = true;
  bool biometricsAvailable = false;
  // When set, the prompt fails with this text, as a cancelled prompt does.
  std::optional<std::string> failure;
  // Runs while the prompt is "shown"; lets a test hold it open.
  std::function<void()> whilePrompting;

  mutable std::atomic<int> prompts{0};

 private:
  mutable std::mutex mutex_;
  mutable platform::OwnerAuthenticationPrompt lastPrompt_;
};

}  // namespace orv::test
