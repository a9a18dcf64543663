#include "app/dashboard/DashboardConnectionRelay.h"
#include "app/dashboard/DashboardEngine.h"
#include "app/design/FontConfiguration.h"
#include "app/design/MotionPreference.h"
#include "app/model/AppUpdater.h"
#include "app/screens/root/ContentView.h"
#include "app/shell/CrashReportConsent.h"
#include "app/shell/CrashReporter.h"
#include "app/shell/ProductionCollaborators.h"
#include "app/shell/ShellServices.h"
#include "app/shell/TarnlinkMacApp.h"
#include "platform/SystemLog.h"
#include "platform/TpmKeyBackend.h"
#include "platform/URLOpener.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

int main(int argc, char** argv) {
  // Before any other thread: the TPM provider reads its connection from the environment.
  orv::platform::prepareTpmEnvironment();
  // Before any other thread too: the relay that carries the dashboard's connections takes its port and
  // gives the web engine its flags. It serves once the engine starts; without it the dashboard never shows.
  const std::optional<std::string> relayFailure = orv::DashboardConnectionRelay::installForProcess();
  // The web engine gives screen readers the dashboard page's tree only when this is set before it starts;
  // a value the user set stays.
  ::setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
  // Beside the application object's own start, which does not need the fonts yet.
  orv::startLoadingFontConfiguration();
  // No GL and no web engine until the first dashboard: the engine readies both when it starts.
  QApplication application(argc, argv);
  orv::startReadingSystemMotionPreference();
  if (relayFailure) orv::platform::makeJournalLogWriter()->write({"com.orvane.mac", "dashboard", *relayFailure});
  // Before any window, so that a crash from here on leaves a report for the next launch to offer.
  orv::CrashReporter::installReportWriter();
  // The tray icon and the broker service outlive every window: only "Quit" ends the application.
  QApplication::setQuitOnLastWindowClosed(false);
  orv::AppModelCollaborators collaborators = orv::productionCollaborators();
  const std::shared_ptr<orv::URLOpener> opener = orv::makeDesktopURLOpener();
  // Made after the application object, so it goes before it: it takes with it the profiles of dashboards
  // that went too late for their own wait to end.
  const auto engine = std::make_shared<orv::DashboardEngine>();
  // One updater: the settings window's, which the About window and the update command show too.
  orv::SettingsServices settings = orv::makeSettingsServices(collaborators, opener);
  orv::ShellServices services{
      .urlOpener = opener,
      .exitProcess = [](int exitStatus) { std::exit(exitStatus); },
      .quitApplication = [](int exitStatus) { QCoreApplication::exit(exitStatus); },
      .startUpdater = [updater = settings.updater]() mutable { updater.start(); },
      .scheduleCrashReportScan =
          [](orv::CrashReporterCollaborators reporter) { orv::CrashReporter::scheduleLaunchScan(std::move(reporter)); },
      .crashReportConsent = orv::makeCrashReportConsentDialog(),
      .runtimeFolder = {},
      .mainWindowContent = orv::ContentView::inApplication(collaborators.clock, opener, engine),
      .dashboardEngine = engine,
      .settings = std::move(settings),
  };
  int status = 0;
  {
    orv::TarnlinkMacApp app(std::move(collaborators), std::move(services));
    app.launch();
    status = QApplication::exec();
  }
  // Views swapped out just before the quit wait for deferred deletion; the web engine's pages and
  // profiles among them must go while the application object stands, or its helper processes outlive
  // the program. Their pages go here, their profiles with the engine, at the end of this function.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return status;
}
