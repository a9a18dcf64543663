#include "support/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

namespace orv {

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

PlistValue fromNode(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PlistValue(value != 0);
    }
    case PLIST_UINT: {
      // libplist keeps every integer as unsigned 64 bits; negative numbers come back two's-complement.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return PlistValue(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PlistValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* value = nullptr;
      if (plist_get_node_type(node) == PLIST_KEY) {
        plist_get_key_val(node, &value);
      } else {
        plist_get_string_val(node, &value);
      }
      std::string text = value ? value : "";
      std::free(value);
      return PlistValue(std::move(text));
    }
    case PLIST_DATA: {
      char* value = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &value, &length);
      PlistData bytes(reinterpret_cast<uint8_t*>(value), reinterpret_cast<uint8_t*>(value) + length);
      std::free(value);
      return PlistValue(std::move(bytes));
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return PlistValue(PlistDate{static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6});
    }
    case PLIST_ARRAY: {
      PlistArray items;
      const uint32_t count = plist_array_get_size(node);
      items.reserve(count);
      for (uint32_t i = 0; i < count; ++i) items.push_back(fromNode(plist_array_get_item(node, i)));
      return PlistValue(std::move(items));
    }
    case PLIST_DICT: {
      PlistDictionary entries;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (!value) {
          std::free(key);
          break;
        }
        entries.insert_or_assign(key ? std::string(key) : std::string(), fromNode(value));
        std::free(key);
      }
      std::free(iterator);
      return PlistValue(std::move(entries));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return PlistValue(static_cast<int64_t>(value));
    }
    default: return PlistValue(std::string());
  }
}

plist_t toNode(const PlistValue& value) {
  return std::visit(
      [](const auto& v) -> plist_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return plist_new_string(v.c_str());
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return plist_new_uint(static_cast<uint64_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return plist_new_real(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return plist_new_bool(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, PlistDate>) {
          const double whole = std::floor(v.secondsSinceReferenceDate);
          return plist_new_date(static_cast<int32_t>(whole),
                                static_cast<int32_t>(std::lround((v.secondsSinceReferenceDate - whole) * 1e6)));
        } else if constexpr (std::is_same_v<T, PlistData>) {
          return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
        } else if constexpr (std::is_same_v<T, PlistArray>) {
          plist_t array = plist_new_array();
          for (const auto& item : v) plist_array_append_item(array, toNode(item));
          return array;
        } else {
          plist_t dict = plist_new_dict();
          for (const auto& [key, item] : v) plist_dict_set_item(dict, key.c_str(), toNode(item));
          return dict;
        }
      },
      value.storage());
}

}  // namespace

std::optional<PlistValue> readPropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  PlistHandle handle(root);
  return fromNode(root);
}

std::optional<PlistDictionary> readPropertyListDictionaryFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  auto value = readPropertyList(bytes);
  if (!value || !value->dictionary()) return std::nullopt;
  return *value->dictionary();
}

std::string writePropertyList(const PlistValue& value, PlistFormat format) {
  PlistHandle root(toNode(value));
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == PlistFormat::xml) {
    plist_to_xml(root.get(), &bytes, &length);
  } else {
    plist_to_bin(root.get(), &bytes, &length);
  }
  std::string out = bytes ? std::string(bytes, length) : std::string();
  std::free(bytes);
  return out;
}

}  // namespace orv
