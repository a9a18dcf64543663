/*
 * Derives the offer's symbol, title and explanation from the unlock method. The method-only make
 * leaves offered at its default of true; the Inputs make overwrites it with the model's flag.
 */
#include "app/screens/firstrun/TouchIDFirstRunSheetState.h"

#include "app/model/VaultSessionFace.h"

namespace orv {

using namespace TouchIDFirstRunSheetText;

std::string_view TouchIDFirstRunSheetState::explanationText(VaultUnlockMethod method) {
  // Any method other than biometricsWithPasswordFallback, unavailable included, gets the password
  // explanation.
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

TouchIDFirstRunSheetState::Inputs TouchIDFirstRunSheetState::Inputs::read(const VaultSessionFace& model) {
  return {.method = model.availableUnlockMethod(), .offered = model.shouldOfferTouchIDSetup()};
}

TouchIDFirstRunSheetState TouchIDFirstRunSheetState::make(const Inputs& inputs, bool isEnabling) {
  TouchIDFirstRunSheetState state = make(inputs.method, isEnabling);
  state.offered = inputs.offered;
  return state;
}

}  // namespace orv
