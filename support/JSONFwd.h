#pragma once

// The JSON alias, the string escaper and the strict readers' declarations, without the JSON library
// itself: headers include this one, and only the sources that work with JSON values include JSON.h.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

using JSON = nlohmann::json;
// JSON::object_t, spelled so that it needs no complete JSON type (JSON.cpp checks that they agree).
using JSONObject = std::map<std::string, JSON, std::less<>>;

// Escapes text for a place between double quotes in JSON output. Backslash, double quote, tab,
// line feed and carriage return get their short escapes; every other control character becomes
// \u00XX so the result is always valid JSON. With `escapeSlash`, "/" is written as "\/" (the
// platform's pretty style does that). Everything else is copied unchanged.
std::string jsonEscaped(std::string_view text, bool escapeSlash = false);

// The text as a JSON string literal, quotes included.
inline std::string jsonQuoted(std::string_view text, bool escapeSlash = false) {
  return "\"" + jsonEscaped(text, escapeSlash) + "\"";
}

// A record or answer that does not decode: not JSON, a missing or null required member, or a member
// of another JSON type. The whole record fails; there are no partial records.
class JSONDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses JSON text strictly (UTF-8, no comments, no trailing garbage).
JSON parseJSON(std::string_view bytes);

// Parses like parseJSON and hands the value to `use`, for code that sees JSON only by reference.
void withParsedJSON(std::string_view bytes, const std::function<void(const JSON&)>& use);

// Decodes a record type that offers `static T decode(const JSON&)`.
template <typename T>
T decodeJSON(std::string_view bytes) {
  std::optional<T> decoded;
  withParsedJSON(bytes, [&decoded](const JSON& value) { decoded.emplace(T::decode(value)); });
  return std::move(*decoded);
}

// Strict member readers. A required member that is missing, null or of another JSON type throws
// JSONDecodingError; an optional one may be missing or null, but present with another type throws.
// Booleans are never numbers, numbers never booleans; integer members take only integral numbers
// whose value the text states exactly (see `asInt`).
namespace json {

const JSON& requireObject(const JSON& value, std::string_view what = "value");

std::string requireString(const JSON& object, const char* key);
std::optional<std::string> optionalString(const JSON& object, const char* key);
bool requireBool(const JSON& object, const char* key);
std::optional<bool> optionalBool(const JSON& object, const char* key);
int64_t requireInt(const JSON& object, const char* key);
std::optional<int64_t> optionalInt(const JSON& object, const char* key);
// A signed 32-bit member: an integer outside that range fails like any other mistyped member.
int32_t requireInt32(const JSON& object, const char* key);
double requireDouble(const JSON& object, const char* key);
std::vector<std::string> requireStringArray(const JSON& object, const char* key);
std::optional<std::vector<std::string>> optionalStringArray(const JSON& object, const char* key);
// An object whose members are all strings, as a map from member name to text.
std::map<std::string, std::string> requireStringMap(const JSON& object, const char* key);

// The member itself, present and not null (any type); nothing when missing or null.
const JSON* member(const JSON& object, const char* key);
const JSON& requireMember(const JSON& object, const char* key);

// Single values, for array elements and nested values.
std::string asString(const JSON& value, std::string_view what);
// A signed 64-bit integer. A number the parser keeps as a double (written with a fraction or an
// exponent, or an integer literal beyond 64 bits) counts only when it is integral and below 2^53 in
// magnitude, where the double still holds the written value: 2.0 reads as 2, while
// -9223372036854775809 and 9007199254740993.0 fail instead of turning into neighbouring integers.
int64_t asInt(const JSON& value, std::string_view what);

template <typename T>
T requireRecord(const JSON& object, const char* key) {
  return T::decode(requireMember(object, key));
}

template <typename T>
std::optional<T> optionalRecord(const JSON& object, const char* key) {
  const JSON* value = member(object, key);
  if (!value) return std::nullopt;
  return T::decode(*value);
}

}  // namespace json

}  // namespace orv
