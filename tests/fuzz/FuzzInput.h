#pragma once

// What every fuzz target shares: the bytes as text, the split of one input into several fields, and
// the one way a target reports a broken promise (an abort, which the engine and the replay driver both
// count as a crash).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace orv::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The input cut at every `separator`; always at least one (possibly empty) field.
inline std::vector<std::string> fields(std::string_view input, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = input.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(input.substr(start));
      return parts;
    }
    parts.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
}

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
  std::abort();
}

inline void require(bool condition, const char* promise) {
  if (!condition) broken(promise);
}

}  // namespace orv::fuzz
