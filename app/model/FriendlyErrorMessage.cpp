/*
 * Turns an exception into a message for the user. A broker client error is first matched against
 * its status-line text and its HTTP status. Anything that step leaves open is matched by phrase
 * against the exception's what() text, which is returned unchanged when nothing matches.
 */
#include "app/model/FriendlyErrorMessage.h"

#include "app/broker/BrokerClientError.h"
#include "app/broker/BrokerErrorText.h"
#include "support/Text.h"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace orv {

namespace {

// Both sides are lowercased, so phrases match as plain substrings without regard to case.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> phrases) {
  const std::string folded = lowercased(text);
  for (std::string_view phrase : phrases) {
    if (folded.find(lowercased(phrase)) != std::string::npos) return true;
  }
  return false;
}

// The broker's own answer, when it says enough; nothing sends the caller on to the description.
std::optional<std::string> brokerAnswerText(const BrokerClientError& error) {
  const std::string message = brokerErrorText(error.message(), BrokerErrorReading::statusLine);
  if (containsAny(message, {"credential validation failed", "bad credentials", "invalid credentials"})) {
    return "The provider rejected that key. Check that it is active and has the required permissions, then try "
           "again.";
  }
  if (containsAny(message, {"local operator session required", "invalid or expired local operator session"})) {
    return "Unlock Orvane on this Mac, then try again.";
  }
  // Reached only when no phrase above matched, so a 401 whose text names an expired session still
  // gets the unlock message.
  if (error.status() == 401 || error.status() == 403) {
    return "Orvane could not authorize that request. Check the key or unlock the local vault, then try again.";
  }
  // A message that starts with '{' is not shown, nor is an empty one; both fall through to the
  // description.
  if (!message.empty() && !message.starts_with('{')) return message;
  return std::nullopt;
}

}  // namespace

std::string friendlyErrorMessage(const std::exception& error, bool legacyKeychainEnabled) {
  if (const auto* brokerError = dynamic_cast<const BrokerClientError*>(&error)) {
    if (std::optional<std::string> text = brokerAnswerText(*brokerError)) return *text;
  }
  const std::string description = error.what();
  if (containsAny(description, {"legacy keychain unlock is disabled"})) {
    return "Legacy macOS unlock is disabled. Use Repair & Restart to migrate ORV back to the local vault.";
  }
  if (containsAny(description,
                  {"operator bootstrap", "keychain permission", "user interaction is not allowed", "authorization"})) {
    // The flag picks between two wordings for the same matched phrases.
    return legacyKeychainEnabled
               ? "Legacy unlock permission required. Try unlocking the vault again and approve only if macOS says "
                 "Orvane."
               : "ORV could not unlock the local vault. Use Repair & Restart or open the logs from Advanced.";
  }
  if (containsAny(description, {"failed to fetch", "could not connect", "service unavailable"})) {
    return "Orvane local service is not reachable. Turn it on or use Repair & Restart.";
  }
  // An unmatched description is returned as it is, even when empty.
  return description;
}

}  // namespace orv
