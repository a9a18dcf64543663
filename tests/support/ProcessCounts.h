#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace orv::test {

// The threads this process has now.
inline size_t threadCount() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// The descriptors this process has open now.
inline size_t descriptorCount() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

}  // namespace orv::test
