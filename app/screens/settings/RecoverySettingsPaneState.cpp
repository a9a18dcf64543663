/*
 * Builds the Recovery tab's state. `read` gathers service health and status, the settings' broker
 * address, build metadata, the home directory and the pane's copied flag into Inputs. `make` turns
 * them into service lines, install lines, path rows, the button label and the checklist text.
 * Install lines depend on the build channel, and the checklist embeds only the version and the
 * broker address. `launchAgentPath` and `recoveryChecklist` are pure helpers that `make` calls.
 */
#include "app/screens/settings/RecoverySettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AppMetadata.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "support/Text.h"

namespace orv {

namespace Text = RecoverySettingsPaneText;

RecoverySettingsPaneState::Inputs RecoverySettingsPaneState::Inputs::read(const ServiceFace& service,
                                                                          const SettingsFace& settings,
                                                                          const AppMetadata& metadata,
                                                                          const std::filesystem::path& homeDirectory,
                                                                          bool checklistCopied) {
  const LocalServiceStatus& status = service.localServiceStatus();
  return Inputs{
      .serviceHealthyAndVerified = service.serviceHealthyAndVerified(),
      .brokerURL = settings.brokerURL().toString().toStdString(),
      .statusTitle = service.localServiceStatusTitle(),
      .statusDetail = service.localServiceStatusDetail(),
      .stateDir = status.stateDir,
      .logDir = status.logDir,
      .buildChannel = metadata.bundleString("ORVBuildChannel"),
      .versionDisplay = metadata.versionDisplay(),
      .serviceLabel = service.runtimeIdentity().serviceLabel,
      .homeDirectory = homeDirectory,
      .checklistCopied = checklistCopied,
  };
}

RecoverySettingsPaneState RecoverySettingsPaneState::make(const Inputs& inputs) {
  RecoverySettingsPaneState state;
  // The card shows unless both health and verification hold; a service that is healthy but
  // unverified still shows it.
  state.showsServiceCard = !inputs.serviceHealthyAndVerified;
  state.serviceLines = {
      {"Expected local address", inputs.brokerURL, "network", BrandPalette::amber},
      {"Current status", inputs.statusTitle, "exclamationmark.triangle.fill", BrandPalette::amber},
      // The detail may carry the service's own words.
      SettingsLine::help(displayLine(inputs.statusDetail, displayParagraphCharacters)),
  };

  // Non-release builds get three extra lines first, so their install card has seven lines against
  // four for a release build.
  const bool release = isReleaseBuildChannel(inputs.buildChannel);
  if (!release) {
    state.installLines.push_back(launchLaneLine());
    state.installLines.push_back({"Current release", "Internal alpha only", "shippingbox.fill", BrandPalette::amber});
    state.installLines.push_back(
        {"Mac verification", "Developer ID pending", "checkmark.shield.fill", BrandPalette::amber});
  }
  // These four lines always appear, in this order, after any non-release lines.
  state.installLines.push_back(
      {"Repair/update", "Keeps vault state", "wrench.adjustable.fill", BrandPalette::pewterLight});
  state.installLines.push_back(
      {"App uninstall", "Does not erase vault", "trash.slash.fill", BrandPalette::pewterLight});
  state.installLines.push_back(
      {"Clean reset", "Backup first; intentional only", "arrow.counterclockwise.circle.fill", BrandPalette::amber});
  state.installLines.push_back(SettingsLine::help(
      "Repair or reinstall should keep linked accounts and agent keys. Uninstalling the app removes the app bundle "
      "only. A clean reset is different: export an encrypted backup first, then intentionally remove ORV-owned local "
      "state."));

  state.pathRows = {
      {"LaunchAgent", launchAgentPath(inputs.homeDirectory, inputs.serviceLabel)},
      {"State", inputs.stateDir},
      {"Logs", inputs.logDir},
  };
  // Both label parts switch together on the pane's copied flag.
  state.copyTitle = std::string(inputs.checklistCopied ? Text::copied : Text::copyChecklist);
  state.copySymbol = std::string(inputs.checklistCopied ? Text::copiedSymbol : Text::copyChecklistSymbol);
  // Part of the state, so a changed version or address makes the state differ; copyChecklist reads
  // it from a fresh makeState.
  state.checklist = recoveryChecklist(inputs.versionDisplay, inputs.brokerURL);
  return state;
}

std::string RecoverySettingsPaneState::launchAgentPath(const std::filesystem::path& homeDirectory,
                                                       std::string_view serviceLabel) {
  // For example, home /Users/me and label x.y give /Users/me/Library/LaunchAgents/x.y.plist; the
  // label is used as given.
  return (homeDirectory / "Library/LaunchAgents" / (std::string(serviceLabel) + ".plist")).string();
}

std::string RecoverySettingsPaneState::recoveryChecklist(std::string_view versionDisplay, std::string_view brokerURL) {
  // Only steps 3 and 5 are filled in, with the version and the broker address exactly as passed.
  const std::string lines[] = {
      "Orvane Recovery Checklist",
      "1. Confirm the current release is internal alpha unless the release packet says otherwise.",
      "2. Do not send API keys, Master Keys, account emails, or credential-store values to support.",
      "3. Check the current version: " + std::string(versionDisplay) + ".",
      "4. Try Quit and reopen Orvane.",
      "5. If the local service is offline, check the local service at " + std::string(brokerURL) + ".",
      "6. Repair or reinstall should keep local vault state.",
      "7. Before clean reset, export an encrypted backup.",
      "8. Reset must remove only ORV-owned local vault/state files. It must not delete unrelated system credentials.",
      "9. Contact support with version, macOS version, and redacted proof/log context only.",
  };
  // A line feed goes before each line but the first, so there is no trailing newline.
  std::string checklist;
  for (const std::string& line : lines) {
    if (!checklist.empty()) checklist += '\n';
    checklist += line;
  }
  return checklist;
}

}  // namespace orv
