#pragma once

#include "app/model/ModelFaces.h"

#include <QColor>

#include <string>
#include <string_view>

namespace orv {

namespace SidebarStatusFooterText {
inline constexpr std::string_view handoffVerified = "Handoff verified";
inline constexpr std::string_view handoffNotVerified = "Handoff not verified";
inline constexpr std::string_view vaultLocked = "Vault locked";
inline constexpr std::string_view serviceOn = "Service on";
inline constexpr std::string_view serviceOff = "Service off";

inline constexpr std::string_view agentSetupReady = "Agent setup ready";
inline constexpr std::string_view runVerifySetup = "Run Verify setup";
inline constexpr std::string_view clickHomeToTurnOn = "Click Home to turn it on";
inline constexpr std::string_view runningOnThisMac = "Running on this Mac";
inline constexpr std::string_view unlockOnHome = "Unlock the vault on Home";
}  // namespace SidebarStatusFooterText

// What the footer reads of the model.
struct SidebarStatusFooterInputs {
  bool agentHandoffBaseReady = false;
  bool agentHandoffVerified = false;
  bool serviceHealthyAndVerified = false;
  // `operatorStatus.enabled`: the broker protects the vault with operator sessions.
  bool operatorEnabled = false;
  bool operatorUnlocked = false;
  std::string statusMessage{};

  static SidebarStatusFooterInputs read(ModelFaces<const ServiceFace, const VaultSessionFace, const HandoffFace> model);
};

// The sidebar's status footer: one line of title, one of detail, and the dot's colour.
struct SidebarStatusFooterState {
  std::string title;
  std::string detail;
  QColor tint;
  // The title, a comma and a blank, then the detail.
  std::string accessibilityLabel;

  friend bool operator==(const SidebarStatusFooterState&, const SidebarStatusFooterState&) = default;

  using Inputs = SidebarStatusFooterInputs;
  static SidebarStatusFooterState make(const SidebarStatusFooterInputs& inputs);

  static std::string titleOf(const SidebarStatusFooterInputs& inputs);
  // The status line (trimmed) takes the place of the guidance, except while the handoff waits for its check.
  static std::string detailOf(const SidebarStatusFooterInputs& inputs);
  static QColor tintOf(const SidebarStatusFooterInputs& inputs);
};

}  // namespace orv
