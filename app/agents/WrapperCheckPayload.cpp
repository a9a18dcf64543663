/*
 * Decodes the agent launcher's check output: trims it, parses it as JSON and reads five optional
 * members from an object that must be there.
 */
#include "app/agents/WrapperCheckPayload.h"

#include "support/JSON.h"
#include "support/Text.h"

namespace orv {

// Empty text returns nothing without parsing. A `JSONDecodingError` thrown by parsing, by a
// non-object or by a member of the wrong type also becomes nothing; other exceptions propagate.
std::optional<WrapperCheckPayload> WrapperCheckPayload::decode(std::string_view output) {
  const std::string_view text = trimmedView(output);
  if (text.empty()) return std::nullopt;
  try {
    std::optional<WrapperCheckPayload> payload;
    withParsedJSON(text, [&payload](const JSON& value) {
      const JSON& object = json::requireObject(value, "launcher check");
      payload = WrapperCheckPayload{
          .present = json::optionalBool(object, "present"),
          .brokerAccepted = json::optionalBool(object, "brokerAccepted"),
          .status = json::optionalString(object, "status"),
          .reason = json::optionalString(object, "reason"),
          .hint = json::optionalString(object, "hint"),
      };
    });
    return payload;
  } catch (const JSONDecodingError&) {
    return std::nullopt;
  }
}

}  // namespace orv
