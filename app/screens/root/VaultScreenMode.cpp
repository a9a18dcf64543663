/*
 * Picks the vault word, the health answer's when present, and maps it to the native vault screen
 * mode, if any.
 */
#include "app/screens/root/VaultScreenMode.h"

#include "support/Text.h"

namespace orv {

std::string dashboardVaultWord(const std::optional<std::string>& healthVault, std::string_view vaultStatus) {
  return healthVault ? *healthVault : std::string(vaultStatus);
}

std::optional<NativeVaultSecurityFallbackMode> dashboardVaultSecurityMode(const std::optional<std::string>& healthVault,
                                                                          std::string_view vaultStatus) {
  // Normalised before comparing, so " Locked " from either source still gives unlock; a present
  // health word wins even when the model's own status says otherwise.
  const std::string word = lowercased(trimmed(dashboardVaultWord(healthVault, vaultStatus)));
  if (word == BrokerAnswers::unconfiguredVaultWord) return NativeVaultSecurityFallbackMode::setup;
  if (word == lockedVaultWord) return NativeVaultSecurityFallbackMode::unlock;
  return std::nullopt;
}

}  // namespace orv
