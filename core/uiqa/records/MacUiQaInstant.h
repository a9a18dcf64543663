#pragma once

#include "support/JSON.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::uiqa {

// A point in time with microsecond precision. Instants compare exactly; the time rules never take a
// difference that could overflow (the gap between the earliest and the latest instant does not fit).
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// How instants appear in the JSON form of a record. The records fix no date form of their own: whoever
// writes a file and whoever reads it pass the same codec. `encode` may throw for an instant its form
// cannot hold (the error reaches the caller unchanged); `decode` throws JSONDecodingError naming `what`.
struct MacUiQaDateCodec {
  std::function<nlohmann::ordered_json(Instant)> encode;
  std::function<Instant(const JSON& value, std::string_view what)> decode;
};

// The default codec: an ISO 8601 UTC string with six fraction digits, "2026-03-01T12:00:00.250000Z",
// which holds every instant from year 1 to year 9999 exactly. Decoding takes that form only.
const MacUiQaDateCodec& iso8601DateCodec();

// The default codec's text; JSONEncodingError for an instant outside years 1 to 9999.
std::string iso8601Text(Instant instant);
// The default codec's reading: exactly the form `iso8601Text` writes, with a real calendar date.
std::optional<Instant> parseIso8601(std::string_view text);

}  // namespace orv::uiqa
