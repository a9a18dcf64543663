/*
 * Encodes and decodes Base64 with OpenSSL's block functions, translating the URL alphabet to and
 * from the standard one around them. Decoding checks the characters, the padding and the trailing
 * bits itself. It then restores full padding so OpenSSL sees whole four-character groups.
 */
#include "support/Base64.h"

#include <openssl/evp.h>

namespace orv {

namespace {

// Gives 0 to 63 in the chosen alphabet, and -1 for anything else, "=" included.
int alphabetIndex(char c, Base64Alphabet alphabet) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (alphabet == Base64Alphabet::standard) {
    if (c == '+') return 62;
    if (c == '/') return 63;
  } else {
    if (c == '-') return 62;
    if (c == '_') return 63;
  }
  return -1;
}

}  // namespace

std::string base64Encoded(std::span<const uint8_t> bytes, Base64Options options) {
  // Four characters per three bytes, rounded up, plus one for the terminating NUL that
  // EVP_EncodeBlock writes; for example, 5 bytes reserve 8 + 1.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  // The count excludes the NUL, so this drops it.
  out.resize(static_cast<size_t>(written));
  if (options.alphabet == Base64Alphabet::url) {
    for (char& c : out) {
      if (c == '+') c = '-';
      if (c == '/') c = '_';
    }
  }
  if (!options.padding) {
    while (!out.empty() && out.back() == '=') out.pop_back();
  }
  return out;
}

std::string base64Encoded(std::string_view bytes, Base64Options options) {
  return base64Encoded(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), options);
}

std::optional<std::vector<uint8_t>> base64Decoded(std::string_view text, Base64Options options) {
  // The characters are checked here: OpenSSL's block decoder skips blanks and takes either alphabet's
  // padding loosely.
  size_t pad = 0;
  if (options.padding) {
    // At most two "=" are stripped; a third one stays in the data and fails the alphabet check.
    if (text.size() % 4 != 0) return std::nullopt;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  } else if (text.size() % 4 == 1) {
    // One character carries only 6 bits, less than a byte, so a remainder of 1 cannot be valid.
    return std::nullopt;
  }
  const std::string_view data = text.substr(0, text.size() - pad);
  std::string standard;
  standard.reserve(data.size() + 3);
  for (const char c : data) {
    const int index = alphabetIndex(c, options.alphabet);
    if (index < 0) return std::nullopt;
    // Rewrites URL characters as their standard equivalents for OpenSSL.
    standard.push_back(index == 62 ? '+' : index == 63 ? '/' : c);
  }
  const size_t tail = data.size() % 4;
  if (tail == 1) return std::nullopt;
  // Bits past the last whole byte must be zero, so every byte string has one text.
  if (tail != 0) {
    const int last = alphabetIndex(data.back(), options.alphabet);
    // Two characters carry 12 bits for one byte, so the last one's low 4 bits are unused; three
    // carry 18 bits for two bytes, leaving 2 unused bits.
    if ((tail == 2 && (last & 0x0f) != 0) || (tail == 3 && (last & 0x03) != 0)) return std::nullopt;
  }
  const size_t missing = tail == 0 ? 0 : 4 - tail;
  standard.append(missing, '=');
  std::vector<uint8_t> out(standard.size() / 4 * 3);
  const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                                      static_cast<int>(standard.size()));
  if (written < 0) return std::nullopt;
  // EVP_DecodeBlock counts each "=" as a zero byte. For example, "QQ" becomes "QQ==", which
  // decodes to 3 bytes, minus 2, giving 1.
  out.resize(static_cast<size_t>(written) - missing);
  return out;
}

}  // namespace orv
