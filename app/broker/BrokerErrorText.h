#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// How the broker's words are read out of an error text that may be a JSON object. Readers differ in
// which members they read, whether they trim them, how long the result may be and what stands for a
// text with nothing to show; the named readings below are the ones in use.
struct BrokerErrorReading {
  // What a string member's words become.
  enum class MemberWords {
    asSent,              // unchanged, blank or not
    trimmed,             // trimmed, possibly to nothing
    trimmedUnlessBlank,  // trimmed; a blank member counts as none, and the whole text is shown
  };

  // Whether the text is trimmed before it is read as JSON (only Unicode blanks around an object make
  // a difference: JSON itself allows the ASCII ones).
  bool parsesTrimmedText = true;
  // Without a string "error", a string "message" is read.
  bool readsMessage = false;
  MemberWords memberWords = MemberWords::trimmed;
  // The result is cut to this many characters (never inside one).
  std::optional<std::size_t> maximumCharacters{};
  // Shown instead of a whole text that is blank or not UTF-8; without it the trimmed text stands.
  std::optional<std::string_view> nothingToShow{};

  // The message of a failed answer, from its body: a non-blank "error", else the whole body; a
  // blank or unreadable body reads as a fixed text. Cut short for the status line.
  static const BrokerErrorReading failedAnswer;
  // A broker message worded for the status line: "error" as sent, else "message", else the text.
  static const BrokerErrorReading statusLine;
  // A broker message worded for the vault password screens: "error" trimmed, else the text.
  static const BrokerErrorReading vaultPassword;
};

inline constexpr BrokerErrorReading BrokerErrorReading::failedAnswer{
    .parsesTrimmedText = false,
    .memberWords = MemberWords::trimmedUnlessBlank,
    .maximumCharacters = 1000,
    .nothingToShow = "Broker request failed",
};
inline constexpr BrokerErrorReading BrokerErrorReading::statusLine{
    .readsMessage = true,
    .memberWords = MemberWords::asSent,
};
inline constexpr BrokerErrorReading BrokerErrorReading::vaultPassword{
    .memberWords = MemberWords::trimmed,
};

// The broker's words in `text`: a member of a JSON object as `reading` says, else the text itself,
// trimmed of whitespace and newlines. A text that is not a JSON object is never an error here.
std::string brokerErrorText(std::string_view text, const BrokerErrorReading& reading);

}  // namespace orv
