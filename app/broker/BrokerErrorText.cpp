/*
 * Reads the broker's words out of an error body. memberText tries the body as a JSON object and
 * takes its "error" member, or "message" where the reading allows, shaped as the reading says.
 * When that yields nothing, brokerErrorText uses the trimmed whole text, or the reading's fixed
 * text for blank or non-UTF-8 input. cut shortens either result.
 */
#include "app/broker/BrokerErrorText.h"

#include "support/JSON.h"
#include "support/Text.h"

namespace orv {

namespace {

using MemberWords = BrokerErrorReading::MemberWords;

const std::string* stringMember(const JSON& object, const char* name) {
  const auto member = object.find(name);
  // A member that is not a string counts as absent, so {"error": 5} falls through to "message" or
  // to the whole text.
  return member != object.end() && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

// The words of the member the reading takes from a JSON object; nothing sends the caller on to the
// whole text.
std::optional<std::string> memberText(std::string_view text, const BrokerErrorReading& reading) {
  JSON value;
  try {
    value = parseJSON(text);
  } catch (const std::exception&) {
    return std::nullopt;  // not JSON: the text is the message
  }
  if (!value.is_object()) return std::nullopt;
  const std::string* words = stringMember(value, "error");
  if (!words && reading.readsMessage) words = stringMember(value, "message");
  if (!words) return std::nullopt;
  switch (reading.memberWords) {
    case MemberWords::asSent: return *words;
    case MemberWords::trimmed: return trimmed(*words);
    case MemberWords::trimmedUnlessBlank: break;
  }
  // trimmedUnlessBlank: {"error":"  "} counts as no member, so the whole body is shown instead.
  std::string shown = trimmed(*words);
  if (shown.empty()) return std::nullopt;
  return shown;
}

std::string cut(std::string text, const BrokerErrorReading& reading) {
  if (reading.maximumCharacters) text = std::string(leadingCharacters(text, *reading.maximumCharacters));
  return text;
}

}  // namespace

std::string brokerErrorText(std::string_view text, const BrokerErrorReading& reading) {
  std::string whole = trimmed(text);
  if (std::optional<std::string> member =
          memberText(reading.parsesTrimmedText ? std::string_view(whole) : text, reading)) {
    return cut(std::move(*member), reading);
  }
  // These fixed-text cases apply only when nothingToShow is set. A usable member has already been
  // returned above, even from a body these tests would reject.
  if (reading.nothingToShow && !isValidUTF8(text)) return std::string(*reading.nothingToShow);
  if (reading.nothingToShow && whole.empty()) return std::string(*reading.nothingToShow);
  return cut(std::move(whole), reading);
}

}  // namespace orv
