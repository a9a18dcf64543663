#pragma once

#include "support/Text.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orv {

// Field-wise equality and hashing for broker records. A record opts in by listing its fields in order:
//   auto fields() const { return std::tie(id, name, ...); }
// Texts compare by canonical equivalence (and hash by their NFC form, so equal records hash alike),
// absent equals only absent, and arrays compare element by element in order.
template <typename T>
concept FieldwiseRecord = requires(const T& record) {
  record.fields();
};

namespace record_fields {

inline void combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline bool equal(const std::string& a, const std::string& b) { return canonicallyEqual(a, b); }
inline bool equal(bool a, bool b) { return a == b; }
inline bool equal(int64_t a, int64_t b) { return a == b; }
// Maps compare as maps: the same names with equal values, in any order.
template <typename Value>
bool equal(const std::map<std::string, Value>& a, const std::map<std::string, Value>& b) {
  return a == b;
}
template <FieldwiseRecord T>
bool equal(const T& a, const T& b);
template <typename T>
bool equal(const std::optional<T>& a, const std::optional<T>& b);
template <typename T>
bool equal(const std::vector<T>& a, const std::vector<T>& b);

inline std::size_t hash(const std::string& text) { return std::hash<std::string>{}(nfcNormalized(text)); }
inline std::size_t hash(bool value) { return std::hash<bool>{}(value); }
inline std::size_t hash(int64_t value) { return std::hash<int64_t>{}(value); }
// Member names only: equal maps have the same names, whatever form their equal values take.
template <typename Value>
std::size_t hash(const std::map<std::string, Value>& map) {
  std::size_t seed = map.size();
  for (const auto& entry : map) combine(seed, std::hash<std::string>{}(entry.first));
  return seed;
}
template <FieldwiseRecord T>
std::size_t hash(const T& record);
template <typename T>
std::size_t hash(const std::optional<T>& value);
template <typename T>
std::size_t hash(const std::vector<T>& values);

template <FieldwiseRecord T>
bool equal(const T& a, const T& b) {
  return std::apply(
      [&](const auto&... left) {
        return std::apply([&](const auto&... right) { return (equal(left, right) && ...); }, b.fields());
      },
      a.fields());
}

template <typename T>
bool equal(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || equal(*a, *b);
}

template <typename T>
bool equal(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!equal(a[i], b[i])) return false;
  }
  return true;
}

template <FieldwiseRecord T>
std::size_t hash(const T& record) {
  std::size_t seed = 0;
  std::apply([&](const auto&... field) { (combine(seed, hash(field)), ...); }, record.fields());
  return seed;
}

template <typename T>
std::size_t hash(const std::optional<T>& value) {
  std::size_t seed = value.has_value() ? 1 : 0;
  if (value) combine(seed, hash(*value));
  return seed;
}

template <typename T>
std::size_t hash(const std::vector<T>& values) {
  std::size_t seed = values.size();
  for (const T& value : values) combine(seed, hash(value));
  return seed;
}

}  // namespace record_fields

template <FieldwiseRecord T>
bool operator==(const T& a, const T& b) {
  return record_fields::equal(a, b);
}

template <FieldwiseRecord T>
std::size_t recordHash(const T& record) {
  return record_fields::hash(record);
}

// Hash functor for unordered containers of records.
struct RecordHash {
  template <FieldwiseRecord T>
  std::size_t operator()(const T& record) const {
    return recordHash(record);
  }
};

}  // namespace orv
