#include "app/shell/AppCommands.h"

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "app/model/AppMetadata.h"
#include "app/model/AppModel.h"
#include "app/shell/AppInfoWindows.h"
#include "app/shell/OrvaneAppDelegate.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace orv {

namespace {
QString appNameOf(OrvaneAppDelegate& delegate) {
  return QString::fromStdString(delegate.model().runtimeIdentity().appName);
}

// The commands' actions stand in several menus (each main window's menu bar, the tray's menu), but the
// toolkit keeps one accessible item per action, made for the menu that first asked for it. In any other
// menu, and in every menu once that one has gone with its window, the item lies in no menu and never has
// the focus, so a screen reader hears nothing as the keyboard moves through the commands. Each menu takes
// its items over as it opens: an item made for another menu is dropped, and the menu makes its own.
void claimAccessibleItems(QMenu& menu) {
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
    if (!QAccessible::isActive()) return;
    for (QAction* action : menu.actions()) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action);
      if (item == nullptr) continue;
      QAccessibleInterface* container = item->isValid() ? item->parent() : nullptr;
      if (container == nullptr || container->object() != &menu) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
      }
    }
  });
}
}  // namespace

AppCommands::AppCommands(OrvaneAppDelegate& delegate, AppInfoWindows& infoWindows, AppUpdater updater,
                         std::shared_ptr<URLOpener> opener, QObject* parent)
    : QObject(parent),
      about(makeAction(QStringLiteral("About ") + appNameOf(delegate))),
      checkForUpdates(makeAction(QStringLiteral("Check for Updates..."))),
      settings(makeAction(QStringLiteral("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_Comma))),
      quit(makeAction(QStringLiteral("Quit ") + appNameOf(delegate), QKeySequence(Qt::CTRL | Qt::Key_Q))),
      showMainWindow(makeAction(QStringLiteral("Show Main Window"), QKeySequence(Qt::CTRL | Qt::Key_0))),
      refreshBroker(makeAction(QStringLiteral("Refresh Broker"), QKeySequence(Qt::CTRL | Qt::Key_R))),
      openLocalDashboard(
          makeAction(QStringLiteral("Open Local Dashboard"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D))),
      revokeAllAgentKeys(
          makeAction(QStringLiteral("Revoke All Agent Keys"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K))),
      // Ctrl with "?" alone, as the key that types it.
      openDocs(makeAction(QStringLiteral("Open ") + appNameOf(delegate) + QStringLiteral(" Docs"),
                          QKeySequence(Qt::CTRL | Qt::Key_Question))),
      contactSupport(makeAction(QStringLiteral("Contact Support"))),
      releaseNotes(makeAction(QStringLiteral("Release Notes"))),
      trust(makeAction(QStringLiteral("Trust & Local-First"))),
      privacy(makeAction(QStringLiteral("Privacy"))),
      terms(makeAction(QStringLiteral("Terms of Service"))),
      delegate_(delegate),
      updater_(std::move(updater)),
      opener_(std::move(opener)) {
  connect(about, &QAction::triggered, &infoWindows, &AppInfoWindows::showAbout);
  connect(checkForUpdates, &QAction::triggered, this, [this] { updater_.checkForUpdates(); });
  connect(settings, &QAction::triggered, &delegate_, &OrvaneAppDelegate::showSettingsWindow);
  connect(quit, &QAction::triggered, &delegate_, &OrvaneAppDelegate::applicationShouldTerminate);

  connect(showMainWindow, &QAction::triggered, &delegate_, [this] {
    delegate_.startApplicationIfNeeded();
    delegate_.ensureMainWindowPresented();
    delegate_.startMainWindowWatchdog();
  });
  connect(refreshBroker, &QAction::triggered, &delegate_, [this] { delegate_.model().refresh(); });
  connect(openLocalDashboard, &QAction::triggered, this,
          [this] { BrowserHandoffQAReceipt::openDashboard(delegate_.model().brokerURL(), *opener_); });
  connect(revokeAllAgentKeys, &QAction::triggered, &delegate_,
          [this] { delegate_.model().requestKillSwitchConfirmation(); });

  const auto opens = [this](QAction* action, const QUrl& url) {
    connect(action, &QAction::triggered, this, [this, url] { opener_->open(url); });
  };
  opens(openDocs, AppMetadata::docsURL());
  opens(contactSupport, AppMetadata::supportURL());
  opens(releaseNotes, AppMetadata::changelogURL());
  opens(trust, AppMetadata::trustURL());
  opens(privacy, AppMetadata::privacyURL());
  opens(terms, AppMetadata::termsURL());
}

QAction* AppCommands::makeAction(const QString& title, const QKeySequence& shortcut) {
  // Menu texts are shown as written: the "&" of "Trust & Local-First" is no mnemonic marker.
  auto* action = new QAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")), this);
  action->setIconText(title);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::ApplicationShortcut);
  }
  action->setMenuRole(QAction::NoRole);
  return action;
}

void AppCommands::fillApplicationMenu(QMenu& menu) const {
  menu.addAction(about);
  menu.addAction(checkForUpdates);
  menu.addSeparator();
  menu.addAction(settings);
  menu.addSeparator();
  menu.addAction(quit);
}

void AppCommands::fillRouterMenu(QMenu& menu) const {
  menu.addAction(showMainWindow);
  menu.addSeparator();
  menu.addAction(refreshBroker);
  menu.addAction(openLocalDashboard);
  menu.addAction(revokeAllAgentKeys);
}

void AppCommands::fillHelpMenu(QMenu& menu) const {
  for (QAction* action : {openDocs, contactSupport, releaseNotes, trust, privacy, terms}) menu.addAction(action);
}

void AppCommands::installMenus(QMenuBar& menuBar) const {
  const QString appName = QString::fromStdString(delegate_.model().runtimeIdentity().appName);
  QMenu* const applicationMenu = menuBar.addMenu(appName);
  fillApplicationMenu(*applicationMenu);
  QMenu* const routerMenu = menuBar.addMenu(QStringLiteral("Router"));
  fillRouterMenu(*routerMenu);
  QMenu* const helpMenu = menuBar.addMenu(QStringLiteral("Help"));
  fillHelpMenu(*helpMenu);
  for (QMenu* menu : {applicationMenu, routerMenu, helpMenu}) claimAccessibleItems(*menu);
}

QMenu* AppCommands::makeTrayMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  fillRouterMenu(*menu);
  menu->addSeparator();
  fillApplicationMenu(*menu);
  claimAccessibleItems(*menu);
  return menu;
}

}  // namespace orv
