#include "app/shell/AppCommands.h"

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "app/model/AppMetadata.h"
#include "app/model/AppModel.h"
#include "app/shell/AppInfoWindows.h"
#include "app/shell/OrvaneAppDelegate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace orv {

AppCommands::AppCommands(OrvaneAppDelegate& delegate, AppInfoWindows& infoWindows, AppUpdater updater,
                         std::shared_ptr<URLOpener> opener, QObject* parent)
    : QObject(parent), delegate_(delegate), updater_(std::move(updater)), opener_(std::move(opener)) {
  const QString appName = QString::fromStdString(delegate_.model().runtimeIdentity().appName);

  about = makeAction(QStringLiteral("About ") + appName);
  connect(about, &QAction::triggered, &infoWindows, &AppInfoWindows::showAbout);
  checkForUpdates = makeAction(QStringLiteral("Check for Updates..."));
  connect(checkForUpdates, &QAction::triggered, this, [this] { updater_.checkForUpdates(); });
  settings = makeAction(QStringLiteral("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  connect(settings, &QAction::triggered, &delegate_, &OrvaneAppDelegate::showSettingsWindow);
  quit = makeAction(QStringLiteral("Quit ") + appName, QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, &delegate_, &OrvaneAppDelegate::applicationShouldTerminate);

  showMainWindow = makeAction(QStringLiteral("Show Main Window"), QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(showMainWindow, &QAction::triggered, &delegate_, [this] {
    delegate_.startApplicationIfNeeded();
    delegate_.ensureMainWindowPresented();
    delegate_.startMainWindowWatchdog();
  });
  refreshBroker = makeAction(QStringLiteral("Refresh Broker"), QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(refreshBroker, &QAction::triggered, &delegate_, [this] { delegate_.model().refresh(); });
  openLocalDashboard =
      makeAction(QStringLiteral("Open Local Dashboard"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  connect(openLocalDashboard, &QAction::triggered, this,
          [this] { BrowserHandoffQAReceipt::openDashboard(delegate_.model().brokerURL(), *opener_); });
  revokeAllAgentKeys =
      makeAction(QStringLiteral("Revoke All Agent Keys"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
  connect(revokeAllAgentKeys, &QAction::triggered, &delegate_,
          [this] { delegate_.model().requestKillSwitchConfirmation(); });

  const auto opens = [this](QAction* action, const QUrl& url) {
    connect(action, &QAction::triggered, this, [this, url] { opener_->open(url); });
  };
  // Ctrl with "?" alone, as the key that types it.
  openDocs = makeAction(QStringLiteral("Open ") + appName + QStringLiteral(" Docs"),
                        QKeySequence(Qt::CTRL | Qt::Key_Question));
  opens(openDocs, AppMetadata::docsURL());
  contactSupport = makeAction(QStringLiteral("Contact Support"));
  opens(contactSupport, AppMetadata::supportURL());
  releaseNotes = makeAction(QStringLiteral("Release Notes"));
  opens(releaseNotes, AppMetadata::changelogURL());
  trust = makeAction(QStringLiteral("Trust & Local-First"));
  opens(trust, AppMetadata::trustURL());
  privacy = makeAction(QStringLiteral("Privacy"));
  opens(privacy, AppMetadata::privacyURL());
  terms = makeAction(QStringLiteral("Terms of Service"));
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
  fillApplicationMenu(*menuBar.addMenu(appName));
  fillRouterMenu(*menuBar.addMenu(QStringLiteral("Router")));
  fillHelpMenu(*menuBar.addMenu(QStringLiteral("Help")));
}

QMenu* AppCommands::makeTrayMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  fillRouterMenu(*menu);
  menu->addSeparator();
  fillApplicationMenu(*menu);
  return menu;
}

}  // namespace orv
