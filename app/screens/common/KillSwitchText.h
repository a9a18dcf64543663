#pragma once

#include <string_view>

namespace orv {

// The emergency stop's confirmation, asked in the main window and in the tray panel alike.
namespace KillSwitchText {
inline constexpr std::string_view title = "Revoke all agent keys?";
inline constexpr std::string_view action = "Revoke All Agent Keys";
inline constexpr std::string_view message =
    "Every active agent key will be revoked immediately, and the kill switch will pause agent calls while you "
    "recover. Your connected app credentials stay safe in the local vault. To resume, disable the kill switch "
    "and create fresh agent keys.";
inline constexpr std::string_view cancel = "Cancel";
}  // namespace KillSwitchText

}  // namespace orv
