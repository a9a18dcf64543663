#pragma once

#include "app/screens/settings/SettingsLines.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

class AppMetadata;
class ServiceFace;
class SettingsFace;

namespace RecoverySettingsPaneText {
inline constexpr std::string_view serviceTitle = "Local service is not running yet";
inline constexpr std::string_view checkService = "Check Local Service";
inline constexpr std::string_view checkServiceSymbol = "arrow.clockwise";
inline constexpr std::string_view checkServiceHelp =
    "Re-check the local service status without repairing or restarting anything";
inline constexpr std::string_view installTitle = "Install, Reinstall, Reset";
inline constexpr std::string_view copyChecklist = "Copy Recovery Checklist";
inline constexpr std::string_view copyChecklistSymbol = "doc.on.doc";
inline constexpr std::string_view copied = "Copied";
inline constexpr std::string_view copiedSymbol = "checkmark";
inline constexpr std::string_view copyChecklistHelp = "Copy a redacted recovery checklist; no support message is sent";
inline constexpr std::string_view openSupport = "Open Support";
inline constexpr std::string_view pathsTitle = "Local paths";
inline constexpr std::string_view pathsHelp =
    "Share paths and version info with support only after redacting screenshots. Never send provider keys, Master "
    "Keys, account emails, or credential-store values.";
}  // namespace RecoverySettingsPaneText

// What the Recovery tab shows: the service card while the broker is not both healthy and verified, the
// install card (three of its lines only for builds that are not release builds), the local paths, the
// copy button's label and the recovery checklist it copies.
struct RecoverySettingsPaneState {
  bool showsServiceCard = false;
  // The expected address, the current status and its detail.
  SettingsLines serviceLines;
  SettingsLines installLines;
  std::vector<std::pair<std::string, std::string>> pathRows;
  std::string copyTitle;
  std::string copySymbol;
  std::string checklist;

  friend bool operator==(const RecoverySettingsPaneState&, const RecoverySettingsPaneState&) = default;

  struct Inputs {
    bool serviceHealthyAndVerified = false;
    std::string brokerURL;
    std::string statusTitle;
    std::string statusDetail;
    // As the service script printed them.
    std::string stateDir;
    std::string logDir;
    // The Info.plist's ORVBuildChannel, as written.
    std::optional<std::string> buildChannel;
    std::string versionDisplay;
    std::string serviceLabel;
    std::filesystem::path homeDirectory;
    // The pane's own: the checklist was copied while this pane lives.
    bool checklistCopied = false;

    static Inputs read(const ServiceFace& service, const SettingsFace& settings, const AppMetadata& metadata,
                       const std::filesystem::path& homeDirectory, bool checklistCopied);
  };

  static RecoverySettingsPaneState make(const Inputs& inputs);

  // Where the launch agent of the broker's registration under `serviceLabel` would be, shown for support.
  static std::string launchAgentPath(const std::filesystem::path& homeDirectory, std::string_view serviceLabel);
  // The redacted checklist for a support request: ten lines joined by line feeds, none at the end. It
  // names only the version and the loopback broker address.
  static std::string recoveryChecklist(std::string_view versionDisplay, std::string_view brokerURL);
};

}  // namespace orv
