#pragma once

#include "app/model/AppModelCollaborators.h"
#include "app/model/AppUpdater.h"
#include "app/screens/settings/SettingsServices.h"
#include "app/shell/CrashReportConsent.h"
#include "app/shell/CrashReporter.h"
#include "platform/URLOpener.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace orv {

class AppModel;
class DashboardEngine;

// What the shell works with besides the model: the desktop's services and the process's exit, which
// tests replace. No field has a default: whoever builds it names every one, so a piece left out stops
// the build (designated initialisers; the settings window's updater has no empty form) instead of
// reaching the desktop.
struct ShellServices {
  std::shared_ptr<URLOpener> urlOpener;
  // Ends the process with a status at once, before the event loop runs: a second copy's exit.
  std::function<void(int)> exitProcess;
  // Ends the event loop with a status: the program then takes its windows down, the web engine's
  // pages and profiles with them, before the application object goes. Quitting goes through it.
  std::function<void(int)> quitApplication;
  // The one-time steps of the first start.
  std::function<void()> startUpdater;
  std::function<void(CrashReporterCollaborators)> scheduleCrashReportScan;
  // Asks whether to send a crash report from an earlier run.
  std::shared_ptr<CrashReportConsent> crashReportConsent;
  // Where the single-instance lock and socket live; empty: the user's runtime folder.
  QString runtimeFolder;
  // Builds the main window's content, which runs `startupTask` each time it appears. Empty: the
  // window holds only the background (the shell without its screens, as its own tests run it).
  std::function<QWidget*(AppModel& model, std::function<void()> startupTask)> mainWindowContent;
  // The dashboard's web engine that content draws with; the main window is readied for it when it
  // starts. None: the content has no web engine.
  std::shared_ptr<DashboardEngine> dashboardEngine;
  // What the settings window works with, built once: its updater is also the one the About window and
  // the update command show.
  SettingsServices settings;
};

// The settings window's services from the model's own collaborators: their user defaults, metadata,
// home folder and environment, with the build's updater.
inline SettingsServices makeSettingsServices(const AppModelCollaborators& collaborators,
                                             std::shared_ptr<URLOpener> urlOpener) {
  return SettingsServices{
      .preferences = collaborators.preferences,
      .urlOpener = std::move(urlOpener),
      .appMetadata = collaborators.appMetadata,
      .updater =
          AppUpdater(collaborators.runtimeIdentity.lane, collaborators.appMetadata.bundleString("ORVUpdateMode")),
      .homeDirectory = collaborators.homeDirectory,
      .environment = collaborators.environment,
  };
}

}  // namespace orv
