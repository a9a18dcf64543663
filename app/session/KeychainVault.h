#pragma once

#include "core/ORVRuntimeIdentity.h"
#include "platform/SecretStore.h"
#include "support/SecretBytes.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace orv {

// A failure of the user's secret store, with the store's result code.
class KeychainVaultError : public std::runtime_error {
 public:
  enum class Kind { randomGenerationFailed, loadFailed, storeFailed };

  static KeychainVaultError randomGenerationFailed(int32_t status);
  // "Legacy unlock permission required" when the item needs a dialog that a read never shows.
  static KeychainVaultError loadFailed(int32_t status);
  static KeychainVaultError storeFailed(int32_t status);

  Kind kind() const { return kind_; }
  int32_t status() const { return status_; }

 private:
  KeychainVaultError(Kind kind, int32_t status, const std::string& description)
      : std::runtime_error(description), kind_(kind), status_(status) {}

  Kind kind_;
  int32_t status_;
};

// Where the legacy keychain mode keeps the vault's items; only the legacy operator unlock read uses
// it. A plain value: the model copies it into background work. The store must outlive every copy.
struct KeychainVault {
  ORVRuntimeIdentity runtimeIdentity;
  std::string service;
  std::string account;
  std::string operatorAccount;
  const platform::SecretStore* secretStore = &platform::defaultSecretStore();

  friend bool operator==(const KeychainVault&, const KeychainVault&) = default;

  // The operator unlock item: service = the identity's resolved operator keychain service for the
  // broker-reported one, account = `operatorAccount`, read without any dialog. A missing item, one
  // without data, one that is not UTF-8 or one that is empty after trimming gives none; any other
  // store failure throws KeychainVaultError::loadFailed. Blocking: keep it off the main thread.
  std::optional<SecretBytes> loadOperatorBootstrapSecret(const std::optional<std::string>& brokerReportedService) const;
};

}  // namespace orv
