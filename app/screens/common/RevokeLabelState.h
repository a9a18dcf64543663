#pragma once

#include <set>
#include <string>
#include <string_view>

namespace orv {

namespace RevokeLabelText {
inline constexpr std::string_view title = "Revoke";
inline constexpr std::string_view symbol = "minus.circle";
}  // namespace RevokeLabelText

// Whether the revoke of one row runs: the model's running-action key is the row's prefix followed by its id.
struct RevokeLabelState {
  bool inFlight = false;

  friend bool operator==(const RevokeLabelState&, const RevokeLabelState&) = default;

  static std::string key(std::string_view prefix, std::string_view id) { return std::string(prefix).append(id); }
  static RevokeLabelState make(const std::set<std::string>& runningActions, std::string_view prefix,
                               std::string_view id) {
    return {.inFlight = runningActions.contains(key(prefix, id))};
  }
};

}  // namespace orv
