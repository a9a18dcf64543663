/*
 * Turns whether the application has an icon into the splash's content: no symbol when it has one,
 * else the fallback; the texts are fixed.
 */
#include "app/screens/root/SplashViewState.h"

namespace orv {

SplashViewState SplashViewState::make(bool applicationHasIcon) {
  return {
      .markSymbol = applicationHasIcon ? std::nullopt : std::optional<std::string>(SplashText::fallbackSymbol),
      .text = std::string(SplashText::starting),
      .accessibilityLabel = std::string(SplashText::accessibilityLabel),
  };
}

}  // namespace orv
