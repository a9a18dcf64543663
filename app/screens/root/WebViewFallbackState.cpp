#include "app/screens/root/WebViewFallbackState.h"

#include "support/Text.h"

namespace orv {

std::optional<NativeVaultSecurityFallbackMode> WebViewFallbackState::vaultModeFor(
    const std::optional<std::string>& healthVault, std::string_view vaultStatus) {
  const std::string word = lowercased(trimmed(healthVault ? std::string_view(*healthVault) : vaultStatus));
  if (word == "unconfigured") return NativeVaultSecurityFallbackMode::setup;
  if (word == "locked") return NativeVaultSecurityFallbackMode::unlock;
  return std::nullopt;
}

bool WebViewFallbackState::refreshesWhenShown(const WebViewFallbackInputs& inputs) {
  return !(inputs.brokerHealthReady && inputs.brokerIdentityVerified && inputs.operatorEnabled);
}

WebViewFallbackState WebViewFallbackState::make(const WebViewFallbackInputs& inputs) {
  if (const auto mode = vaultModeFor(inputs.healthVault, inputs.vaultStatus)) {
    return {.choice = WebViewFallbackChoice::vaultSecurity, .vaultMode = mode};
  }
  if (inputs.brokerHealthReady && inputs.brokerIdentityVerified && inputs.operatorEnabled && !inputs.operatorUnlocked) {
    return {.choice = WebViewFallbackChoice::operatorUnlock, .vaultMode = std::nullopt};
  }
  return {.choice = WebViewFallbackChoice::generic, .vaultMode = std::nullopt};
}

}  // namespace orv
