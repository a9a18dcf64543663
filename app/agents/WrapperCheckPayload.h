#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// What the agent launcher prints for `--check`: one JSON object, every member optional.
struct WrapperCheckPayload {
  // The launcher found the profile's agent key.
  std::optional<bool> present{};
  // The broker accepted the key for this profile.
  std::optional<bool> brokerAccepted{};
  std::optional<std::string> status{};
  std::optional<std::string> reason{};
  std::optional<std::string> hint{};

  friend bool operator==(const WrapperCheckPayload&, const WrapperCheckPayload&) = default;

  // The launcher's standard output, trimmed, as exactly one JSON object; nothing when it is empty,
  // is anything else (a log line before the object, a second object), or carries a member of the
  // wrong JSON type. Unknown members are ignored.
  static std::optional<WrapperCheckPayload> decode(std::string_view output);
};

}  // namespace orv
