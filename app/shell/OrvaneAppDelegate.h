#pragma once

#include "app/model/AppMetadata.h"
#include "app/model/AppModel.h"
#include "app/model/Cancellation.h"
#include "app/model/ModelLoop.h"
#include "app/shell/MainWindowCloseGuard.h"
#include "app/shell/ShellServices.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class QWidget;

namespace orv {

class SettingsWindowRoot;
class SingleInstance;

// Owns everything the shell keeps for the life of the process: the one model, the main and settings
// windows, the two watchdogs and the close guards. Its start routine is the one way launch, every
// activation, a second copy's request, the tray and the window commands make the application usable.
// Windows are hidden when closed, never released; closing the last one does not quit.
//
// Delays and watchdogs sleep on the model's clock. They hold the delegate through a QPointer and
// its lifetime switch, which the destructor throws first, so none of them acts on a delegate that is
// going away.
class OrvaneAppDelegate final : public QObject {
  Q_OBJECT

 public:
  static inline const QString mainWindowIdentifier = QStringLiteral("orv.main.window");
  // Set on a main window made for the dashboard's web engine.
  static constexpr const char* webContentReadyProperty = "orvWebContentReady";
  static inline const QString settingsWindowIdentifier = QStringLiteral("orv.settings.window");
  // The About window, which a bring-forward never raises.
  static inline const QString auxiliaryWindowIdentifier = QStringLiteral("orv.auxiliary.window");

  OrvaneAppDelegate(AppModelCollaborators collaborators, ShellServices services, QObject* parent = nullptr);
  ~OrvaneAppDelegate() override;

  AppModel& model() const { return *model_; }
  const ShellServices& services() const { return services_; }

  // Application events.
  void applicationDidFinishLaunching() { startApplicationIfNeeded(); }
  void applicationDidBecomeActive() { startApplicationIfNeeded(); }
  bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
  // Quit: a breadcrumb, the preferences written out, then the process ends with status 0. Windows are
  // not closed first and the broker service keeps running.
  void applicationShouldTerminate();

  // The start routine: the one-time steps on the first call (single instance, updater, crash-report
  // scan), then on every call the appearance, the main window with its delayed re-checks, and fresh
  // watchdogs.
  void startApplicationIfNeeded();
  // Re-checks the main window 0.1 s and 0.5 s from now, rebuilding it when needed, and brings it forward.
  void ensureMainWindowPresented() { ensureMainWindowPresented(Focus::mainWindow); }
  // 0.25 s from now: a breadcrumb, then the main window (else every other window but the About
  // window) shown, raised and activated.
  void bringMainWindowForward() { bringForwardAfterDelay(Focus::mainWindow); }
  // Runs the start routine, then shows the one settings window, built on first use, in front of the
  // main window. Only the settings window is activated: the start's presents and re-checks leave the
  // keyboard to it while it is shown.
  void showSettingsWindow();
  // Cancel the running watchdog of their kind and start a new one.
  void startMainWindowWatchdog();
  void startBrokerHandoffWatchdog();

  QMainWindow* mainWindow() const { return mainWindow_.get(); }
  QWidget* settingsWindow() const { return settingsWindow_.get(); }
  SettingsWindowRoot* settingsWindowRoot() const { return settingsRoot_; }
  bool didStartApplication() const { return didStartApplication_; }
  bool didStartInitialRefresh() const { return didStartInitialRefresh_; }
  const std::optional<QFuture<void>>& mainWindowWatchdogTask() const { return mainWindowWatchdogTask_; }
  const std::optional<QFuture<void>>& brokerHandoffWatchdogTask() const { return brokerHandoffWatchdogTask_; }

  // Frame at least 320 x 240 and content at least 320 x 200; no window or no content fails.
  static bool windowHasUsableBounds(const QWidget* window);

 signals:
  // A new main window exists; the application gives it its menu bar.
  void mainWindowBuilt(QMainWindow* window);

 private:
  // Which window a present or a bring-forward of the main window activates: the main window, or none
  // while the settings window a start from Settings was for is shown (it stays in front and active).
  enum class Focus { mainWindow, settingsWindow };

  void runStartRoutine(Focus focus);
  void ensureMainWindowPresented(Focus focus);
  void presentMainWindow(Focus focus = Focus::mainWindow);
  void configureMainWindow(QMainWindow& window);
  // A main window holding `content`, made for the dashboard's web engine when `forWebContent`.
  std::unique_ptr<QMainWindow> makeMainWindow(QWidget* content, bool forWebContent);
  // `window` becomes the main window; answers the one before it.
  std::unique_ptr<QMainWindow> replaceMainWindow(std::unique_ptr<QMainWindow> window);
  static void prepareForWebContent(QMainWindow& window);
  // The dashboard's web engine is about to put a view in `window`.
  void readyWindowForWebContent(QWidget* window);
  void orderFront(QWidget& window);
  // Shows and raises the main window for `focus`: with `Focus::settingsWindow` nothing is activated
  // and the settings window, when shown, stays in front.
  void orderMainWindowFront(Focus focus);
  // `focus` as it stands now: the settings window keeps the keyboard only while it is shown.
  Focus focusNow(Focus focus) const;
  bool activateExistingInstanceAndExitIfNeeded();
  void applyAppearanceFromPreferences();
  // The main window's start-up task: the model's first refresh, once per process.
  void runStartupTask();
  // The broker is healthy, the system's own, needs no repair and was verified.
  bool brokerReadyForHandoff() const;

  QCoro::Task<void> recheckMainWindow(std::chrono::milliseconds delay, bool requireVisible, Focus focus);
  QCoro::Task<void> bringForwardAfterDelay(Focus focus);
  QCoro::Task<void> watchMainWindow(ModelLoop loop);
  QCoro::Task<void> watchBrokerHandoff(ModelLoop loop);

  std::shared_ptr<Clock> clock_;
  // The user defaults the model reads too: the appearance, and the flush at quit.
  std::shared_ptr<Preferences> preferences_;
  // Its bundle identifier names the single instance.
  AppMetadata appMetadata_;
  ShellServices services_;
  std::unique_ptr<AppModel> model_;
  bool didStartApplication_ = false;
  bool didStartInitialRefresh_ = false;
  MainWindowCloseGuard mainWindowCloseGuard_;
  MainWindowCloseGuard settingsWindowCloseGuard_;
  std::unique_ptr<QMainWindow> mainWindow_;
  // Windows a rebuild for unusable bounds replaced: not closed, not reused, kept until the delegate goes.
  // A window whose content moved to one made for the web engine is destroyed instead.
  std::vector<std::unique_ptr<QMainWindow>> replacedMainWindows_;
  std::unique_ptr<QWidget> settingsWindow_;
  SettingsWindowRoot* settingsRoot_ = nullptr;
  std::optional<QFuture<void>> mainWindowWatchdogTask_;
  std::optional<QFuture<void>> brokerHandoffWatchdogTask_;
  std::unique_ptr<SingleInstance> singleInstance_;
  // Thrown first in the destructor: wakes every delay and watchdog sleep, which then end.
  const std::shared_ptr<Cancellation> lifetime_ = std::make_shared<Cancellation>();
};

}  // namespace orv
