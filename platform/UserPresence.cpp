/*
 * Supplies a presence check that reports no way to confirm the owner and refuses every prompt.
 */
#include "platform/UserPresence.h"

namespace orv::platform {

namespace {

class UnavailableUserPresence final : public UserPresence {
 public:
  bool canAuthenticateOwner() const override { return false; }
  bool canUseBiometrics() const override { return false; }

  std::unique_ptr<AuthenticationContext> evaluateOwner(const OwnerAuthenticationPrompt&) const override {
    // Callers should check canAuthenticateOwner first; reaching this always throws.
    throw UserPresenceError("No owner authentication is available on this computer.");
  }
};

}  // namespace

const UserPresence& defaultUserPresence() {
  static const UnavailableUserPresence presence;
  return presence;
}

}  // namespace orv::platform
