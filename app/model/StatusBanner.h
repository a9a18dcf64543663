#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The transient banner that a change of the status line raises. Its identity is `seq`.
struct StatusBanner {
  enum class Kind { info, working, success, error };

  std::string message;
  Kind kind = Kind::info;
  int64_t seq = 0;

  friend bool operator==(const StatusBanner&, const StatusBanner&) = default;
};

}  // namespace orv
