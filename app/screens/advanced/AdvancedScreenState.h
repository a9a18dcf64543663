#pragma once

#include "app/broker/ServiceRecords.h"

#include <string>
#include <string_view>

namespace orv {

class VaultSessionFace;

namespace AdvancedScreenText {
inline constexpr std::string_view title = "Advanced";
inline constexpr std::string_view message =
    "Approvals, connections, proxy routes, local vault, backup, audit, and emergency controls.";
inline constexpr std::string_view symbol = "slider.horizontal.3";
}  // namespace AdvancedScreenText

// The fifth section: the keychain trust repair belongs only to the legacy keychain mode.
enum class AdvancedVaultSection { localVault, keychainTrust };

// What the advanced screen chooses itself; its sections follow the model on their own.
struct AdvancedScreenState {
  struct Inputs {
    // Read from the process environment at every render.
    bool legacyKeychainEnabled = false;
    OperatorStatus operatorStatus{};

    static Inputs read(const VaultSessionFace& vault);
  };

  AdvancedVaultSection vaultSection = AdvancedVaultSection::localVault;

  friend bool operator==(const AdvancedScreenState&, const AdvancedScreenState&) = default;

  static AdvancedScreenState make(const Inputs& inputs);
  // The keychain trust section exactly when the legacy mode is on and the broker protects the operator with
  // the keychain unlock (the method's word compared exactly); the local vault section otherwise.
  static AdvancedVaultSection vaultSectionFor(const Inputs& inputs);
};

}  // namespace orv
