/*
 * Converts between the JSON library's values and BrokerJSONValue, and renders and hashes them.
 * decode and encoded recurse through objects and arrays, so nested values round-trip, except that
 * every number becomes a double. debugString writes a one-line display form, using shortestNumber
 * for numbers. hash starts from the case index and mixes in the payload through combine, so values
 * that compare equal hash equal, -0.0 and 0.0 included.
 */
#include "app/broker/BrokerJSONValue.h"
#include "support/JSON.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <system_error>

namespace orv {

BrokerJSONValue BrokerJSONValue::decode(const JSON& value) {
  switch (value.type()) {
    case JSON::value_t::boolean: return boolean(value.get<bool>());
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned:
    // Integer, unsigned and float all become one double, so integers past 2^53 are rounded:
    // 9007199254740993 decodes as 9007199254740992.
    case JSON::value_t::number_float: return number(value.get<double>());
    case JSON::value_t::string: return string(value.get<std::string>());
    case JSON::value_t::object: {
      Object members;
      // Members go into a std::map, so they are held sorted by name whatever order the JSON had.
      for (const auto& [name, member] : value.items()) members.emplace(name, decode(member));
      return object(std::move(members));
    }
    case JSON::value_t::array: {
      Array elements;
      elements.reserve(value.size());
      for (const JSON& element : value) elements.push_back(decode(element));
      return array(std::move(elements));
    }
    // Every other type, null included, decodes as null.
    default: return null();
  }
}

JSON BrokerJSONValue::encoded() const {
  switch (kind()) {
    case Kind::string: return std::get<std::string>(payload_);
    case Kind::number: return std::get<double>(payload_);
    case Kind::boolean: return std::get<bool>(payload_);
    case Kind::object: {
      JSON members = JSON::object();
      for (const auto& [name, member] : std::get<Object>(payload_)) members[name] = member.encoded();
      return members;
    }
    case Kind::array: {
      JSON elements = JSON::array();
      for (const BrokerJSONValue& element : std::get<Array>(payload_)) elements.push_back(element.encoded());
      return elements;
    }
    case Kind::null: break;
  }
  return nullptr;
}

namespace {

// The shortest text that reads back as the same double. Ordinary magnitudes are written out in
// full so that 1000000 shows as "1000000.0" rather than "1e+06"; the extremes use an exponent.
std::string shortestNumber(double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  // Zero and magnitudes from 1e-4 up to 2^53 use fixed notation, and everything else uses
  // scientific. to_chars without a precision gives the shortest round-trip form in either format.
  // Examples: 0.5 gives "0.5", 1e20 gives "1e+20", and NaN or infinity fail the range test and
  // print as "nan" or "inf".
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);  // 2^53
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  // 1e6 prints as "1000000" and gains ".0". -0.0 falls in the plain range and shows as "-0.0".
  if (plain && text.find('.') == std::string::npos) text += ".0";
  return text;
}

void combine(std::size_t& seed, std::size_t value) {
  // The seed is mixed with shifted copies of itself, so the result depends on the order of calls;
  // array elements rely on that.
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::string BrokerJSONValue::debugString() const {
  switch (kind()) {
    case Kind::string: return std::get<std::string>(payload_);
    case Kind::number: return shortestNumber(std::get<double>(payload_));
    case Kind::boolean: return std::get<bool>(payload_) ? "true" : "false";
    case Kind::object: {
      // std::map orders names bytewise, which for UTF-8 is the order of their code points.
      std::string text = "{";
      const char* separator = "";
      for (const auto& [name, member] : std::get<Object>(payload_)) {
        text += separator + name + ": " + member.debugString();
        separator = ", ";
      }
      return text + "}";
    }
    case Kind::array: {
      std::string text = "[";
      const char* separator = "";
      for (const BrokerJSONValue& element : std::get<Array>(payload_)) {
        text += separator + element.debugString();
        separator = ", ";
      }
      return text + "]";
    }
    case Kind::null: break;
  }
  return "null";
}

std::size_t BrokerJSONValue::hash() const {
  // Starting from the case index keeps apart cases that combine nothing, such as an empty array
  // (index 4) and null (index 5).
  std::size_t seed = payload_.index();
  switch (kind()) {
    case Kind::string: combine(seed, std::hash<std::string>{}(std::get<std::string>(payload_))); break;
    case Kind::number: {
      const double value = std::get<double>(payload_);
      // 0.0 is used for both zeros because -0.0 == 0.0 but their bit patterns differ.
      combine(seed, std::hash<double>{}(value == 0 ? 0.0 : value));  // -0.0 equals 0.0
      break;
    }
    case Kind::boolean: combine(seed, std::get<bool>(payload_) ? 1 : 0); break;
    case Kind::object: {
      // A sum does not depend on the order the members are visited in.
      std::size_t members = 0;
      for (const auto& [name, member] : std::get<Object>(payload_)) {
        std::size_t entry = std::hash<std::string>{}(name);
        // Each name is mixed with its value before summing, so {"a":1,"b":2} and {"a":2,"b":1}
        // generally differ. The size_t sum wraps on overflow.
        combine(entry, member.hash());
        members += entry;
      }
      combine(seed, members);
      break;
    }
    case Kind::array:
      // Elements are combined in order, so [1,2] and [2,1] generally hash apart.
      for (const BrokerJSONValue& element : std::get<Array>(payload_)) combine(seed, element.hash());
      break;
    case Kind::null: break;
  }
  return seed;
}

}  // namespace orv
