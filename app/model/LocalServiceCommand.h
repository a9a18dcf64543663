#pragma once

#include "core/support/Environment.h"

#include <string_view>

namespace orv {

// The service script's command words, in the script's order.
enum class LocalServiceCommand { install, start, stop, status, open, uninstall };

std::string_view commandWord(LocalServiceCommand command);

// The default time-out of a run in seconds. `ORV_SERVICE_START_TIMEOUT_SECONDS` (a decimal number,
// the whole text) sets install and start, clamped to 30...900; the other commands ignore it.
double timeoutSeconds(LocalServiceCommand command, const EnvironmentMap& environment);

}  // namespace orv
