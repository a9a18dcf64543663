#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

// Bytes of key material or a secret, overwritten when the value goes away so no copy lingers in
// freed memory. Move-only: every copy would be one more place to wipe.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t size);
  explicit SecretBytes(std::span<const uint8_t> bytes);
  // The bytes of `text` (UTF-8 as it comes).
  static SecretBytes fromText(std::string_view text);
  ~SecretBytes();

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  // The same bytes read as text, valid while this value lives: no copy to wipe.
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  void wipe();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace orv
