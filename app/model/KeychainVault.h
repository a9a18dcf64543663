#pragma once

#include "core/ORVRuntimeIdentity.h"

#include <string>

namespace orv {

// Where the legacy keychain mode keeps the vault's items; only the legacy operator unlock read uses it.
struct KeychainVault {
  ORVRuntimeIdentity runtimeIdentity;
  std::string service;
  std::string account;
  std::string operatorAccount;

  friend bool operator==(const KeychainVault&, const KeychainVault&) = default;
};

}  // namespace orv
