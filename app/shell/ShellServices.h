#pragma once

#include "app/model/AppUpdater.h"
#include "app/shell/CrashReportConsent.h"
#include "app/shell/CrashReporter.h"
#include "platform/URLOpener.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace orv {

class AppModel;
class DashboardEngine;

// What the shell works with besides the model: the desktop's services and the process's exit, which
// tests replace.
struct ShellServices {
  std::shared_ptr<URLOpener> urlOpener = makeDesktopURLOpener();
  // Ends the process with a status at once, before the event loop runs: a second copy's exit.
  std::function<void(int)> exitProcess = [](int status) { std::exit(status); };
  // Ends the event loop with a status: the program then takes its windows down, the web engine's
  // pages and profiles with them, before the application object goes. Quitting goes through it.
  std::function<void(int)> quitApplication = [](int status) { QCoreApplication::exit(status); };
  // The one-time steps of the first start.
  std::function<void()> startUpdater = [] { AppUpdater::shared().start(); };
  std::function<void(CrashReporterCollaborators)> scheduleCrashReportScan = [](CrashReporterCollaborators reporter) {
    CrashReporter::scheduleLaunchScan(std::move(reporter));
  };
  // Asks whether to send a crash report from an earlier run.
  std::shared_ptr<CrashReportConsent> crashReportConsent = makeCrashReportConsentDialog();
  // Where the single-instance lock and socket live; empty: the user's runtime folder.
  QString runtimeFolder;
  // Builds the main window's content, which runs `startupTask` each time it appears. Without it the
  // window holds only the background (the shell without its screens, as its own tests run it).
  std::function<QWidget*(AppModel& model, std::function<void()> startupTask)> mainWindowContent;
  // The dashboard's web engine that content draws with; the main window is readied for it when it
  // starts. None: the content has no web engine.
  std::shared_ptr<DashboardEngine> dashboardEngine;
};

}  // namespace orv
