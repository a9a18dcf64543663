/*
 * Builds the vault's error values with their messages, and reads the legacy operator unlock item
 * from the secret store. The read maps the store's not-found result to none and any other
 * non-success to loadFailed.
 */
#include "app/session/KeychainVault.h"

#include "support/Text.h"
#include "vault/OperatorBootstrap.h"

namespace orv {

KeychainVaultError KeychainVaultError::randomGenerationFailed(int32_t status) {
  return {Kind::randomGenerationFailed, status, "Unable to generate local root key: " + std::to_string(status)};
}

KeychainVaultError KeychainVaultError::loadFailed(int32_t status) {
  // interactionNotAllowed gets its own short message without the numeric code; every other status
  // names the code in the text.
  if (status == platform::SecretStore::interactionNotAllowed) {
    return {Kind::loadFailed, status, "Legacy unlock permission required"};
  }
  return {Kind::loadFailed, status,
          "Unable to load local root key from the legacy macOS store: " + std::to_string(status)};
}

KeychainVaultError KeychainVaultError::storeFailed(int32_t status) {
  return {Kind::storeFailed, status, "Unable to store local legacy unlock item: " + std::to_string(status)};
}

std::optional<SecretBytes> KeychainVault::loadOperatorBootstrapSecret(
    const std::optional<std::string>& brokerReportedService) const {
  const std::string itemService = runtimeIdentity.resolvedOperatorKeychainService(brokerReportedService);
  const platform::SecretStore::ReadResult result = secretStore->readGenericPassword(itemService, operatorAccount);
  // Not-found is tested before success, so a missing item gives none rather than an error.
  if (result.status == platform::SecretStore::itemNotFound) return std::nullopt;
  if (result.status != platform::SecretStore::success) throw KeychainVaultError::loadFailed(result.status);
  // Missing data or bytes that are not valid UTF-8 give none instead of throwing.
  if (!result.data || !isValidUTF8(OperatorBootstrap::text(*result.data))) return std::nullopt;
  return OperatorBootstrap::secretFromText(OperatorBootstrap::text(*result.data));
}

}  // namespace orv
