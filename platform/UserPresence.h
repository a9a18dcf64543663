#pragma once

#include "platform/AuthenticationContext.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace orv::platform {

// The prompt asked for by `UserPresence::evaluateOwner`. The texts are shown by the system's own
// dialog; the reuse duration lets a biometric unlock of the computer within that many seconds
// count without a new touch.
struct OwnerAuthenticationPrompt {
  std::string reason;
  std::string fallbackTitle;
  std::chrono::seconds biometricReuseDuration{0};
};

// The user cancelled the prompt, or it failed; the description is the platform's own.
class UserPresenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Confirms that the owner of this computer is at it: a fingerprint or the account password.
// Availability is asked afresh on every call, as it can change (enrolment, a password set).
// Blocking: `evaluateOwner` waits for the user, so it never runs on the main thread.
class UserPresence {
 public:
  virtual ~UserPresence() = default;

  // Whether the owner can be confirmed at all (biometrics or the account password).
  virtual bool canAuthenticateOwner() const = 0;
  // Whether a biometric sensor is present and enrolled.
  virtual bool canUseBiometrics() const = 0;

  // Asks the owner with the prompt and returns the confirmed context, which a key backend accepts
  // for a key that needs user presence, so the user is not asked twice. Throws UserPresenceError
  // when the user cancels or the check fails.
  virtual std::unique_ptr<AuthenticationContext> evaluateOwner(const OwnerAuthenticationPrompt& prompt) const = 0;
};

// This computer's presence check. Linux offers no system prompt of this kind, so it reports that
// the owner cannot be confirmed; the callers' "cannot prompt" paths apply.
const UserPresence& defaultUserPresence();

}  // namespace orv::platform
