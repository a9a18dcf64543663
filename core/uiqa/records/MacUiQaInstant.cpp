#include "core/uiqa/records/MacUiQaInstant.h"

#include "support/JSONWriter.h"

#include <array>
#include <cstdint>

namespace orv::uiqa {

namespace {

using std::chrono::days;
using std::chrono::microseconds;
using std::chrono::sys_days;

// Outside these years the form would need more or fewer than four year digits, and the calendar
// types would not hold the instant's day.
constexpr sys_days firstDay{std::chrono::year{1} / 1 / 1};
constexpr sys_days pastLastDay{std::chrono::year{10000} / 1 / 1};

void appendDigits(std::string& out, int64_t value, int width) {
  std::string digits(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += digits;
}

// The value of `width` ASCII digits at `offset`, or nothing.
std::optional<int64_t> digitsAt(std::string_view text, size_t offset, size_t width) {
  int64_t value = 0;
  for (size_t i = offset; i < offset + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string iso8601Text(Instant instant) {
  if (instant < Instant(firstDay) || instant >= Instant(pastLastDay)) {
    throw JSONEncodingError("The date lies outside the years 1 to 9999.");
  }
  const auto day = std::chrono::floor<days>(instant);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<microseconds> time{instant - day};
  std::string out;
  out.reserve(27);
  appendDigits(out, static_cast<int>(date.year()), 4);
  out += '-';
  appendDigits(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  appendDigits(out, static_cast<unsigned>(date.day()), 2);
  out += 'T';
  appendDigits(out, time.hours().count(), 2);
  out += ':';
  appendDigits(out, time.minutes().count(), 2);
  out += ':';
  appendDigits(out, time.seconds().count(), 2);
  out += '.';
  appendDigits(out, time.subseconds().count(), 6);
  out += 'Z';
  return out;
}

std::optional<Instant> parseIso8601(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS.ffffffZ
  constexpr std::string_view shape = "0000-00-00T00:00:00.000000Z";
  if (text.size() != shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] != '0' && text[i] != shape[i]) return std::nullopt;
  }
  const auto year = digitsAt(text, 0, 4);
  const auto month = digitsAt(text, 5, 2);
  const auto dayOfMonth = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2);
  const auto minute = digitsAt(text, 14, 2);
  const auto second = digitsAt(text, 17, 2);
  const auto fraction = digitsAt(text, 20, 6);
  if (!year || !month || !dayOfMonth || !hour || !minute || !second || !fraction) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*dayOfMonth)}};
  if (*year < 1 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return Instant(sys_days(date)) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
         std::chrono::seconds(*second) + microseconds(*fraction);
}

const MacUiQaDateCodec& iso8601DateCodec() {
  static const MacUiQaDateCodec codec{
      .encode = [](Instant instant) { return nlohmann::ordered_json(iso8601Text(instant)); },
      .decode =
          [](const JSON& value, std::string_view what) {
            const auto instant = parseIso8601(json::asString(value, what));
            if (!instant) {
              throw JSONDecodingError("Expected an ISO 8601 date such as \"2026-03-01T12:00:00.000000Z\" for " +
                                      std::string(what) + ".");
            }
            return *instant;
          },
  };
  return codec;
}

}  // namespace orv::uiqa
