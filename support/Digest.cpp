/*
 * Computes SHA-256 and SHA-1 digests with one EVP_Digest call and writes them as lowercase hex,
 * two characters per byte. String inputs are hashed as their raw bytes, with no encoding step.
 */
#include "support/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace orv {

namespace {

std::string digestHex(const EVP_MD* algorithm, std::span<const uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest throws rather than yielding an empty or partial hex string.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, algorithm, nullptr) != 1) {
    throw std::runtime_error("The digest could not be computed.");
  }
  // length is the algorithm's own size: 32 bytes (64 hex characters) for SHA-256, and 20 bytes
  // (40) for SHA-1.
  return lowercaseHex(std::span<const uint8_t>(digest, length));
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string lowercaseHex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    // The high nibble comes first; for example, 0x3c gives "3c".
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0f]);
  }
  return out;
}

std::string sha256Hex(std::span<const uint8_t> bytes) { return digestHex(EVP_sha256(), bytes); }
std::string sha256Hex(std::string_view bytes) { return sha256Hex(bytesOf(bytes)); }
std::string sha1Hex(std::span<const uint8_t> bytes) { return digestHex(EVP_sha1(), bytes); }
std::string sha1Hex(std::string_view bytes) { return sha1Hex(bytesOf(bytes)); }

}  // namespace orv
