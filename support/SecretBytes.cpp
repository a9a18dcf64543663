/*
 * Owns a zero-initialized heap buffer of secret bytes and overwrites it with OPENSSL_cleanse
 * before freeing it, on destruction and on move-assignment. A move hands the pointer over and
 * leaves the source empty.
 */
#include "support/SecretBytes.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

namespace orv {

// A size of zero allocates nothing: data_ stays null, which wipe skips and empty reports.
SecretBytes::SecretBytes(size_t size) : data_(size ? new uint8_t[size]() : nullptr), size_(size) {}

SecretBytes::SecretBytes(std::span<const uint8_t> bytes) : SecretBytes(bytes.size()) {
  std::copy(bytes.begin(), bytes.end(), data_);
}

SecretBytes SecretBytes::fromText(std::string_view text) {
  return SecretBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

SecretBytes::~SecretBytes() { wipe(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SecretBytes::wipe() {
  if (data_) {
    OPENSSL_cleanse(data_, size_);
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
}

}  // namespace orv
