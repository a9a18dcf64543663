#pragma once

#include "app/screens/settings/SettingsLines.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv {

class AppMetadata;
class AppUpdater;
class Preferences;

namespace UpdatesSettingsPaneText {
inline constexpr std::string_view checkNow = "Check for Updates Now";
inline constexpr std::string_view checkNowSymbol = "arrow.triangle.2.circlepath";
inline constexpr std::string_view openChangelog = "Open Changelog";
inline constexpr std::string_view changelogSymbol = "list.bullet.rectangle";
inline constexpr std::string_view openWebsite = "Open Website";
inline constexpr std::string_view websiteSymbol = "globe";
inline constexpr std::string_view crashReportsTitle = "Crash reports";
inline constexpr std::string_view offerCrashReports = "Offer to send crash reports";
inline constexpr std::string_view offerCrashReportsHelp =
    "Ask, on the next launch after an unexpected quit, before sending an anonymous crash report";
inline constexpr std::string_view crashReportsExplained =
    "If Orvane ever quits unexpectedly, it can ask you on the next launch whether to send an anonymous crash report. "
    "Reports include only the crash type, the code location, your macOS version, and the app version \u2014 never "
    "your files, keys, or personal data. Nothing is sent unless you choose Send report. Turn this off to never be "
    "asked.";
}  // namespace UpdatesSettingsPaneText

// What the Updates tab shows: the version card's lines (two of them only for builds that are not
// release builds), whether the updater can check now, and the crash-report offer switch.
struct UpdatesSettingsPaneState {
  SettingsLines versionLines;
  bool checkEnabled = false;
  bool offerCrashReports = true;

  friend bool operator==(const UpdatesSettingsPaneState&, const UpdatesSettingsPaneState&) = default;

  struct Inputs {
    std::string versionDisplay;
    // The Info.plist's ORVBuildChannel, as written.
    std::optional<std::string> buildChannel;
    std::string updaterStatus;
    bool updaterEnabled = false;
    // The host name of the product web site, where the signed feed lives.
    std::string websiteHost;
    // The crash reporter's offer key, absent as true.
    bool offerCrashReports = true;

    static Inputs read(const AppUpdater& updater, const AppMetadata& metadata, const Preferences& preferences);
  };

  static UpdatesSettingsPaneState make(const Inputs& inputs);
};

}  // namespace orv
