#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

// The words in which the vault password screens show a failure of the password operations and of the
// forgotten-password reset, and in which the operator unlock screen shows the status line. Pure: no Qt.
namespace orv::ORVVaultPasswordCopy {

namespace Text {
inline constexpr std::string_view wrongPassword = "That password didn't unlock the vault. Check it and try again.";
inline constexpr std::string_view tooShort = "ORV password must be at least 8 characters.";
inline constexpr std::string_view mismatch = "Passwords do not match.";
inline constexpr std::string_view passwordNeeded = "Enter your ORV password to unlock the local vault.";
inline constexpr std::string_view identityNotVerified =
    "Orvane could not verify its local service. Use Repair & Restart, then try again.";
inline constexpr std::string_view couldNotUnlock =
    "The local service couldn't be unlocked. Try again, or use Repair & Restart from Advanced.";
inline constexpr std::string_view somethingWentWrong = "Something went wrong. Try again.";
}  // namespace Text

// A broker client error is worded from its status and the broker's own message, never from its
// description; any other error from its description, without a status.
std::string message(const std::exception& error);

// The user text of a failure with an optional HTTP status. The message may be a JSON object whose
// "error" string is the broker's words.
std::string message(std::optional<int> statusCode, std::string_view message);

}  // namespace orv::ORVVaultPasswordCopy
