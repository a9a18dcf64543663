#pragma once

#include "support/JSONFwd.h"

#include <nlohmann/json.hpp>

namespace orv {

namespace json {

// Every element must decode; one bad element fails the whole list.
template <typename T>
std::vector<T> requireRecordArray(const JSON& object, const char* key) {
  const JSON& value = requireMember(object, key);
  if (!value.is_array()) throw JSONDecodingError(std::string("Expected an array for key \"") + key + "\".");
  std::vector<T> items;
  items.reserve(value.size());
  for (const JSON& item : value) items.push_back(T::decode(item));
  return items;
}

template <typename T>
std::optional<std::vector<T>> optionalRecordArray(const JSON& object, const char* key) {
  if (!member(object, key)) return std::nullopt;
  return requireRecordArray<T>(object, key);
}

}  // namespace json

}  // namespace orv
