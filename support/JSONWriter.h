#pragma once

#include "support/JSON.h"

#include <stdexcept>
#include <string>

namespace orv {

// A value the writer cannot put into JSON text: text that is not well-formed UTF-8 (strict style), a
// number that is not finite, or binary data.
class JSONEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the writer lays JSON out. Strings always go through `jsonEscaped`: \" \\ \t \n \r short, other
// control characters as \u00xx, everything else as its own UTF-8 bytes.
struct JSONStyle {
  // compact: no whitespace anywhere. pretty: the platform's layout, one element per line, two blanks
  // of indent per level, " : " between key and value, an empty container as its brackets around an
  // empty line.
  enum class Layout { compact, pretty };
  Layout layout = Layout::compact;
  // Members in ascending byte order of their keys at every level (for UTF-8 that is code-point
  // order); otherwise in the value's own order, the field order of an ordered_json.
  bool sortedKeys = true;
  // "/" written as "\/".
  bool escapeSlash = false;
  // Strict throws JSONEncodingError on text that is not well-formed UTF-8; lenient writes its bytes
  // as they are, so different ill-formed texts still give different output.
  bool strictUTF8 = true;
};

// The form digests over JSON are taken of: compact, sorted, "/" as itself.
inline constexpr JSONStyle compactSortedJSON{};
inline constexpr JSONStyle compactSortedLenientJSON{.strictUTF8 = false};
// The platform's pretty-printed form with sorted keys, every "/" escaped.
inline constexpr JSONStyle prettySortedJSON{.layout = JSONStyle::Layout::pretty, .escapeSlash = true};

// The value as JSON text, without a trailing newline.
std::string writeJSON(const JSON& value, JSONStyle style = compactSortedJSON);
std::string writeJSON(const nlohmann::ordered_json& value, JSONStyle style = compactSortedJSON);

}  // namespace orv
