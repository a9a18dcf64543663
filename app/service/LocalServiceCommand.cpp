/*
 * Parses numbers the same way whatever the user's locale, maps each command to its script word,
 * and picks a run's time-out. Install and start may take theirs from the environment, read through
 * the same parser.
 */
#include "app/service/LocalServiceCommand.h"

#include <locale.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace orv {

std::optional<double> parseDecimalDouble(const std::string& text) {
  // Leading blanks are refused here because strtod_l would skip them silently. Trailing blanks
  // already fail the whole-text check below.
  if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) return std::nullopt;
  // Any x refuses the text, which shuts out the hexadecimal forms strtod_l accepts. None of the
  // decimal forms, "inf" and "nan" included, contains the letter.
  if (text.find_first_of("xX") != std::string::npos) return std::nullopt;
  // Built once and kept for the whole process; if building it fails, every call returns nullopt.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (!cLocale) return std::nullopt;
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, cLocale);
  // "12abc" stops at "a" and is refused. So is a text with an embedded NUL, since parsing ends
  // there.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string_view commandWord(LocalServiceCommand command) {
  switch (command) {
    case LocalServiceCommand::install: return "install";
    case LocalServiceCommand::start: return "start";
    case LocalServiceCommand::stop: return "stop";
    case LocalServiceCommand::status: return "status";
    case LocalServiceCommand::open: return "open";
    case LocalServiceCommand::uninstall: return "uninstall";
  }
  // Reached only by a value outside the enumerators.
  return "status";
}

double timeoutSeconds(LocalServiceCommand command, const EnvironmentMap& environment) {
  if (command == LocalServiceCommand::install || command == LocalServiceCommand::start) {
    const auto text = environmentValue(environment, "ORV_SERVICE_START_TIMEOUT_SECONDS");
    // A missing variable or an unreadable text falls through to the defaults. "10" gives 30, "1e9"
    // gives 900, "-inf" gives 30 and "inf" gives 900.
    if (const auto seconds = text ? parseDecimalDouble(*text) : std::nullopt) {
      // Not-a-number compares false with everything; it gets the longest bound rather than none.
      if (std::isnan(*seconds)) return 900;
      return std::clamp(*seconds, 30.0, 900.0);
    }
    return command == LocalServiceCommand::install ? 240 : 120;
  }
  switch (command) {
    case LocalServiceCommand::stop:
    case LocalServiceCommand::uninstall: return 30;
    // Status and open.
    default: return 25;
  }
}

}  // namespace orv
