#pragma once

#include "app/design/ORVCard.h"

#include <string_view>

namespace orv {

class ApprovalsFace;

namespace DangerZoneSectionText {
inline constexpr std::string_view title = "Emergency controls";
inline constexpr std::string_view symbol = "exclamationmark.octagon.fill";
inline constexpr std::string_view explanation =
    "Instantly cut off every agent if something looks wrong. Your connected app credentials stay safe in the "
    "local vault \u2014 only the agent keys stop working.";
inline constexpr std::string_view revokeAll = "Revoke All Agent Keys";
inline constexpr std::string_view revokeAllSymbol = "power";
inline constexpr std::string_view revokeAllHelp = "Open confirmation before revoking every agent key";
inline constexpr std::string_view disable = "Disable kill switch";
inline constexpr std::string_view disableSymbol = "checkmark.shield";
inline constexpr std::string_view disableHelp = "Allow newly created agent keys to work after an emergency stop";
}  // namespace DangerZoneSectionText

// The advanced screen's emergency controls, last on the screen and tinted in danger: "Revoke All Agent Keys"
// only opens the main window's confirmation (the revocation runs from there); "Disable kill switch" turns
// the kill switch off at once, on every click. Both are always enabled and never spin: the section reads
// nothing of the model. Named "orv-danger-zone-section"; its parts "orv-danger-zone-message",
// "orv-danger-zone-revoke-all", "orv-danger-zone-disable".
class DangerZoneSection : public ORVCard {
  Q_OBJECT
 public:
  explicit DangerZoneSection(ApprovalsFace& model, QWidget* parent = nullptr);

 signals:
  // "Revoke All Agent Keys" was clicked: the main window's revoke-all confirmation is to open.
  void killSwitchConfirmationRequested();
};

}  // namespace orv
