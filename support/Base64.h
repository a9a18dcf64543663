#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// RFC 4648 Base64. The standard alphabet pads with "="; the URL alphabet ("-" and "_") is written
// without padding, as signatures and tokens carry it.
enum class Base64Alphabet { standard, url };

struct Base64Options {
  Base64Alphabet alphabet = Base64Alphabet::standard;
  bool padding = true;
};

inline constexpr Base64Options base64URLUnpadded{.alphabet = Base64Alphabet::url, .padding = false};

std::string base64Encoded(std::span<const uint8_t> bytes, Base64Options options = {});
std::string base64Encoded(std::string_view bytes, Base64Options options = {});

// Strict decoding: only the alphabet's characters, padding exactly as the options say (with padding,
// the length is a multiple of four and "=" appears only at the end), no blanks or line breaks, and
// no stray bits in the last character. Anything else gives nothing.
std::optional<std::vector<uint8_t>> base64Decoded(std::string_view text, Base64Options options = {});

}  // namespace orv
