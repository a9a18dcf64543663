#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orv {

// FIPS 180-4 digests as lowercase hexadecimal text, two digits per byte in byte order. SHA-1 serves
// only where a format names it (git object ids); everything we choose ourselves uses SHA-256.
std::string sha256Hex(std::span<const uint8_t> bytes);
std::string sha256Hex(std::string_view bytes);
std::string sha1Hex(std::span<const uint8_t> bytes);
std::string sha1Hex(std::string_view bytes);

// Bytes as lowercase hexadecimal text.
std::string lowercaseHex(std::span<const uint8_t> bytes);

}  // namespace orv
