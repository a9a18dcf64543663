#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A form field that lists items separated by commas, as the model reads it: split at ",", each piece
// trimmed of whitespace and newlines, empty pieces dropped; order and repeats kept.
std::vector<std::string> commaSeparatedItems(std::string_view text);

}  // namespace orv
