/*
 * Turns the build, the updater and the user defaults into what the Updates tab shows. Inputs::read
 * gathers the raw values once, and make depends only on those inputs, so equal inputs give equal
 * states that the pane's change checks can compare.
 */
#include "app/screens/settings/UpdatesSettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AppMetadata.h"
#include "app/model/AppUpdater.h"
#include "app/model/CrashReportOffer.h"

namespace orv {

UpdatesSettingsPaneState::Inputs UpdatesSettingsPaneState::Inputs::read(const AppUpdater& updater,
                                                                        const AppMetadata& metadata,
                                                                        const Preferences& preferences) {
  return Inputs{
      .versionDisplay = metadata.versionDisplay(),
      .buildChannel = metadata.bundleString("ORVBuildChannel"),
      .updaterStatus = updater.statusDisplay(),
      .updaterEnabled = updater.isEnabled(),
      .websiteHost = AppMetadata::websiteURL().host().toStdString(),
      .offerCrashReports = CrashReporter::offerEnabled(preferences),
  };
}

UpdatesSettingsPaneState UpdatesSettingsPaneState::make(const Inputs& inputs) {
  // For a release channel the card has three lines: the version, the updater and the help line.
  // Otherwise the launch lane line follows the version and the download line follows the updater,
  // for five lines in all.
  const bool release = isReleaseBuildChannel(inputs.buildChannel);
  UpdatesSettingsPaneState state;
  state.versionLines.push_back(
      {"Current version", inputs.versionDisplay, "info.circle.fill", BrandPalette::pewterLight});
  if (!release) state.versionLines.push_back(launchLaneLine());
  state.versionLines.push_back(
      {"Automatic updater", inputs.updaterStatus, "arrow.triangle.2.circlepath", BrandPalette::pewterLight});
  if (!release) {
    state.versionLines.push_back(
        {"Download readiness", "Held until release proof", "arrow.down.circle.fill", BrandPalette::amber});
  }
  state.versionLines.push_back(SettingsLine::help(
      "Updates come from the signed feed at " + inputs.websiteHost +
      " and are verified against the key built into the app. Nothing installs without your approval."));
  // The check button's enabled state mirrors the updater, so it is off exactly when the updater
  // is.
  state.checkEnabled = inputs.updaterEnabled;
  state.offerCrashReports = inputs.offerCrashReports;
  return state;
}

}  // namespace orv
