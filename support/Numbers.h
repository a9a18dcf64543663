#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orv {

// Strict decimal integer: an optional single "+" or "-", then one or more ASCII digits and nothing
// else. No blanks, no separators; a value outside the signed 64-bit range yields nothing.
std::optional<int64_t> parseDecimalInt64(std::string_view text);

}  // namespace orv
