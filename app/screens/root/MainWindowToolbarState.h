#pragma once

#include "app/model/ModelFaces.h"

#include <string_view>

namespace orv {

namespace MainWindowToolbarText {
inline constexpr std::string_view refreshTitle = "Refresh";
inline constexpr std::string_view refreshSymbol = "arrow.clockwise";
inline constexpr std::string_view refreshHelp = "Check the local service and reload everything";
inline constexpr std::string_view moreTitle = "More";
inline constexpr std::string_view moreSymbol = "ellipsis.circle";
inline constexpr std::string_view moreHelp = "More router actions";
inline constexpr std::string_view openDashboardTitle = "Open Local Dashboard";
inline constexpr std::string_view openDashboardSymbol = "safari";
inline constexpr std::string_view openDashboardHelp = "Open the local service dashboard in your browser";
inline constexpr std::string_view lockTitle = "Lock Operator Session";
inline constexpr std::string_view lockSymbol = "lock.fill";
inline constexpr std::string_view lockHelp = "Lock this operator session without turning off the local service";
inline constexpr std::string_view revokeAllTitle = "Revoke All Agent Keys";
inline constexpr std::string_view revokeAllSymbol = "power";
inline constexpr std::string_view revokeAllHelp = "Open confirmation before revoking every agent key";
}  // namespace MainWindowToolbarText

// What the native shell's toolbar offers. Every other item is always shown and enabled.
struct MainWindowToolbarState {
  // Refresh is disabled, its label hidden behind a spinner of the same size, while a refresh runs.
  bool refreshEnabled = true;
  bool refreshSpinning = false;
  // Locking is offered only while the broker asks for operator sessions and one is held.
  bool lockShown = false;

  friend bool operator==(const MainWindowToolbarState&, const MainWindowToolbarState&) = default;

  struct Inputs {
    bool isRefreshing = false;
    bool operatorSessionsEnabled = false;
    bool operatorUnlocked = false;

    static Inputs read(ModelFaces<const ServiceFace, const VaultSessionFace> model);
  };

  static MainWindowToolbarState make(const Inputs& inputs) {
    return {!inputs.isRefreshing, inputs.isRefreshing, inputs.operatorSessionsEnabled && inputs.operatorUnlocked};
  }
};

}  // namespace orv
