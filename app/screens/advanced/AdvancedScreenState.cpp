#include "app/screens/advanced/AdvancedScreenState.h"

#include "app/model/VaultSessionFace.h"
#include "core/OperatorSessionRules.h"

namespace orv {

AdvancedScreenState::Inputs AdvancedScreenState::Inputs::read(const VaultSessionFace& vault) {
  return {
      .legacyKeychainEnabled = vault.legacyKeychainEnabled(),
      .operatorEnabled = vault.operatorStatus().enabled,
      .unlockMethod = vault.operatorStatus().unlockMethod,
  };
}

AdvancedVaultSection AdvancedScreenState::vaultSectionFor(const Inputs& inputs) {
  if (!inputs.legacyKeychainEnabled) return AdvancedVaultSection::localVault;
  if (inputs.operatorEnabled && inputs.unlockMethod == legacyKeychainUnlockMethod) {
    return AdvancedVaultSection::keychainTrust;
  }
  return AdvancedVaultSection::localVault;
}

AdvancedScreenState AdvancedScreenState::make(const Inputs& inputs) {
  return {.vaultSection = vaultSectionFor(inputs)};
}

}  // namespace orv
