/*
 * Writes nlohmann JSON or ordered_json values as text in a chosen JSONStyle. Each call makes one
 * Writer, which appends to its string while walking the value recursively. write dispatches on the
 * value's type, array and object recurse with depth plus one, text checks UTF-8 and escapes, and
 * number formats doubles. take hands back the buffer. A value with no JSON form throws
 * JSONEncodingError, and no partial text is returned.
 */
#include "support/JSONWriter.h"

#include "support/Text.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orv {

namespace {

template <typename Value>
class Writer {
 public:
  explicit Writer(JSONStyle style) : style_(style) {}

  std::string take(const Value& value) {
    write(value, 0);
    // Moves the buffer out, so each Writer gives its text only once.
    return std::move(out_);
  }

 private:
  bool pretty() const { return style_.layout == JSONStyle::Layout::pretty; }

  void newline(size_t depth) {
    out_ += '\n';
    // The indent is two spaces per level, so depth 2 gives four spaces.
    out_.append(2 * depth, ' ');
  }

  void text(const std::string& value) {
    if (style_.strictUTF8 && !isValidUTF8(value)) throw JSONEncodingError("JSON text must be valid UTF-8.");
    out_ += '"';
    out_ += jsonEscaped(value, style_.escapeSlash);
    out_ += '"';
  }

  void number(double value) {
    if (!std::isfinite(value)) throw JSONEncodingError("JSON has no form for a number that is not finite.");
    // The shortest text that reads back as the same double; an integral value loses its ".0" as the
    // platform writes it.
    std::string written = Value(value).dump();
    // Example: 3.0 dumps as "3.0" and is written as "3", while 0.5 stays "0.5".
    if (written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0) written.resize(written.size() - 2);
    out_ += written;
  }

  void array(const Value& value, size_t depth) {
    out_ += '[';
    // In pretty layout an empty array becomes "[", a newline, the closing indent and "]", which is
    // the empty line the style describes.
    if (pretty()) out_ += '\n';
    bool first = true;
    for (const Value& element : value) {
      if (!first) out_ += pretty() ? ",\n" : ",";
      first = false;
      if (pretty()) out_.append(2 * (depth + 1), ' ');
      write(element, depth + 1);
    }
    if (pretty()) newline(depth);
    out_ += ']';
  }

  void object(const Value& value, size_t depth) {
    // Pointers into the value let sorting reorder members without copying them. They stay valid
    // because the value is not changed during the write.
    std::vector<std::pair<const std::string*, const Value*>> members;
    members.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
    if (style_.sortedKeys) {
      // std::string compares byte by byte as unsigned values, so "B" sorts before "a".
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    }
    out_ += '{';
    if (pretty()) out_ += '\n';
    bool first = true;
    for (const auto& [key, member] : members) {
      if (!first) out_ += pretty() ? ",\n" : ",";
      first = false;
      if (pretty()) out_.append(2 * (depth + 1), ' ');
      text(*key);
      out_ += pretty() ? " : " : ":";
      write(*member, depth + 1);
    }
    if (pretty()) newline(depth);
    out_ += '}';
  }

  void write(const Value& value, size_t depth) {
    using Type = typename Value::value_t;
    switch (value.type()) {
      case Type::null: out_ += "null"; return;
      case Type::boolean: out_ += value.template get<bool>() ? "true" : "false"; return;
      case Type::number_integer: out_ += std::to_string(value.template get<int64_t>()); return;
      case Type::number_unsigned: out_ += std::to_string(value.template get<uint64_t>()); return;
      case Type::number_float: number(value.template get<double>()); return;
      case Type::string: text(value.template get_ref<const std::string&>()); return;
      case Type::array: array(value, depth); return;
      case Type::object: object(value, depth); return;
      case Type::binary:
      // Binary values and discarded values fall through to the throw below.
      case Type::discarded: break;
    }
    throw JSONEncodingError("JSON has no form for this value.");
  }

  JSONStyle style_;
  std::string out_;
};

}  // namespace

std::string writeJSON(const JSON& value, JSONStyle style) { return Writer<JSON>(style).take(value); }

std::string writeJSON(const nlohmann::ordered_json& value, JSONStyle style) {
  return Writer<nlohmann::ordered_json>(style).take(value);
}

}  // namespace orv
