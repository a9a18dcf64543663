/*
 * Records each owner prompt, runs the test's hook, then either throws the set failure or returns a
 * `ConfirmedPresence` context.
 */
#include "tests/support/FakeUserPresence.h"

#include "tests/support/SoftwareKeyBackend.h"

namespace orv::test {

std::unique_ptr<platform::AuthenticationContext> FakeUserPresence::evaluateOwner(
    const platform::OwnerAuthenticationPrompt& prompt) const {
  ++prompts;
  {
    const std::lock_guard lock(mutex_);
    lastPrompt_ = prompt;
  }
  // The prompt is already counted and recorded here, so a test holding the hook open can check
  // both.
  if (whilePrompting) whilePrompting();
  if (failure) throw platform::UserPresenceError(*failure);
  return std::make_unique<ConfirmedPresence>();
}

platform::OwnerAuthenticationPrompt FakeUserPresence::lastPrompt() const {
  const std::lock_guard lock(mutex_);
  return lastPrompt_;
}

}  // namespace orv::test
