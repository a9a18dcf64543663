#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// The checks the application itself makes on a vault password before any of it goes to the broker.
// A broken rule is thrown as BrokerClientError with status 400 and the rule's text, so that the
// password screens handle it like the broker's own refusals. The password is compared and counted
// after trimming, and only the trimmed form is ever sent.
namespace VaultPassphraseRules {

inline constexpr int badInputStatus = 400;
// User-perceived characters (grapheme clusters), after trimming.
inline constexpr int64_t minimumCharacters = 8;

namespace Text {
inline constexpr std::string_view tooShort = "Vault passphrase must be at least 8 characters";
inline constexpr std::string_view mismatch = "Vault passphrases do not match";
inline constexpr std::string_view emptyUnlock = "Enter your ORV password to unlock";
}  // namespace Text

// A new password and its confirmation: the trimmed password when it is long enough and the trimmed
// confirmation is canonically equal to it (letter case significant). The length is checked first.
std::string checkedNewPassphrase(std::string_view passphrase, std::string_view confirm);

// An unlock password: the trimmed password unless nothing is left.
std::string checkedUnlockPassphrase(std::string_view passphrase);

}  // namespace VaultPassphraseRules

}  // namespace orv
