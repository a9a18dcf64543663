/*
 * Escapes text for JSON output, parses JSON text with a nesting limit, and reads members of parsed
 * objects strictly. Any parse failure becomes JSONDecodingError with one fixed message. The
 * readers build their messages from kindOf and keyName, naming the expected kind, the key and the
 * kind found. Each optional reader uses member to treat a missing or null key as absent and then
 * calls the matching required reader, so each type check lives in one place.
 */
#include "support/JSON.h"

#include <type_traits>

#include <cmath>
#include <cstdio>

// The header spells JSONObject without the full library, and this check fails the build if the two
// types ever differ.
static_assert(std::is_same_v<orv::JSONObject, orv::JSON::object_t>);

namespace orv {

std::string jsonEscaped(std::string_view text, bool escapeSlash) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '/': out += escapeSlash ? "\\/" : "/"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

namespace {

constexpr const char* notJSON = "The given data was not valid JSON.";

// Readers of parsed values walk them recursively, so an answer nested deeper than any real one
// would exhaust the stack; like the platform's decoder, such text is refused.
constexpr int maximumNesting = 512;

}  // namespace

void withParsedJSON(std::string_view bytes, const std::function<void(const JSON&)>& use) { use(parseJSON(bytes)); }

JSON parseJSON(std::string_view bytes) {
  // The callback sees every parse event with its depth. Opening an object or array at
  // maximumNesting or deeper throws before the library goes further down.
  const JSON::parser_callback_t limitNesting = [](int depth, JSON::parse_event_t event, JSON&) {
    const bool opens = event == JSON::parse_event_t::object_start || event == JSON::parse_event_t::array_start;
    if (opens && depth >= maximumNesting) throw JSONDecodingError(notJSON);
    return true;
  };
  try {
    // The last two arguments turn exceptions on and refuse comments. A library exception is
    // rethrown below as JSONDecodingError; the nesting error is already one and passes through the
    // catch.
    return JSON::parse(bytes.begin(), bytes.end(), limitNesting, true, false);
  } catch (const JSON::exception&) {
    throw JSONDecodingError(notJSON);
  }
}

namespace json {

namespace {

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

std::string kindOf(const JSON& value) {
  switch (value.type()) {
    case JSON::value_t::null: return "null";
    case JSON::value_t::boolean: return "a boolean";
    case JSON::value_t::string: return "a string";
    case JSON::value_t::array: return "an array";
    case JSON::value_t::object: return "an object";
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned:
    case JSON::value_t::number_float: return "a number";
    default: return "something else";
  }
}

// Example message: Expected a string for key "name" but found a number.
[[noreturn]] void mismatch(const char* expected, const JSON& value, std::string_view what) {
  throw JSONDecodingError(std::string("Expected ") + expected + " for " + std::string(what) + " but found " +
                          kindOf(value) + ".");
}

std::string keyName(const char* key) { return "key " + quoted(key); }

std::optional<int64_t> integralValue(const JSON& value) {
  // is_number_integer is also true for unsigned values, so the signed branch must exclude them.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const uint64_t unsignedValue = value.get<uint64_t>();
    // 9223372036854775808 is one above INT64_MAX, has no int64 form, and is refused.
    if (unsignedValue > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(unsignedValue);
  }
  if (value.is_number_float()) {
    // 3.0 is an integer written with a fraction; 3.5 is not. From 2^53 on, a double no longer holds
    // every integer, so the parsed value may not be the one written.
    constexpr double exactLimit = 9007199254740992.0;
    const double real = value.get<double>();
    if (!std::isfinite(real) || std::trunc(real) != real || real <= -exactLimit || real >= exactLimit) {
      return std::nullopt;
    }
    return static_cast<int64_t>(real);
  }
  return std::nullopt;
}

}  // namespace

const JSON& requireObject(const JSON& value, std::string_view what) {
  if (!value.is_object()) mismatch("an object", value, what);
  return value;
}

const JSON* member(const JSON& object, const char* key) {
  requireObject(object);
  const auto found = object.find(key);
  // A null member counts as missing, which lets every optional reader accept an explicit null.
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

const JSON& requireMember(const JSON& object, const char* key) {
  requireObject(object);
  const auto found = object.find(key);
  if (found == object.end()) throw JSONDecodingError("No value associated with " + keyName(key) + ".");
  if (found->is_null()) throw JSONDecodingError("Expected a value for " + keyName(key) + " but found null.");
  return *found;
}

std::string asString(const JSON& value, std::string_view what) {
  if (!value.is_string()) mismatch("a string", value, what);
  return value.get<std::string>();
}

int64_t asInt(const JSON& value, std::string_view what) {
  // mismatch never returns, so nothing needs to follow it.
  if (auto integral = integralValue(value)) return *integral;
  mismatch("an integer", value, what);
}

std::string requireString(const JSON& object, const char* key) {
  return asString(requireMember(object, key), keyName(key));
}

std::optional<std::string> optionalString(const JSON& object, const char* key) {
  const JSON* value = member(object, key);
  if (!value) return std::nullopt;
  return asString(*value, keyName(key));
}

bool requireBool(const JSON& object, const char* key) {
  const JSON& value = requireMember(object, key);
  if (!value.is_boolean()) mismatch("a boolean", value, keyName(key));
  return value.get<bool>();
}

std::optional<bool> optionalBool(const JSON& object, const char* key) {
  // member filters out missing and null values. requireBool then looks the key up again and does
  // the type check, so a present value of another type still throws.
  if (!member(object, key)) return std::nullopt;
  return requireBool(object, key);
}

int64_t requireInt(const JSON& object, const char* key) { return asInt(requireMember(object, key), keyName(key)); }

std::optional<int64_t> optionalInt(const JSON& object, const char* key) {
  if (!member(object, key)) return std::nullopt;
  return requireInt(object, key);
}

int32_t requireInt32(const JSON& object, const char* key) {
  const int64_t value = requireInt(object, key);
  // Example: 2147483648 reads fine as int64 and is then refused here instead of wrapping.
  if (value < INT32_MIN || value > INT32_MAX) {
    throw JSONDecodingError("The number for " + keyName(key) + " does not fit a 32-bit integer.");
  }
  return static_cast<int32_t>(value);
}

double requireDouble(const JSON& object, const char* key) {
  const JSON& value = requireMember(object, key);
  if (!value.is_number()) mismatch("a number", value, keyName(key));
  // Every kind of number converts to double, so an integer member such as 7 reads as 7.0. Booleans
  // are not numbers and fail.
  return value.get<double>();
}

std::vector<std::string> requireStringArray(const JSON& object, const char* key) {
  const JSON& value = requireMember(object, key);
  if (!value.is_array()) mismatch("an array", value, keyName(key));
  std::vector<std::string> items;
  items.reserve(value.size());
  // The first element that is not a string throws with a message that names the key, and no
  // partial list is returned.
  for (const JSON& item : value) items.push_back(asString(item, "an element of " + keyName(key)));
  return items;
}

std::optional<std::vector<std::string>> optionalStringArray(const JSON& object, const char* key) {
  if (!member(object, key)) return std::nullopt;
  return requireStringArray(object, key);
}

std::map<std::string, std::string> requireStringMap(const JSON& object, const char* key) {
  const JSON& value = requireMember(object, key);
  if (!value.is_object()) mismatch("an object", value, keyName(key));
  std::map<std::string, std::string> entries;
  for (const auto& [name, item] : value.items()) {
    // The parsed object is a std::map, so names are unique and emplace never drops an entry. The
    // result comes out sorted by name.
    entries.emplace(name, asString(item, "member \"" + name + "\" of " + keyName(key)));
  }
  return entries;
}

}  // namespace json

}  // namespace orv
