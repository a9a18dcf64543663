#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Dates and times written in the ISO 8601 internet form: "2026-03-01T12:00:00" and what follows it.

// A calendar date and the time of day, as written; no zone is implied.
struct CivilDateTime {
  std::chrono::year_month_day date;
  std::chrono::seconds timeOfDay{0};
};

// The first 19 bytes of `text` as "YYYY-MM-DDTHH:MM:SS": ASCII digits, a real calendar date from year 1,
// hours up to 23, minutes and seconds up to 59. Nothing for anything else; what follows is not looked at.
std::optional<CivilDateTime> parseCivilDateTime(std::string_view text);

// The value of exactly `width` ASCII digits at `offset`; nothing when the text is shorter or holds
// another byte there.
std::optional<int64_t> digitsAt(std::string_view text, std::size_t offset, std::size_t width);

// "YYYY-MM-DDTHH:MM:SS" of the time's UTC day, "." and its sub-second digits (3 for milliseconds, 6 for
// microseconds), then "Z". Only for times in the years 1 to 9999, which the caller ensures.
std::string utcDateTimeText(std::chrono::sys_time<std::chrono::milliseconds> time);
std::string utcDateTimeText(std::chrono::sys_time<std::chrono::microseconds> time);

}  // namespace orv
