#include "app/shell/AppCommands.h"

#include "app/model/AppMetadata.h"
#include "app/shell/AppInfoWindows.h"
#include "app/shell/TarnlinkMacApp.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

namespace orv {
namespace {

// A menu text as the user reads it ("&&" shows one "&").
QString shown(const QString& text) { return QString(text).replace(QLatin1String("&&"), QLatin1String("&")); }

class Commands : public test::ShellFixture {
 protected:
  Commands() : app(collaborators(), services()) { app.delegate().startApplicationIfNeeded(); }

  QMenu* menu(const QString& title) const {
    for (QAction* entry : app.delegate().mainWindow()->menuBar()->actions()) {
      if (entry->menu() && shown(entry->text()) == title) return entry->menu();
    }
    return nullptr;
  }

  TarnlinkMacApp app;
};

TEST_F(Commands, MenuBarHoldsEveryCommandWithItsTitleAndShortcutAlwaysEnabled) {
  struct Item {
    QString title;
    QKeySequence shortcut;
  };
  struct Menu {
    QString title;
    std::vector<Item> items;
  };
  const std::vector<Menu> expected = {
      {QStringLiteral("Orvane Dev"),
       {{QStringLiteral("About Orvane Dev"), {}},
        {QStringLiteral("Check for Updates..."), {}},
        {QStringLiteral("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {QStringLiteral("Quit Orvane Dev"), QKeySequence(Qt::CTRL | Qt::Key_Q)}}},
      {QStringLiteral("Router"),
       {{QStringLiteral("Show Main Window"), QKeySequence(Qt::CTRL | Qt::Key_0)},
        {QStringLiteral("Refresh Broker"), QKeySequence(Qt::CTRL | Qt::Key_R)},
        {QStringLiteral("Open Local Dashboard"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {QStringLiteral("Revoke All Agent Keys"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}}},
      {QStringLiteral("Help"),
       {{QStringLiteral("Open Orvane Dev Docs"), QKeySequence(Qt::CTRL | Qt::Key_Question)},
        {QStringLiteral("Contact Support"), {}},
        {QStringLiteral("Release Notes"), {}},
        {QStringLiteral("Trust & Local-First"), {}},
        {QStringLiteral("Privacy"), {}},
        {QStringLiteral("Terms of Service"), {}}}},
  };

  std::vector<QString> menuTitles;
  for (QAction* entry : app.delegate().mainWindow()->menuBar()->actions()) menuTitles.push_back(shown(entry->text()));
  EXPECT_EQ(menuTitles,
            (std::vector<QString>{QStringLiteral("Orvane Dev"), QStringLiteral("Router"), QStringLiteral("Help")}));
  for (const Menu& want : expected) {
    QMenu* found = menu(want.title);
    ASSERT_NE(found, nullptr) << want.title.toStdString();
    std::vector<QAction*> items;
    for (QAction* action : found->actions()) {
      if (!action->isSeparator()) items.push_back(action);
    }
    ASSERT_EQ(items.size(), want.items.size()) << want.title.toStdString();
    for (size_t index = 0; index < items.size(); ++index) {
      EXPECT_EQ(shown(items[index]->text()), want.items[index].title);
      EXPECT_EQ(items[index]->shortcut(), want.items[index].shortcut) << want.items[index].title.toStdString();
      EXPECT_TRUE(items[index]->isEnabled()) << want.items[index].title.toStdString();
      if (!want.items[index].shortcut.isEmpty()) {
        EXPECT_EQ(items[index]->shortcutContext(), Qt::ApplicationShortcut);
      }
    }
  }
  // "Refresh Broker" sits after a divider; the Help items have none between them.
  const QList<QAction*> router = menu(QStringLiteral("Router"))->actions();
  ASSERT_GE(router.size(), 2);
  EXPECT_TRUE(router[1]->isSeparator());
  for (QAction* action : menu(QStringLiteral("Help"))->actions()) EXPECT_FALSE(action->isSeparator());
}

TEST_F(Commands, HelpItemsAndTheDashboardOpenTheirAddresses) {
  AppCommands& commands = app.commands();
  const std::vector<std::pair<QAction*, QUrl>> cases = {
      {commands.openDocs, AppMetadata::docsURL()},
      {commands.contactSupport, AppMetadata::supportURL()},
      {commands.releaseNotes, AppMetadata::changelogURL()},
      {commands.trust, AppMetadata::trustURL()},
      {commands.privacy, AppMetadata::privacyURL()},
      {commands.terms, AppMetadata::termsURL()},
      {commands.openLocalDashboard, app.delegate().model().brokerURL()},
  };
  for (const auto& [action, url] : cases) {
    opener->opened.clear();
    action->trigger();
    EXPECT_EQ(opener->opened, std::vector<QUrl>{url}) << shown(action->text()).toStdString();
  }
  EXPECT_EQ(AppMetadata::docsURL().path(), QStringLiteral("/docs"));
}

TEST_F(Commands, RevokeAllAgentKeysOnlyRaisesTheRequest) {
  AppModel& model = app.delegate().model();
  QSignalSpy requests(&model, &AppModel::killSwitchConfirmationRequested);
  app.commands().revokeAllAgentKeys->trigger();
  EXPECT_EQ(requests.count(), 1);
  EXPECT_TRUE(model.runningActions().empty());
  EXPECT_TRUE(opener->opened.empty());
}

TEST_F(Commands, WindowCommandsReachTheDelegate) {
  OrvaneAppDelegate& delegate = app.delegate();
  app.commands().settings->trigger();
  ASSERT_NE(delegate.settingsWindow(), nullptr);
  EXPECT_TRUE(delegate.settingsWindow()->isVisible());

  delegate.mainWindow()->close();
  const size_t rechecks = clock->sleepsOf(std::chrono::milliseconds(500));
  app.commands().showMainWindow->trigger();
  EXPECT_TRUE(delegate.mainWindow()->isVisible());
  EXPECT_EQ(clock->sleepsOf(std::chrono::milliseconds(500)), rechecks + 2) << "the start routine's and its own";

  app.commands().about->trigger();
  ASSERT_NE(app.infoWindows().aboutWindow(), nullptr);
  EXPECT_TRUE(app.infoWindows().aboutWindow()->isVisible());

  app.commands().checkForUpdates->trigger();  // does nothing in any build
  app.commands().quit->trigger();
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(breadcrumbs("app-exit: applicationShouldTerminate (quit)"), 1u);
}

TEST_F(Commands, RebuiltMainWindowGetsTheMenusToo) {
  QMainWindow* first = app.delegate().mainWindow();
  first->setMinimumSize(0, 0);
  first->resize(200, 150);
  processEvents();
  app.delegate().startApplicationIfNeeded();
  ASSERT_NE(app.delegate().mainWindow(), first);
  EXPECT_NE(menu(QStringLiteral("Router")), nullptr);
}

TEST_F(Commands, MainWindowScreenshot) {
  test::writable(app.delegate().model().statusMessage) = "Local service is running";
  processEvents();
  EXPECT_FALSE(test::saveScreenshot(*app.delegate().mainWindow(), QStringLiteral("shell-main-window")).isEmpty());
}

}  // namespace
}  // namespace orv
