/*
 * Reads and writes "YYYY-MM-DDTHH:MM:SS" text at fixed byte positions. Parsing takes digits at set
 * offsets and checks the separators and ranges. Writing splits a UTC time into its calendar day
 * and time of day, then zero-pads each field, with the sub-second field sized to the duration's
 * own width.
 */
#include "support/DateTimeText.h"

namespace orv {

namespace {

// Writes the lowest `width` decimal digits, zero-padded, and drops any higher ones; for example, 7
// at width 2 gives "07". The value is expected to be non-negative.
void appendDigits(std::string& out, int64_t value, int width) {
  std::string digits(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += digits;
}

template <typename Duration>
std::string dateTimeText(std::chrono::sys_time<Duration> time) {
  // floor keeps the time of day non-negative for times before 1970, so they fall within their own
  // day.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<Duration> clock{time - day};
  std::string out;
  out.reserve(20 + clock.fractional_width);
  appendDigits(out, static_cast<int>(date.year()), 4);
  out += '-';
  appendDigits(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  appendDigits(out, static_cast<unsigned>(date.day()), 2);
  out += 'T';
  appendDigits(out, clock.hours().count(), 2);
  out += ':';
  appendDigits(out, clock.minutes().count(), 2);
  out += ':';
  appendDigits(out, clock.seconds().count(), 2);
  out += '.';
  // fractional_width is 3 for milliseconds and 6 for microseconds; for example, 45 ms gives "045".
  appendDigits(out, clock.subseconds().count(), clock.fractional_width);
  out += 'Z';
  return out;
}

bool hasByte(std::string_view text, std::size_t offset, char expected) {
  return offset < text.size() && text[offset] == expected;
}

}  // namespace

std::optional<int64_t> digitsAt(std::string_view text, std::size_t offset, std::size_t width) {
  // Comparing width with the bytes remaining, rather than adding offset + width, cannot overflow.
  // A width of 0 at the very end gives 0.
  if (offset > text.size() || width > text.size() - offset) return std::nullopt;
  int64_t value = 0;
  for (std::size_t i = offset; i < offset + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<CivilDateTime> parseCivilDateTime(std::string_view text) {
  const auto year = digitsAt(text, 0, 4);
  const auto month = digitsAt(text, 5, 2);
  const auto day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2);
  const auto minute = digitsAt(text, 14, 2);
  const auto second = digitsAt(text, 17, 2);
  // Every field and separator must be present; for example, "2026-03-01 12:00:00" fails on the
  // blank at offset 10.
  if (!year || !month || !day || !hour || !minute || !second || !hasByte(text, 4, '-') || !hasByte(text, 7, '-') ||
      !hasByte(text, 10, 'T') || !hasByte(text, 13, ':') || !hasByte(text, 16, ':')) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // ok() rejects dates such as February 30 or month 13. Year 0, which four digits allow, is
  // refused separately.
  if (*year < 1 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  // For example, 12:30:05 gives a timeOfDay of 45005 seconds.
  return CivilDateTime{date, std::chrono::hours(*hour) + std::chrono::minutes(*minute) + std::chrono::seconds(*second)};
}

std::string utcDateTimeText(std::chrono::sys_time<std::chrono::milliseconds> time) { return dateTimeText(time); }
std::string utcDateTimeText(std::chrono::sys_time<std::chrono::microseconds> time) { return dateTimeText(time); }

}  // namespace orv
