#pragma once

// The one form every UI-QA record shares. A record is a plain aggregate that lists its fields once, in
// field order, as a table of JSON keys and members:
//
//   static constexpr auto fields() {
//     return std::tuple{field("schema", &MacUiQaLease::schema), field("leaseId", &MacUiQaLease::leaseId), ...};
//   }
//   friend bool operator==(const MacUiQaLease& a, const MacUiQaLease& b) { return recordsEqual(a, b); }
//
// and reads, writes and compares through that table:
// - reading requires every member (missing, null or of another JSON type fails the whole record with
//   JSONDecodingError naming the key; an integer must fit its field's width) and ignores other members;
//   values are not checked here, the validation reports them;
// - writing gives an ordered_json with the members in field order;
// - equality compares field by field: texts by Unicode canonical equivalence, instants exactly, lists
//   element by element, maps as sets of entries, nested records by their own table.
// Field types: std::string, int64_t, int32_t, bool, Instant, TextList, TextMap and nested records.

#include "core/uiqa/records/MacUiQaInstant.h"
#include "support/JSON.h"
#include "support/Text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orv::uiqa {

using TextList = std::vector<std::string>;
using TextMap = std::map<std::string, std::string>;

// One row of a record's field table: the JSON key and the member it reads and writes.
template <typename Record, typename Value>
struct MacUiQaField {
  const char* key;
  Value Record::*member;
};

template <typename Record, typename Value>
constexpr MacUiQaField<Record, Value> field(const char* key, Value Record::*member) {
  return {key, member};
}

template <typename Record>
concept MacUiQaRecord = requires {
  Record::fields();
};

template <MacUiQaRecord Record>
Record decodeRecord(const JSON& value, const MacUiQaDateCodec& dates = iso8601DateCodec());
template <MacUiQaRecord Record>
nlohmann::ordered_json encodeRecord(const Record& record, const MacUiQaDateCodec& dates = iso8601DateCodec());
template <MacUiQaRecord Record>
bool recordsEqual(const Record& a, const Record& b);

// Makes the blank record the reader fills. A record that only its JSON form may make keeps its default
// constructor private and befriends this.
struct MacUiQaRecordAccess {
  template <typename Record>
  static Record blank() {
    return Record{};
  }
};

namespace record_form {

inline std::string keyName(const char* key) { return std::string("key \"") + key + "\""; }

inline void read(const JSON& object, const char* key, std::string& out, const MacUiQaDateCodec&) {
  out = json::requireString(object, key);
}
inline void read(const JSON& object, const char* key, int64_t& out, const MacUiQaDateCodec&) {
  out = json::requireInt(object, key);
}
inline void read(const JSON& object, const char* key, int32_t& out, const MacUiQaDateCodec&) {
  out = json::requireInt32(object, key);
}
inline void read(const JSON& object, const char* key, bool& out, const MacUiQaDateCodec&) {
  out = json::requireBool(object, key);
}
inline void read(const JSON& object, const char* key, Instant& out, const MacUiQaDateCodec& dates) {
  out = dates.decode(json::requireMember(object, key), keyName(key));
}
inline void read(const JSON& object, const char* key, TextList& out, const MacUiQaDateCodec&) {
  out = json::requireStringArray(object, key);
}
inline void read(const JSON& object, const char* key, TextMap& out, const MacUiQaDateCodec&) {
  out = json::requireStringMap(object, key);
}
template <MacUiQaRecord Nested>
void read(const JSON& object, const char* key, Nested& out, const MacUiQaDateCodec& dates) {
  const JSON& value = json::requireMember(object, key);
  json::requireObject(value, keyName(key));
  out = decodeRecord<Nested>(value, dates);
}

inline nlohmann::ordered_json written(const std::string& value, const MacUiQaDateCodec&) { return value; }
inline nlohmann::ordered_json written(int64_t value, const MacUiQaDateCodec&) { return value; }
inline nlohmann::ordered_json written(int32_t value, const MacUiQaDateCodec&) { return value; }
inline nlohmann::ordered_json written(bool value, const MacUiQaDateCodec&) { return value; }
inline nlohmann::ordered_json written(Instant value, const MacUiQaDateCodec& dates) { return dates.encode(value); }
inline nlohmann::ordered_json written(const TextList& value, const MacUiQaDateCodec&) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const std::string& item : value) out.push_back(item);
  return out;
}
inline nlohmann::ordered_json written(const TextMap& value, const MacUiQaDateCodec&) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, text] : value) out[name] = text;
  return out;
}
template <MacUiQaRecord Nested>
nlohmann::ordered_json written(const Nested& value, const MacUiQaDateCodec& dates) {
  return encodeRecord(value, dates);
}

inline bool equal(const std::string& a, const std::string& b) { return canonicallyEqual(a, b); }
inline bool equal(int64_t a, int64_t b) { return a == b; }
inline bool equal(int32_t a, int32_t b) { return a == b; }
inline bool equal(bool a, bool b) { return a == b; }
inline bool equal(Instant a, Instant b) { return a == b; }
inline bool equal(const TextList& a, const TextList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return canonicallyEqual(x, y); });
}
// Maps are sets of entries: two maps are equal when their entries pair up, keys and values compared
// as texts (so a key may be spelt precomposed on one side and decomposed on the other).
inline bool equal(const TextMap& a, const TextMap& b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  const auto entries = [](const TextMap& map) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(map.size());
    for (const auto& [name, text] : map) out.emplace_back(canonicalForm(name), canonicalForm(text));
    std::sort(out.begin(), out.end());
    return out;
  };
  return entries(a) == entries(b);
}
template <MacUiQaRecord Nested>
bool equal(const Nested& a, const Nested& b) {
  return recordsEqual(a, b);
}

}  // namespace record_form

// Reads a record from a JSON object; `dates` reads its instants.
template <MacUiQaRecord Record>
Record decodeRecord(const JSON& value, const MacUiQaDateCodec& dates) {
  json::requireObject(value, "a record");
  Record record = MacUiQaRecordAccess::blank<Record>();
  std::apply([&](const auto&... row) { (record_form::read(value, row.key, record.*(row.member), dates), ...); },
             Record::fields());
  return record;
}

// Writes a record as a JSON object in field order; `dates` writes its instants, and its error passes
// through unchanged.
template <MacUiQaRecord Record>
nlohmann::ordered_json encodeRecord(const Record& record, const MacUiQaDateCodec& dates) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  std::apply([&](const auto&... row) { ((out[row.key] = record_form::written(record.*(row.member), dates)), ...); },
             Record::fields());
  return out;
}

template <MacUiQaRecord Record>
bool recordsEqual(const Record& a, const Record& b) {
  return std::apply([&](const auto&... row) { return (record_form::equal(a.*(row.member), b.*(row.member)) && ...); },
                    Record::fields());
}

}  // namespace orv::uiqa
