// The user texts of vault password failures, from a status and a message or from any error.
#include "app/broker/BrokerClientError.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace orv {
namespace {

using namespace ORVVaultPasswordCopy;

TEST(ORVVaultPasswordCopy, WordsEachStatusAndMessage) {
  const struct {
    std::optional<int> status;
    std::string message;
    std::string_view expected;
  } cases[] = {
      {401, "invalid local operator passphrase", Text::wrongPassword},
      {std::nullopt, "  Invalid LOCAL operator passphrase\n", Text::wrongPassword},
      {std::nullopt, R"(  {"error":"  INCORRECT VAULT PASSPHRASE "} )", Text::wrongPassword},
      // A refusal that names the password is a wrong password, whatever else it says.
      {401, "Operator passphrase is required", Text::wrongPassword},
      {403, "Passphrase rejected", Text::wrongPassword},
      {401, "Vault passphrase must be at least 8 characters", Text::wrongPassword},
      // Without a refusal's status the same words say what they say.
      {std::nullopt, "Operator passphrase is required", Text::passwordNeeded},
      {400, "Vault passphrase must be at least 8 characters", Text::tooShort},
      {std::nullopt, "passphrase must be at least 12 characters", Text::tooShort},
      {400, "Vault passphrases do not match", Text::mismatch},
      {std::nullopt, R"({"error":"Passphrases do not match"})", Text::mismatch},
      {401, "Local broker identity could not be verified", Text::identityNotVerified},
      // JSON without a usable "error" string.
      {400, R"({"error":42})", Text::couldNotUnlock},
      {400, R"({"message":"vault sealed"})", Text::couldNotUnlock},
      {std::nullopt, "{", Text::couldNotUnlock},
      {std::nullopt, R"({"error":"{\"nested\":true}"})", Text::couldNotUnlock},
      {std::nullopt, "Broker request failed with HTTP 500: x", Text::couldNotUnlock},
      {std::nullopt, "", Text::somethingWentWrong},
      {500, " \t\n", Text::somethingWentWrong},
      {400, R"({"error":"   "})", Text::somethingWentWrong},
      // Anything else is shown as it came, trimmed and in its own letter case.
      {500, "Passphrase store offline", "Passphrase store offline"},
      {std::nullopt, "Passphrase store offline", "Passphrase store offline"},
      {400, "Enter your ORV password to unlock", "Enter your ORV password to unlock"},
      {503, R"( {"error":" Vault Busy "})", "Vault Busy"},
      {std::nullopt, R"(["invalid"])", R"(["invalid"])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(c.status, c.message), c.expected)
        << (c.status ? std::to_string(*c.status) : "no status") << " " << c.message;
  }
}

TEST(ORVVaultPasswordCopy, ReadsABrokerErrorsStatusAndMessageAndAnyOtherErrorsDescription) {
  // Its description ("Broker request failed with HTTP 500: ...") would read as the generic text.
  EXPECT_EQ(message(BrokerClientError::requestFailed(500, "Vault is sealed")), "Vault is sealed");
  EXPECT_EQ(message(BrokerClientError::requestFailed(401, "Operator passphrase is required")), Text::wrongPassword);
  EXPECT_EQ(message(std::runtime_error("Operator passphrase is required")), Text::passwordNeeded);
  EXPECT_EQ(message(std::runtime_error("This read-only QA harness cannot change the Orvane service.")),
            "This read-only QA harness cannot change the Orvane service.");
  EXPECT_EQ(message(std::runtime_error("Broker request failed with HTTP 502: gateway")), Text::couldNotUnlock);
}

}  // namespace
}  // namespace orv
