#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace SplashText {
inline constexpr std::string_view starting = "Starting\u2026";
inline constexpr std::string_view accessibilityLabel = "Orvane is starting";
// The mark when the application has no icon of its own.
inline constexpr std::string_view fallbackSymbol = "key.fill";
}  // namespace SplashText

// What the start-up splash shows: the application's own icon as its mark, else the fallback symbol.
struct SplashViewState {
  // None: the application's icon.
  std::optional<std::string> markSymbol;
  std::string text;
  std::string accessibilityLabel;

  friend bool operator==(const SplashViewState&, const SplashViewState&) = default;

  static SplashViewState make(bool applicationHasIcon);
};

}  // namespace orv
