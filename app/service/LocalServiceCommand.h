#pragma once

#include "support/Environment.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The service script's command words, in the script's order.
enum class LocalServiceCommand { install, start, stop, status, open, uninstall };

std::string_view commandWord(LocalServiceCommand command);

// A decimal floating-point number taking the whole text: an optional sign, digits with an optional
// fraction and exponent, or "inf", "infinity" and "nan" in any case; too large is infinity. No
// blanks and no hexadecimal. Parsed in the C locale, not the user's one that Qt sets.
std::optional<double> parseDecimalDouble(const std::string& text);

// The default time-out of a run in seconds. `ORV_SERVICE_START_TIMEOUT_SECONDS` (a decimal number,
// the whole text) sets install and start, clamped to 30...900; the other commands ignore it.
double timeoutSeconds(LocalServiceCommand command, const EnvironmentMap& environment);

}  // namespace orv
