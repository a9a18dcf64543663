/*
 * Chooses the advanced screen's vault section from the vault face's legacy keychain switch and
 * operator status. The keychain trust section is chosen only when the switch is on and the status
 * uses the legacy keychain; otherwise the local vault section is chosen.
 */
#include "app/screens/advanced/AdvancedScreenState.h"

#include "app/model/VaultSessionFace.h"

namespace orv {

AdvancedScreenState::Inputs AdvancedScreenState::Inputs::read(const VaultSessionFace& vault) {
  return {
      .legacyKeychainEnabled = vault.legacyKeychainEnabled(),
      .operatorStatus = vault.operatorStatus(),
  };
}

AdvancedVaultSection AdvancedScreenState::vaultSectionFor(const Inputs& inputs) {
  if (!inputs.legacyKeychainEnabled) return AdvancedVaultSection::localVault;
  return inputs.operatorStatus.usesLegacyKeychain() ? AdvancedVaultSection::keychainTrust
                                                    : AdvancedVaultSection::localVault;
}

AdvancedScreenState AdvancedScreenState::make(const Inputs& inputs) {
  return {.vaultSection = vaultSectionFor(inputs)};
}

}  // namespace orv
