#pragma once

#include "app/broker/ApprovalRecords.h"
#include "app/model/ModelFaces.h"

#include <QColor>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace MenuBarPanelText {
inline constexpr std::string_view killSwitchEngaged = "Kill switch engaged";
inline constexpr std::string_view killSwitchDetail =
    "All agent access is paused. Click Disable kill switch to restore.";
inline constexpr std::string_view readyTitle = "Orvane is on";
inline constexpr std::string_view offTitle = "Service off";
inline constexpr std::string_view offDetail = "Turn on Orvane from the main window";
inline constexpr std::string_view refreshing = "Refreshing";

inline constexpr std::string_view emptySymbol = "checkmark.shield";
inline constexpr std::string_view emptyTitle = "Nothing needs you right now";
inline constexpr std::string_view emptyMessage = "Pending agent approvals will appear here.";

inline constexpr std::string_view disableKillSwitch = "Disable kill switch";
inline constexpr std::string_view disableKillSwitchSymbol = "checkmark.shield";
inline constexpr std::string_view disableKillSwitchHelp =
    "Allow newly created agent keys to work after an emergency stop";
inline constexpr std::string_view revokeAll = "Revoke all";
inline constexpr std::string_view revokeAllSymbol = "power";
inline constexpr std::string_view revokeAllHelp = "Open confirmation before revoking every agent key";

inline constexpr std::string_view openOrvane = "Open Orvane";
inline constexpr std::string_view openOrvaneSymbol = "arrow.up.forward.app";
inline constexpr std::string_view openOrvaneHelp = "Open the Orvane main window";

inline constexpr std::string_view approve = "Approve";
inline constexpr std::string_view approveSymbol = "checkmark";
inline constexpr std::string_view approveHelp = "Approve this request once";
inline constexpr std::string_view deny = "Deny";
inline constexpr std::string_view denySymbol = "xmark";
inline constexpr std::string_view denyHelp = "Deny this request";
inline constexpr std::string_view connectorFallbackSymbol = "app.connected.to.app.below.fill";

inline constexpr std::string_view labelName = "Orvane";
inline constexpr std::string_view keySymbol = "key.fill";
inline constexpr std::string_view killSwitchKeySymbol = "key.slash";
}  // namespace MenuBarPanelText

// A risk as a badge shows it: the risk title-cased, tinted by its lower-cased word.
struct RiskAppearance {
  std::string title;
  QColor tint;

  friend bool operator==(const RiskAppearance&, const RiskAppearance&) = default;

  // "high" (any case): danger; "medium": warning; anything else, the empty risk included: pewter.
  static RiskAppearance of(std::string_view risk);
};

// One pending approval in the panel. Its operation runs under "approve:<id>" or "deny:<id>"; either key
// makes the row busy (both buttons disabled), and only the button whose own key runs spins.
struct ApprovalRowState {
  ApprovalSummary approval;
  RiskAppearance risk;
  // The row as a group for assistive technology, named by what it shows: "<tool>, <agent>, <risk title>".
  std::string accessibilityLabel;
  bool isWorking = false;
  bool approveSpins = false;
  bool denySpins = false;

  friend bool operator==(const ApprovalRowState&, const ApprovalRowState&) = default;

  static ApprovalRowState make(const ApprovalSummary& approval, const std::set<std::string>& runningActions);
};

// What the tray panel reads of the model.
struct MenuBarPanelInputs {
  bool killSwitchActive = false;
  bool serviceHealthyAndVerified = false;
  bool isRefreshing = false;
  int64_t activeMasterKeysCount = 0;
  int64_t connectedAccountsCount = 0;
  std::vector<ApprovalSummary> approvals{};
  std::set<std::string> runningActions{};

  using Faces = ModelFaces<const ApprovalsFace, const ServiceFace, const AgentKeysFace, const ConnectionsFace>;
  static MenuBarPanelInputs read(Faces model);
};

// The tray panel: the status header, the approval rows in the model's order, and which kill-switch form
// the footer shows and whether it can be pressed.
struct MenuBarPanelState {
  enum class KillSwitchForm { revokeAll, disable };

  std::string statusTitle;
  std::string statusDetail;
  QColor statusDotColor;
  // The header's spinner.
  bool refreshing = false;
  // One row per approval id, the first of a repeated id kept: rows are known by their id.
  std::vector<ApprovalRowState> rows;
  KillSwitchForm killSwitchForm = KillSwitchForm::revokeAll;
  bool killSwitchEnabled = false;

  friend bool operator==(const MenuBarPanelState&, const MenuBarPanelState&) = default;

  using Inputs = MenuBarPanelInputs;
  static MenuBarPanelState make(const MenuBarPanelInputs& inputs);
};

// The tray icon: the key (slashed and in danger while the kill switch is engaged), the count badge while
// approvals wait, and the one spoken description, which is also the icon's tool tip.
struct MenuBarLabelState {
  std::string symbol;
  QColor symbolTint;
  // "99+" above 99; none without approvals.
  std::optional<std::string> badge;
  // "Orvane", then "Kill switch engaged", then "<n> pending approval(s)", joined with ", ".
  std::string accessibilityLabel;

  friend bool operator==(const MenuBarLabelState&, const MenuBarLabelState&) = default;

  struct Inputs {
    bool killSwitchActive = false;
    size_t approvalsCount = 0;

    static Inputs read(const ApprovalsFace& model);
  };
  static MenuBarLabelState make(const Inputs& inputs);
};

}  // namespace orv
