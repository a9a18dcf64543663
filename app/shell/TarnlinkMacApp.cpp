#include "app/shell/TarnlinkMacApp.h"

#include "app/screens/tray/ORVMenuBarLabel.h"
#include "app/screens/tray/ORVMenuBarPanel.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppInfoWindows.h"
#include "app/shell/OrvaneAppDelegate.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace orv {

namespace {

// The tray's panel and the icon's menu are pop-ups: taking the keyboard, one makes the application
// active as the desktop reports it, yet it opens over whatever the user was doing. That is no activation
// of the application's windows, which stay as they were.
bool popUpHasTheKeyboard() {
  const QWindow* focused = QGuiApplication::focusWindow();
  return QApplication::activePopupWidget() != nullptr || (focused != nullptr && focused->type() == Qt::Popup);
}

}  // namespace

TarnlinkMacApp::TarnlinkMacApp(AppModelCollaborators collaborators, ShellServices services, QObject* parent)
    : QObject(parent) {
  const ORVRuntimeIdentity identity = collaborators.runtimeIdentity;
  const AppMetadata metadata = collaborators.appMetadata;
  const AppUpdater updater = services.settings.updater;
  const std::shared_ptr<URLOpener> opener = services.urlOpener;
  delegate_ = std::make_unique<OrvaneAppDelegate>(std::move(collaborators), std::move(services));
  infoWindows_ = std::make_unique<AppInfoWindows>(
      [identity, metadata, updater] { return AboutOrvaneContent::of(identity, metadata, updater); }, opener);
  commands_ = std::make_unique<AppCommands>(*delegate_, *infoWindows_, updater, opener);
  connect(delegate_.get(), &OrvaneAppDelegate::mainWindowBuilt, this,
          [this](QMainWindow* window) { commands_->installMenus(*window->menuBar()); });
}

TarnlinkMacApp::~TarnlinkMacApp() {
  // The tray's views observe the model, which goes with the delegate.
  label_.reset();
  tray_.reset();
  trayMenu_.reset();
  panel_.reset();
}

void TarnlinkMacApp::launch() {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, delegate_.get(), [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && !popUpHasTheKeyboard()) delegate_->applicationDidBecomeActive();
  });
  delegate_->applicationDidFinishLaunching();
  // The tray once the window is out: its panel and the question to the desktop's tray take longer
  // than the window itself.
  QTimer::singleShot(0, this, [this] {
    if (QSystemTrayIcon::isSystemTrayAvailable()) installTray();
    // The tray icon's first appearance is another way in; the start routine's second run only
    // repeats what it does every time.
    if (label_) label_->show();
  });
}

void TarnlinkMacApp::installTray() {
  AppModel& model = delegate_->model();
  panel_ = std::make_unique<ORVMenuBarPanel>(model);
  trayMenu_.reset(commands_->makeTrayMenu(nullptr));
  tray_ = std::make_unique<QSystemTrayIcon>();
  tray_->setContextMenu(trayMenu_.get());
  label_ = std::make_unique<ORVMenuBarLabel>(model, tray_.get());
  connect(label_.get(), &ORVMenuBarLabel::appeared, delegate_.get(), &OrvaneAppDelegate::startApplicationIfNeeded);
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    // Some trays do not say where the icon is; the panel then opens at the pointer.
    const QRect icon = tray_->geometry();
    const QPoint anchor = icon.isValid() && !icon.isEmpty() ? QPoint(icon.center().x(), icon.bottom()) : QCursor::pos();
    panel_->toggleAt(anchor);
  });
}

}  // namespace orv
