#pragma once

#include "app/screens/settings/SettingsLines.h"

#include <string>
#include <string_view>

namespace orv {

namespace SupportSettingsPaneText {
inline constexpr std::string_view draftEmail = "Draft Email to Support";
inline constexpr std::string_view draftEmailSymbol = "envelope";
inline constexpr std::string_view draftEmailHelp = "Open a support email draft; review and redact it before sending";
inline constexpr std::string_view openSupportPage = "Open Support Page";
inline constexpr std::string_view supportSymbol = "lifepreserver";
inline constexpr std::string_view supportPageHelp = "Open the support page in your browser";
}  // namespace SupportSettingsPaneText

// The Support tab's facts: how support works. The same whatever the model says.
struct SupportSettingsPaneState {
  struct Inputs {
    std::string supportEmailAddress;

    // The build's support address.
    static Inputs read();
  };

  static SettingsLines make(const Inputs& inputs);
};

}  // namespace orv
