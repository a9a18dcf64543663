#pragma once

#include "app/broker/ServiceRecords.h"
#include "app/screens/advanced/PostureSectionState.h"

#include <QColor>

#include <array>
#include <string>
#include <string_view>

namespace orv {

class ServiceFace;
class VaultSessionFace;

namespace LocalVaultSectionText {
inline constexpr std::string_view title = "Local vault";
inline constexpr std::string_view localSymbol = "lock.fill";
inline constexpr std::string_view legacySymbol = "exclamationmark.shield.fill";
inline constexpr std::string_view local = "Local";
inline constexpr std::string_view legacy = "Legacy";
inline constexpr std::string_view unlockLabel = "Unlock";
inline constexpr std::string_view ready = "Ready";
inline constexpr std::string_view locked = "Locked";
inline constexpr std::string_view operatorLabel = "Operator";
inline constexpr std::string_view none = "None";
inline constexpr std::string_view promptLabel = "macOS prompt";
inline constexpr std::string_view stateLinePrefix = "State: ";
inline constexpr std::string_view localHelp =
    "Provider credentials and agent keys stay in ORV's local state. The default app path does not ask macOS for "
    "an unlock prompt.";
inline constexpr std::string_view legacyHelp =
    "This service still reports a legacy macOS unlock backend. Use Repair & Restart so ORV reinstalls the "
    "local-vault service configuration.";
}  // namespace LocalVaultSectionText

// Where the operator unlock secret lies and whether the operator session is open: the local look, or the
// legacy look while the broker still protects the operator with the keychain unlock (whatever the legacy
// switch says).
struct LocalVaultSectionState {
  struct Inputs {
    OperatorStatus operatorStatus{};
    std::string summary{};
    bool operatorUnlocked = false;
    std::string stateDir{};

    static Inputs read(const VaultSessionFace& vault, const ServiceFace& service);
  };

  bool legacyBackend = false;
  std::string subtitle{};
  std::string symbol{};
  QColor tint{};
  // Unlock, Operator, macOS prompt: the same small figures as the posture row's.
  std::array<PostureTile, 3> tiles{};
  std::string stateLine{};
  std::string help{};

  friend bool operator==(const LocalVaultSectionState&, const LocalVaultSectionState&) = default;

  static LocalVaultSectionState make(const Inputs& inputs);
};

}  // namespace orv
