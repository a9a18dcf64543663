#pragma once

#include "app/model/AppModelCollaborators.h"
#include "app/shell/ShellServices.h"

#include <QObject>

#include <memory>

class QMainWindow;
class QSystemTrayIcon;
class QMenu;

namespace orv {

class AppCommands;
class AppInfoWindows;
class ORVMenuBarLabel;
class ORVMenuBarPanel;
class OrvaneAppDelegate;

// The application: the delegate with the one model, the About window, the shared commands in every main
// window's menu bar, and, where the desktop has a system tray, the tray icon with its pop-up panel.
class TarnlinkMacApp final : public QObject {
  Q_OBJECT

 public:
  TarnlinkMacApp(AppModelCollaborators collaborators, ShellServices services, QObject* parent = nullptr);
  ~TarnlinkMacApp() override;

  OrvaneAppDelegate& delegate() const { return *delegate_; }
  AppCommands& commands() const { return *commands_; }
  AppInfoWindows& infoWindows() const { return *infoWindows_; }

  // Shows the tray icon when there is a tray, follows the application's activations (a tray pop-up
  // taking the keyboard is none) and runs the delegate's launch callback.
  void launch();

 private:
  void installTray();

  std::unique_ptr<OrvaneAppDelegate> delegate_;
  std::unique_ptr<AppInfoWindows> infoWindows_;
  std::unique_ptr<AppCommands> commands_;
  std::unique_ptr<ORVMenuBarPanel> panel_;
  std::unique_ptr<QMenu> trayMenu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<ORVMenuBarLabel> label_;
};

}  // namespace orv
