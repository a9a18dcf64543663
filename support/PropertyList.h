#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;
using PlistData = std::vector<uint8_t>;

// A date as property lists keep it: seconds since 2001-01-01 00:00:00 UTC.
struct PlistDate {
  double secondsSinceReferenceDate = 0;
  friend bool operator==(const PlistDate&, const PlistDate&) = default;
};

// An object reference of a keyed archive (binary property lists only). A kind of its own: it is never
// an integer, whatever number it holds.
struct PlistUid {
  uint64_t value = 0;
  friend bool operator==(const PlistUid&, const PlistUid&) = default;
};

// One property-list value: string, integer, real, boolean, date, data, UID, array or dictionary.
class PlistValue {
 public:
  using Storage =
      std::variant<std::string, int64_t, double, bool, PlistDate, PlistData, PlistUid, PlistArray, PlistDictionary>;

  PlistValue() : storage_(std::string()) {}
  PlistValue(std::string value) : storage_(std::move(value)) {}
  PlistValue(const char* value) : storage_(std::string(value)) {}
  PlistValue(int value) : storage_(int64_t{value}) {}
  PlistValue(int64_t value) : storage_(value) {}
  PlistValue(double value) : storage_(value) {}
  PlistValue(bool value) : storage_(value) {}
  PlistValue(PlistDate value) : storage_(value) {}
  PlistValue(PlistData value) : storage_(std::move(value)) {}
  PlistValue(PlistUid value) : storage_(value) {}
  PlistValue(PlistArray value) : storage_(std::move(value)) {}
  PlistValue(PlistDictionary value) : storage_(std::move(value)) {}

  const std::string* string() const { return std::get_if<std::string>(&storage_); }
  const int64_t* integer() const { return std::get_if<int64_t>(&storage_); }
  const double* real() const { return std::get_if<double>(&storage_); }
  const bool* boolean() const { return std::get_if<bool>(&storage_); }
  const PlistDate* date() const { return std::get_if<PlistDate>(&storage_); }
  const PlistData* data() const { return std::get_if<PlistData>(&storage_); }
  const PlistUid* uid() const { return std::get_if<PlistUid>(&storage_); }
  const PlistArray* array() const { return std::get_if<PlistArray>(&storage_); }
  const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&storage_); }

  const Storage& storage() const { return storage_; }
  friend bool operator==(const PlistValue&, const PlistValue&) = default;

 private:
  Storage storage_;
};

// Bytes that are not a property list the reader accepts, for callers that must fail rather than go on
// without a value.
class PropertyListReadError : public std::runtime_error {
 public:
  PropertyListReadError() : std::runtime_error("The data is not a valid property list.") {}
};

// Containers nest at most this deep; a deeper document is refused rather than read recursively.
inline constexpr int maximumPropertyListNesting = 512;

// Reads an XML or binary property list. Nothing when the bytes are not a property list, nest
// containers deeper than `maximumPropertyListNesting`, hold a string with a NUL character, or (binary)
// share objects so that the document would unfold to more values than it has bytes.
std::optional<PlistValue> readPropertyList(std::string_view bytes);

// Reads a property-list file whose top level is a dictionary; nothing when the file is missing,
// unreadable, not a property list, or not a dictionary.
std::optional<PlistDictionary> readPropertyListDictionaryFile(const std::filesystem::path& path);

enum class PlistFormat { xml, binary };
std::string writePropertyList(const PlistValue& value, PlistFormat format);

}  // namespace orv
