#include "app/screens/firstrun/TouchIDFirstRunSheetState.h"

namespace orv {

using namespace TouchIDFirstRunSheetText;

std::string_view TouchIDFirstRunSheetState::explanationText(VaultUnlockMethod method) {
  return method == VaultUnlockMethod::biometricsWithPasswordFallback ? biometricsExplanation : passwordExplanation;
}

TouchIDFirstRunSheetState TouchIDFirstRunSheetState::make(VaultUnlockMethod method, bool isEnabling) {
  return {
      .symbol = std::string(method.symbolName()),
      .title = std::string(method.offerTitle()),
      .explanation = std::string(explanationText(method)),
      .enabling = isEnabling,
  };
}

}  // namespace orv
