/*
 * Small pure readings of a broker health answer and a vault word.
 */
#include "app/model/BrokerAnswers.h"

#include "core/ServiceStatusCheck.h"
#include "support/Text.h"

namespace orv::BrokerAnswers {

// Trims before lowercasing, so " Unconfigured\n" matches.
bool isUnconfiguredVault(std::string_view vaultWord) { return lowercased(trimmed(vaultWord)) == unconfiguredVaultWord; }

bool namesSystemBroker(const BrokerHealth& health) {
  // An absent service name never matches.
  return health.service && *health.service == ServiceStatusCheck::systemBrokerServiceName;
}

std::string vaultStatus(const BrokerHealth& health) {
  // A vault word the broker sent wins even when it is empty; only an absent word falls back to the
  // ok flag.
  if (health.vault) return *health.vault;
  return std::string(health.ok ? Text::localVaultActive : Text::vaultLocked);
}

}  // namespace orv::BrokerAnswers
