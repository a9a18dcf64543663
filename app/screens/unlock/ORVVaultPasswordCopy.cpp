#include "app/screens/unlock/ORVVaultPasswordCopy.h"

#include "app/broker/BrokerClientError.h"
#include "app/broker/BrokerErrorText.h"
#include "support/Text.h"

namespace orv::ORVVaultPasswordCopy {

namespace {

bool contains(std::string_view text, std::string_view phrase) { return text.find(phrase) != std::string_view::npos; }

}  // namespace

std::string message(const std::exception& error) {
  if (const auto* refusal = dynamic_cast<const BrokerClientError*>(&error)) {
    return message(refusal->status(), refusal->message());
  }
  return message(std::nullopt, error.what());
}

std::string message(std::optional<int> statusCode, std::string_view message) {
  const std::string e = brokerErrorText(message, BrokerErrorReading::vaultPassword);
  const std::string l = lowercased(e);
  const bool authorityRefused = statusCode && (*statusCode == 401 || *statusCode == 403);

  if (contains(l, "invalid local operator passphrase")) return std::string(Text::wrongPassword);
  if (contains(l, "incorrect vault passphrase")) return std::string(Text::wrongPassword);
  // Only with a refusal's status: the same words on the status line ask for the password (below).
  if (authorityRefused && contains(l, "passphrase")) return std::string(Text::wrongPassword);
  // Also the vault's own "vault passphrase must be..." and "vault passphrases do not match".
  if (contains(l, "passphrase must be at least")) return std::string(Text::tooShort);
  if (contains(l, "passphrases do not match")) return std::string(Text::mismatch);
  if (contains(l, "operator passphrase is required")) return std::string(Text::passwordNeeded);
  if (contains(l, "local broker identity could not be verified")) return std::string(Text::identityNotVerified);
  // JSON without a usable "error" string is nothing to show a user.
  if (l.starts_with('{')) return std::string(Text::couldNotUnlock);
  if (contains(l, "broker request failed with http")) return std::string(Text::couldNotUnlock);
  if (!e.empty()) return e;
  return std::string(Text::somethingWentWrong);
}

}  // namespace orv::ORVVaultPasswordCopy
