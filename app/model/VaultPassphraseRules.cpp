/*
 * Implements the two password checks. Each one trims first and throws, through badInput, a 400
 * BrokerClientError for the first rule it breaks.
 */
#include "app/model/VaultPassphraseRules.h"

#include "app/broker/BrokerClientError.h"
#include "support/Text.h"

namespace orv::VaultPassphraseRules {

namespace {

BrokerClientError badInput(std::string_view text) {
  return BrokerClientError::requestFailed(badInputStatus, std::string(text));
}

}  // namespace

std::string checkedNewPassphrase(std::string_view passphrase, std::string_view confirm) {
  const std::string_view password = trimmedView(passphrase);
  // Counting the trimmed view means padding never helps: "  abcdefg  " has 7 characters and is
  // refused.
  if (characterCount(password) < minimumCharacters) throw badInput(Text::tooShort);
  if (!canonicallyEqual(password, trimmedView(confirm))) throw badInput(Text::mismatch);
  return std::string(password);
}

std::string checkedUnlockPassphrase(std::string_view passphrase) {
  const std::string_view password = trimmedView(passphrase);
  // Input made only of whitespace trims to empty and is refused here.
  if (password.empty()) throw badInput(Text::emptyUnlock);
  return std::string(password);
}

}  // namespace orv::VaultPassphraseRules
