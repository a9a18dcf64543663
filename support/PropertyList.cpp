#include "support/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// A document the conversion will not keep; readPropertyList answers nothing for it.
struct RefusedDocument {};

// The conversion recurses once per level of containers, so the nesting is bounded before the stack is.
PlistValue fromNode(plist_t node, int depth) {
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
    case PLIST_STRING: {
      // Not the library's copying reader: it aborts the process on a string that holds a NUL
      // character, which a document can carry. Such a string is refused, and only its part up to the
      // NUL is ever touched (the library may keep no more than that).
      uint64_t length = 0;
      const char* value = plist_get_string_ptr(node, &length);
      if (!value) return PlistValue(std::string());
      const size_t textLength = std::strlen(value);
      if (textLength != length) throw RefusedDocument{};
      return PlistValue(std::string(value, textLength));
    }
    case PLIST_KEY: {
      char* value = nullptr;
      plist_get_key_val(node, &value);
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
      if (depth >= maximumPropertyListNesting) throw RefusedDocument{};
      PlistArray items;
      const uint32_t count = plist_array_get_size(node);
      items.reserve(count);
      for (uint32_t i = 0; i < count; ++i) items.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
      return PlistValue(std::move(items));
    }
    case PLIST_DICT: {
      if (depth >= maximumPropertyListNesting) throw RefusedDocument{};
      PlistDictionary entries;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      const std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        const std::unique_ptr<char, decltype(&std::free)> ownedKey(key, &std::free);
        if (!value) break;
        entries.insert_or_assign(key ? std::string(key) : std::string(), fromNode(value, depth + 1));
      }
      return PlistValue(std::move(entries));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return PlistValue(PlistUid{value});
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
        } else if constexpr (std::is_same_v<T, PlistUid>) {
          return plist_new_uid(v.value);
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

uint64_t bigEndian(const unsigned char* bytes, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// libplist unfolds every reference of a binary property list into a copy of its own and parses the
// nesting recursively: a few hundred bytes that refer to one array twice on each of forty levels would
// keep it busy for ever, and some thousands of levels overflow its stack. So before it sees binary
// bytes, the object graph is walked here, each object once and without recursion, and the document is
// refused when it would unfold to more values than it has bytes, nests containers deeper than the
// conversion keeps, refers to itself, has references that point nowhere, or holds a string with a NUL. A document
// without shared containers always fits: each value it unfolds to costs at least one byte of references.
bool binaryGraphIsBounded(std::string_view bytes) {
  constexpr size_t headerSize = 8;
  constexpr size_t trailerSize = 32;
  if (bytes.size() < headerSize + trailerSize) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* trailer = data + bytes.size() - trailerSize;
  const size_t offsetSize = trailer[6];
  const size_t referenceSize = trailer[7];
  const uint64_t objectCount = bigEndian(trailer + 8, 8);
  const uint64_t topObject = bigEndian(trailer + 16, 8);
  const uint64_t tableStart = bigEndian(trailer + 24, 8);
  const size_t objectsEnd = bytes.size() - trailerSize;
  if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8) return false;
  if (objectCount == 0 || topObject >= objectCount) return false;
  if (tableStart < headerSize || tableStart >= objectsEnd || (objectsEnd - tableStart) / offsetSize < objectCount) {
    return false;
  }
  const uint64_t unfoldLimit = bytes.size();

  // Where an object's references begin and how many it holds: none for a scalar, the elements of an
  // array or set, the keys and then the values of a dictionary.
  struct References {
    size_t position = 0;
    uint64_t count = 0;
    bool container = false;
  };
  const auto referencesOf = [&](uint64_t index) -> std::optional<References> {
    const uint64_t offset = bigEndian(data + tableStart + index * offsetSize, offsetSize);
    if (offset < headerSize || offset >= tableStart) return std::nullopt;
    const unsigned marker = data[offset];
    const unsigned kind = marker >> 4;
    const bool text = kind == 0x5 || kind == 0x6;
    if (!text && kind != 0xA && kind != 0xC && kind != 0xD) return References{};
    uint64_t count = marker & 0xF;
    size_t position = offset + 1;
    if (count == 0xF) {
      if (position >= tableStart || (data[position] >> 4) != 0x1) return std::nullopt;
      const size_t width = size_t{1} << (data[position] & 0xF);
      if (width > 8 || tableStart - position - 1 < width) return std::nullopt;
      count = bigEndian(data + position + 1, width);
      position += 1 + width;
    }
    if (text) {
      // An ASCII or UTF-16 string; one with a NUL character (a dictionary key above all) makes
      // libplist's reader abort the process.
      const size_t unitSize = kind == 0x6 ? 2 : 1;
      if ((tableStart - position) / unitSize < count) return std::nullopt;
      for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* unit = data + position + i * unitSize;
        if (std::all_of(unit, unit + unitSize, [](unsigned char byte) { return byte == 0; })) return std::nullopt;
      }
      return References{};
    }
    if (count > tableStart) return std::nullopt;
    if (kind == 0xD) count *= 2;
    if ((tableStart - position) / referenceSize < count) return std::nullopt;
    return References{position, count, true};
  };

  enum class Visit : uint8_t { unseen, onPath, done };
  std::vector<Visit> visit(objectCount, Visit::unseen);
  std::vector<uint64_t> unfolded(objectCount, 0);
  std::vector<int> height(objectCount, 0);
  struct Frame {
    uint64_t index;
    References references;
    uint64_t unfolded = 1;
    int childHeight = 0;
  };
  std::vector<Frame> path;
  const auto enter = [&](uint64_t index) {
    const auto references = referencesOf(index);
    if (!references) return false;
    visit[index] = Visit::onPath;
    path.push_back(Frame{index, *references});
    return path.size() <= static_cast<size_t>(maximumPropertyListNesting) + 1;
  };
  const auto addChild = [&](Frame& frame, uint64_t child) {
    frame.unfolded += unfolded[child];
    frame.childHeight = std::max(frame.childHeight, height[child]);
    return frame.unfolded <= unfoldLimit;
  };
  if (!enter(topObject)) return false;
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.references.count == 0) {
      const uint64_t index = frame.index;
      unfolded[index] = frame.unfolded;
      height[index] = frame.references.container ? frame.childHeight + 1 : 0;
      if (height[index] > maximumPropertyListNesting) return false;
      visit[index] = Visit::done;
      path.pop_back();
      if (!path.empty() && !addChild(path.back(), index)) return false;
      continue;
    }
    const uint64_t child = bigEndian(data + frame.references.position, referenceSize);
    frame.references.position += referenceSize;
    --frame.references.count;
    if (child >= objectCount || visit[child] == Visit::onPath) return false;
    if (visit[child] == Visit::done) {
      if (!addChild(frame, child)) return false;
    } else if (!enter(child)) {
      return false;
    }
  }
  return unfolded[topObject] <= unfoldLimit;
}

}  // namespace

std::optional<PlistValue> readPropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  if (bytes.starts_with("bplist00") && !binaryGraphIsBounded(bytes)) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  PlistHandle handle(root);
  try {
    return fromNode(root, 0);
  } catch (const RefusedDocument&) {
    return std::nullopt;
  }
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
