/*
 * Reads the service and vault facts the fallback needs, then ranks the screens: the vault screen
 * first, the operator unlock next, the load-failure card last.
 */
#include "app/screens/root/WebViewFallbackState.h"

#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"

namespace orv {

WebViewFallbackInputs WebViewFallbackInputs::read(ModelFaces<const ServiceFace, const VaultSessionFace> model) {
  return {
      .healthVault = model.serviceFace().health().vault,
      .vaultStatus = model.vaultFace().vaultStatus(),
      .serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified(),
      .operatorEnabled = model.vaultFace().operatorStatus().enabled,
      .operatorUnlocked = model.vaultFace().operatorUnlocked(),
  };
}

bool WebViewFallbackState::refreshesWhenShown(const WebViewFallbackInputs& inputs) {
  return !(inputs.serviceHealthyAndVerified && inputs.operatorEnabled);
}

WebViewFallbackState WebViewFallbackState::make(const WebViewFallbackInputs& inputs) {
  if (const auto mode = dashboardVaultSecurityMode(inputs.healthVault, inputs.vaultStatus)) {
    return {.choice = WebViewFallbackChoice::vaultSecurity, .vaultMode = mode};
  }
  // Reached only when the vault word asks for no vault screen; a ready service with the operator
  // enabled but already unlocked falls to the generic card, as does a service that is not ready.
  if (inputs.serviceHealthyAndVerified && inputs.operatorEnabled && !inputs.operatorUnlocked) {
    return {.choice = WebViewFallbackChoice::operatorUnlock, .vaultMode = std::nullopt};
  }
  return {.choice = WebViewFallbackChoice::generic, .vaultMode = std::nullopt};
}

}  // namespace orv
