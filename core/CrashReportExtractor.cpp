/*
 * Parses a crash report made of a JSON header line followed by a JSON body, decides whether it
 * comes from this application, and reduces it to a CrashReportSummary with user names removed from
 * paths. Every public entry point first runs splitIPS. The belongsToApp overloads then check
 * identity only, while the extract overloads check identity and then pass header and body to the
 * internal extract, which reads the exception, versions, identifiers and the crashed thread's
 * frames. Lookups go through memberOf, textual and integer, so a missing or wrongly typed member
 * yields an empty or fallback value instead of an error.
 */
#include "core/CrashReportExtractor.h"
#include "support/JSON.h"

#include "support/Regex.h"
#include "support/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orv {

// Each summary field goes under a key equal to its own name, with frames as the list of frame
// texts.
JSON CrashReportSummary::jsonPayload() const {
  return JSON{
      {"processName", processName},
      {"bundleID", bundleID},
      {"exceptionType", exceptionType},
      {"exceptionSignal", exceptionSignal},
      {"osVersion", osVersion},
      {"appVersion", appVersion},
      {"appBuild", appBuild},
      {"crashedThreadIndex", crashedThreadIndex},
      {"frames", frames},
      {"incidentID", incidentID},
  };
}

namespace CrashReportExtractor {

namespace {

// The parsed first line and the parsed rest of the report; body is an empty object when the rest
// is absent or is not a JSON object.
struct SplitReport {
  JSON header;
  JSON body;
};

// One JSON object from a line of the report, or nothing.
std::optional<JSON> jsonObject(std::string_view text) {
  const std::string value = trimmed(text);
  if (value.empty()) return std::nullopt;
  // Only decoding errors are swallowed; valid JSON that is not an object, such as an array or a
  // number, also yields nothing.
  try {
    JSON parsed = parseJSON(value);
    if (parsed.is_object()) return parsed;
  } catch (const JSONDecodingError&) {
  }
  return std::nullopt;
}

std::optional<SplitReport> splitIPS(std::string_view rawIPS) {
  // Everything before the first newline is the header; with no newline, substr(0, npos) takes the
  // whole text as the header and the body stays absent.
  const size_t newline = rawIPS.find('\n');
  const std::string_view headerText = rawIPS.substr(0, newline);
  std::optional<JSON> header = jsonObject(headerText);
  // Only the header decides whether the text is a report; a body that fails to parse still gives a
  // SplitReport.
  if (!header) return std::nullopt;
  std::optional<JSON> body;
  if (newline != std::string_view::npos) body = jsonObject(rawIPS.substr(newline + 1));
  return SplitReport{std::move(*header), body ? std::move(*body) : JSON::object()};
}

const JSON& memberOf(const JSON& object, const char* key) {
  // Missing keys and non-object parents get this shared default-constructed value by reference, so
  // lookups can be chained, as in memberOf(memberOf(body, "exception"), "type"), without checks.
  static const JSON absent;
  if (!object.is_object()) return absent;
  const auto found = object.find(key);
  return found == object.end() ? absent : *found;
}

// A member counts as text when it is a string or a number (its decimal text).
std::optional<std::string> textual(const JSON& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) {
    const double real = value.get<double>();
    // A whole-valued float within this magnitude is printed as a plain integer, so 3.0 reads as
    // "3"; fractions, infinities and larger values fall back to dump().
    if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e15) {
      return std::to_string(static_cast<int64_t>(real));
    }
    return value.dump();
  }
  return std::nullopt;
}

std::optional<int64_t> integer(const JSON& value) {
  // Strings such as "12" are not converted here; only JSON numbers reach asInt, and any value it
  // rejects becomes nothing rather than an error.
  if (!value.is_number()) return std::nullopt;
  try {
    return json::asInt(value, "integer");
  } catch (const JSONDecodingError&) {
    return std::nullopt;
  }
}

// The list when the member is an array whose elements are all objects, else an empty list.
const JSON& objectArray(const JSON& value) {
  static const JSON empty = JSON::array();
  if (!value.is_array()) return empty;
  // A single non-object element discards the whole list, so later indexing can assume every
  // element is an object.
  const bool allObjects = std::all_of(value.begin(), value.end(), [](const JSON& item) { return item.is_object(); });
  return allObjects ? value : empty;
}

std::optional<std::string> bundleID(const JSON& header, const JSON& body) {
  // The header's value wins; the body is consulted only when the header has no string or number
  // under bundleID.
  if (auto fromHeader = textual(memberOf(header, "bundleID"))) return fromHeader;
  return textual(memberOf(body, "bundleID"));
}

bool hasBundleID(const SplitReport& report, std::string_view expectedBundleID) {
  const std::optional<std::string> identifier = bundleID(report.header, report.body);
  return identifier && *identifier == expectedBundleID;
}

bool isAppProcessName(const JSON& value) {
  const std::optional<std::string> name = textual(value);
  return name && appProcessNames.contains(*name);
}

bool isAppBundleID(const JSON& value) {
  const std::optional<std::string> identifier = textual(value);
  return identifier && *identifier == appBundleID;
}

bool belongsToApp(const JSON& header, const JSON& body) {
  // Any one of five fields is enough, checked header first: its bundleID, app_name and name, then
  // the body's procName and bundleID.
  return isAppBundleID(memberOf(header, "bundleID")) || isAppProcessName(memberOf(header, "app_name")) ||
         isAppProcessName(memberOf(header, "name")) || isAppProcessName(memberOf(body, "procName")) ||
         isAppBundleID(memberOf(body, "bundleID"));
}

int64_t faultingThreadIndex(const JSON& body, const JSON& threads) {
  const auto count = static_cast<int64_t>(threads.size());
  // The body's faultingThread is used only when it is a number inside the thread list; for
  // example, 5 with three threads falls through to the scan.
  if (const auto index = integer(memberOf(body, "faultingThread")); index && *index >= 0 && *index < count) {
    return *index;
  }
  // Otherwise the first thread with triggered set to true wins. With none, or with no threads at
  // all, the result is 0, and frameSymbols then yields an empty list for an index outside the
  // list.
  for (int64_t i = 0; i < count; ++i) {
    const JSON& triggered = memberOf(threads[static_cast<size_t>(i)], "triggered");
    if (triggered.is_boolean() && triggered.get<bool>()) return i;
  }
  return 0;
}

std::string hexadecimal(int64_t value) {
  char digits[24];
  // Negating in unsigned arithmetic keeps the most negative int64 from overflowing; -255 prints as
  // "-ff". The buffer fits a sign, sixteen hex digits and the terminator.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::snprintf(digits, sizeof digits, "%s%llx", value < 0 ? "-" : "", static_cast<unsigned long long>(magnitude));
  return digits;
}

std::string frameText(const JSON& frame, const JSON& usedImages) {
  // Three forms are tried in order: "symbol + symbolLocation" (e.g. "main + 12"), then "image name
  // + imageOffset" in decimal, then "0x" and the offset in hex. An image index out of range with
  // offset 26 gives "0x1a". A missing offset counts as 0.
  if (const auto symbol = textual(memberOf(frame, "symbol")); symbol && !symbol->empty()) {
    std::string text = *symbol;
    if (const auto location = integer(memberOf(frame, "symbolLocation"))) text += " + " + std::to_string(*location);
    return scrubUsernamePaths(text);
  }
  const int64_t offset = integer(memberOf(frame, "imageOffset")).value_or(0);
  if (const auto index = integer(memberOf(frame, "imageIndex"));
      index && *index >= 0 && *index < static_cast<int64_t>(usedImages.size())) {
    if (const auto name = textual(memberOf(usedImages[static_cast<size_t>(*index)], "name")); name && !name->empty()) {
      return scrubUsernamePaths(*name + " + " + std::to_string(offset));
    }
  }
  return "0x" + hexadecimal(offset);
}

std::vector<std::string> frameSymbols(const JSON& threads, int64_t index, const JSON& usedImages) {
  // An index outside the thread list gives no frames; at most maxFrames frames are kept, taken
  // from the start of the list.
  if (index < 0 || index >= static_cast<int64_t>(threads.size())) return {};
  const JSON& frames = objectArray(memberOf(threads[static_cast<size_t>(index)], "frames"));
  std::vector<std::string> texts;
  const size_t count = std::min(frames.size(), maxFrames);
  texts.reserve(count);
  for (size_t i = 0; i < count; ++i) texts.push_back(frameText(frames[i], usedImages));
  return texts;
}

std::optional<CrashReportSummary> extract(const JSON& header, const JSON& body) {
  const JSON& exception = memberOf(body, "exception");
  // A body without an exception object yields no summary at all, rather than one with empty
  // fields.
  if (!exception.is_object()) return std::nullopt;
  // Every text field is scrubbed of user names; a missing or non-text member becomes the fallback,
  // which is empty unless one is given.
  const auto text = [](const JSON& value, std::string_view fallback = {}) {
    return scrubUsernamePaths(textual(value).value_or(std::string(fallback)));
  };
  const JSON& threads = objectArray(memberOf(body, "threads"));
  const JSON& usedImages = objectArray(memberOf(body, "usedImages"));

  CrashReportSummary summary;
  summary.exceptionType = text(memberOf(exception, "type"), "Unknown");
  summary.exceptionSignal = text(memberOf(exception, "signal"));
  summary.osVersion = text(memberOf(header, "os_version"));
  summary.appVersion = text(memberOf(header, "app_version"));
  summary.appBuild = text(memberOf(header, "build_version"));
  summary.bundleID = scrubUsernamePaths(bundleID(header, body).value_or(""));
  // The header's app_name takes precedence over the body's procName.
  summary.processName = scrubUsernamePaths(
      textual(memberOf(header, "app_name")).value_or(textual(memberOf(body, "procName")).value_or("")));
  summary.incidentID = text(memberOf(header, "incident_id"));
  // The frames come from the same index that is reported, so the two always agree.
  summary.crashedThreadIndex = faultingThreadIndex(body, threads);
  summary.frames = frameSymbols(threads, summary.crashedThreadIndex, usedImages);
  return summary;
}

}  // namespace

bool belongsToApp(std::string_view rawIPS, std::string_view expectedBundleID) {
  const std::optional<SplitReport> report = splitIPS(rawIPS);
  return report && hasBundleID(*report, expectedBundleID);
}

bool belongsToApp(std::string_view rawIPS) {
  const std::optional<SplitReport> report = splitIPS(rawIPS);
  return report && belongsToApp(report->header, report->body);
}

std::optional<CrashReportSummary> extract(std::string_view rawIPS, std::string_view expectedBundleID) {
  const std::optional<SplitReport> report = splitIPS(rawIPS);
  // The given bundle ID must match exactly; the process-name checks of the one-argument form do
  // not apply here.
  if (!report || !hasBundleID(*report, expectedBundleID)) return std::nullopt;
  return extract(report->header, report->body);
}

std::optional<CrashReportSummary> extract(std::string_view rawIPS) {
  const std::optional<SplitReport> report = splitIPS(rawIPS);
  if (!report || !belongsToApp(report->header, report->body)) return std::nullopt;
  return extract(report->header, report->body);
}

std::string scrubUsernamePaths(std::string_view text) {
  // The macOS user folders, and /home/<name> where this runs on Linux.
  static const Regex userFolder(R"((/Users/|/home/)[^/\s]+)");
  // $1 keeps the "/Users/" or "/home/" prefix, and the name runs up to the next slash or
  // whitespace, so "/Users/x/Library" becomes "/Users/<user>/Library".
  return userFolder.replacingAll(text, "$1<user>");
}

}  // namespace CrashReportExtractor

}  // namespace orv
