#pragma once

#include "app/model/AppUpdater.h"
#include "platform/URLOpener.h"

#include <QKeySequence>
#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orv {

class AppInfoWindows;
class OrvaneAppDelegate;

// The application's commands, one shared action each with an application-wide shortcut (Ctrl where
// the desktop of the model has Command). None is ever disabled. The main window's menu bar always
// carries them; the tray's menu and panel carry them too when there is a tray.
class AppCommands final : public QObject {
  Q_OBJECT

 public:
  AppCommands(OrvaneAppDelegate& delegate, AppInfoWindows& infoWindows, AppUpdater updater,
              std::shared_ptr<URLOpener> opener, QObject* parent = nullptr);

  // The menus "<app name>", "Router" and "Help", in that order.
  void installMenus(QMenuBar& menuBar) const;
  // The same commands as one menu, for the tray icon.
  QMenu* makeTrayMenu(QWidget* parent) const;

  // Each made once with the commands and theirs for good. Application menu.
  QAction* const about;
  QAction* const checkForUpdates;
  QAction* const settings;
  QAction* const quit;
  // "Router".
  QAction* const showMainWindow;
  QAction* const refreshBroker;
  QAction* const openLocalDashboard;
  QAction* const revokeAllAgentKeys;
  // "Help".
  QAction* const openDocs;
  QAction* const contactSupport;
  QAction* const releaseNotes;
  QAction* const trust;
  QAction* const privacy;
  QAction* const terms;

 private:
  QAction* makeAction(const QString& title, const QKeySequence& shortcut = {});
  void fillApplicationMenu(QMenu& menu) const;
  void fillRouterMenu(QMenu& menu) const;
  void fillHelpMenu(QMenu& menu) const;

  OrvaneAppDelegate& delegate_;
  AppUpdater updater_;
  std::shared_ptr<URLOpener> opener_;
};

}  // namespace orv
