/*
 * Parses strict signed decimal text into an int64. The sign is stripped and every character is
 * checked to be a digit. from_chars then reads the magnitude as unsigned, and the sign is applied
 * within range.
 */
#include "support/Numbers.h"

#include <charconv>

namespace orv {

std::optional<int64_t> parseDecimalInt64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Accumulate as unsigned so that the most negative value parses without overflow.
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // from_chars reports an error for a magnitude past uint64, such as twenty-one nines, so that
  // text yields nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t maxPositive = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > maxPositive + 1) return std::nullopt;
    // -9223372036854775808 has magnitude INT64_MAX+1, which cannot be negated as an int64, so it
    // is returned directly.
    if (magnitude == maxPositive + 1) return INT64_MIN;
    return -static_cast<int64_t>(magnitude);
  }
  if (magnitude > maxPositive) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

}  // namespace orv
