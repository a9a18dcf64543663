/*
 * Converts instants to and from one fixed-width UTC text and bundles the pair as the records'
 * default date codec. Writing range-checks, then formats; reading matches a template, then parses
 * the date, time and six fraction digits; the codec turns a failed read into a JSONDecodingError
 * that names the field.
 */
#include "core/uiqa/records/MacUiQaInstant.h"

#include "support/DateTimeText.h"
#include "support/JSONWriter.h"

#include <cstdint>

namespace orv::uiqa {

namespace {

using std::chrono::microseconds;
using std::chrono::sys_days;

// Outside these years the form would need more or fewer than four year digits, and the calendar
// types would not hold the instant's day.
constexpr sys_days firstDay{std::chrono::year{1} / 1 / 1};
constexpr sys_days pastLastDay{std::chrono::year{10000} / 1 / 1};

}  // namespace

std::string iso8601Text(Instant instant) {
  // The range is half-open: 9999-12-31T23:59:59.999999Z passes, while 10000-01-01T00:00:00.000000Z
  // throws.
  if (instant < Instant(firstDay) || instant >= Instant(pastLastDay)) {
    throw JSONEncodingError("The date lies outside the years 1 to 9999.");
  }
  return utcDateTimeText(instant);
}

std::optional<Instant> parseIso8601(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS.ffffffZ
  constexpr std::string_view shape = "0000-00-00T00:00:00.000000Z";
  if (text.size() != shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    // A '0' in the template admits any character at that position; only the two reads below look
    // at those positions.
    if (shape[i] != '0' && text[i] != shape[i]) return std::nullopt;
  }
  const auto civil = parseCivilDateTime(text);
  // Offset 20 is the first digit after "YYYY-MM-DDTHH:MM:SS.".
  const auto fraction = digitsAt(text, 20, 6);
  if (!civil || !fraction) return std::nullopt;
  return Instant(sys_days(civil->date)) + civil->timeOfDay + microseconds(*fraction);
}

const MacUiQaDateCodec& iso8601DateCodec() {
  // Built once, on the first call, and shared by every caller after that.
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
