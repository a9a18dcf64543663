/*
 * Tests the app's commands on a shell fixture: the menu bar's menus, titles, shortcuts and
 * dividers, and what each command does. Those effects are opened URLs, a kill-switch request,
 * delegate windows and quitting, and the menus must also survive a rebuilt main window. Two
 * further fixtures add a dashboard web engine that moves the first window's content to a new
 * window. With that engine, every route to the main window must reach the new window, and a screen
 * reader must hear each Router command as the focused item of whichever menu holds it.
 * ShellFixture supplies the collaborators, services, recording opener, steppable clock and the
 * helpers for processing events and waiting.
 */
#include "app/shell/AppCommands.h"

#include "app/dashboard/DashboardEngine.h"
#include "app/model/AppMetadata.h"
#include "app/screens/tray/ORVMenuBarPanel.h"
#include "app/shell/AppInfoWindows.h"
#include "app/shell/TarnlinkMacApp.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AccessibleControls.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// A menu text as the user reads it ("&&" shows one "&").
QString shown(const QString& text) { return QString(text).replace(QLatin1String("&&"), QLatin1String("&")); }

class Commands : public test::ShellFixture {
 protected:
  // Starts the app in the constructor, so each test begins with a main window and its menu bar in
  // place.
  Commands() : app(collaborators(), services()) { app.delegate().startApplicationIfNeeded(); }

  QMenu* menu(const QString& title) const {
    // menu() always reads the current main window's menu bar and returns null when no top-level
    // menu has the given shown title.
    for (QAction* entry : app.delegate().mainWindow()->menuBar()->actions()) {
      if (entry->menu() && shown(entry->text()) == title) return entry->menu();
    }
    return nullptr;
  }

  TarnlinkMacApp app;
};

// The action titled `title` in `menu`.
QAction* entry(const QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions()) {
    if (shown(action->text()) == title) return action;
  }
  return nullptr;
}

// Every top-level widget that calls itself the main window, hidden ones included.
std::vector<QWidget*> mainWindows() {
  std::vector<QWidget*> found;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Matching by object name also collects hidden windows, so a stale main window still counts.
    if (window->objectName() == OrvaneAppDelegate::mainWindowIdentifier) found.push_back(window);
  }
  return found;
}

TEST_F(Commands, MenuBarHoldsEveryCommandWithItsTitleAndShortcutAlwaysEnabled) {
  struct Item {
    QString title;
    QKeySequence shortcut;
  };
  struct Menu {
    QString title;
    std::vector<Item> items;
  };
  // A default QKeySequence in this table means the item must have no shortcut at all.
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
    // Separators are dropped before comparing, so items are matched by position among real
    // commands only.
    for (QAction* action : found->actions()) {
      if (!action->isSeparator()) items.push_back(action);
    }
    ASSERT_EQ(items.size(), want.items.size()) << want.title.toStdString();
    for (size_t index = 0; index < items.size(); ++index) {
      EXPECT_EQ(shown(items[index]->text()), want.items[index].title);
      EXPECT_EQ(items[index]->shortcut(), want.items[index].shortcut) << want.items[index].title.toStdString();
      EXPECT_TRUE(items[index]->isEnabled()) << want.items[index].title.toStdString();
      if (!want.items[index].shortcut.isEmpty()) {
        // ApplicationShortcut context makes the shortcut fire from any window of the app, not only
        // while the menu bar's window has focus.
        EXPECT_EQ(items[index]->shortcutContext(), Qt::ApplicationShortcut);
      }
    }
  }
  // "Refresh Broker" sits after a divider; the Help items have none between them.
  const QList<QAction*> router = menu(QStringLiteral("Router"))->actions();
  // The size check guards index 1, which must be the divider between Router's first item and
  // "Refresh Broker".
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
    // The opener is cleared before each trigger, so each check sees only the one URL that action
    // opened. The dashboard row expects the model's broker URL rather than a site page.
    opener->opened.clear();
    action->trigger();
    EXPECT_EQ(opener->opened, std::vector<QUrl>{url}) << shown(action->text()).toStdString();
  }
  EXPECT_EQ(AppMetadata::docsURL().path(), QStringLiteral("/docs"));
}

TEST_F(Commands, RevokeAllAgentKeysOnlyRaisesTheRequest) {
  AppModel& model = app.delegate().model();
  QSignalSpy requests(&model, &AppModel::killSwitchConfirmationRequested);
  // Triggering must emit the confirmation request once while starting no running action and
  // opening nothing. Revoking is left to whatever handles the request.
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
  // Showing the main window again is measured by 500 ms sleeps on the fixture clock. The count
  // must grow by two, one from the start routine and one from showMainWindow itself.
  const size_t rechecks = clock->sleepsOf(std::chrono::milliseconds(500));
  app.commands().showMainWindow->trigger();
  EXPECT_TRUE(delegate.mainWindow()->isVisible());
  EXPECT_EQ(clock->sleepsOf(std::chrono::milliseconds(500)), rechecks + 2) << "the start routine's and its own";

  app.commands().about->trigger();
  ASSERT_NE(app.infoWindows().aboutWindow(), nullptr);
  EXPECT_TRUE(app.infoWindows().aboutWindow()->isVisible());

  app.commands().checkForUpdates->trigger();  // does nothing in any build
  app.commands().quit->trigger();
  // Quit is recorded as one exit with code 0 and must leave exactly one terminate breadcrumb.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(breadcrumbs("app-exit: applicationShouldTerminate (quit)"), 1u);
}

TEST_F(Commands, RebuiltMainWindowGetsTheMenusToo) {
  QMainWindow* first = app.delegate().mainWindow();
  // After the window is shrunk to 200 by 150, starting again must yield a different main window.
  // menu() reads from that new window, so the Router menu must have been put on it too.
  first->setMinimumSize(0, 0);
  first->resize(200, 150);
  processEvents();
  app.delegate().startApplicationIfNeeded();
  ASSERT_NE(app.delegate().mainWindow(), first);
  EXPECT_NE(menu(QStringLiteral("Router")), nullptr);
}

// The dashboard's web engine moved the first window's content to a window made for it: every way to the
// main window finds that one window, and none finds the window the content left.
class CommandsAfterWebEngine : public test::ShellFixture {};

// Three routes are each run twice, with the content window shown and then closed. Each run uses a
// fresh app whose services carry a dashboard engine.
TEST_F(CommandsAfterWebEngine, EveryWayToTheMainWindowShowsTheOneThatHoldsTheContent) {
  const struct Way {
    const char* name;
    std::function<void(TarnlinkMacApp&)> open;
  } ways[] = {
      {"the panel's Open Orvane",
       [](TarnlinkMacApp& app) {
         ORVMenuBarPanel panel(app.delegate().model());
         // The panel is opened at a point and its Open action used. Waiting for the model to go
         // idle keeps its pending work out of the next run.
         panel.toggleAt(QPoint(400, 30));
         panel.openMainWindow();
         ASSERT_TRUE(test::waitUntil([&] { return test::modelIdle(app.delegate().model()); }));
       }},
      {"the tray menu's Show Main Window",
       [](TarnlinkMacApp& app) {
         // The tray menu has no parent and is owned by the unique_ptr, so it is destroyed when
         // this route ends.
         const std::unique_ptr<QMenu> tray(app.commands().makeTrayMenu(nullptr));
         QAction* show = entry(*tray, QStringLiteral("Show Main Window"));
         ASSERT_NE(show, nullptr);
         show->trigger();
       }},
      {"Router > Show Main Window",
       [](TarnlinkMacApp& app) {
         QMenu* router = nullptr;
         for (QAction* item : app.delegate().mainWindow()->menuBar()->actions()) {
           if (item->menu() && shown(item->text()) == QStringLiteral("Router")) router = item->menu();
         }
         ASSERT_NE(router, nullptr);
         QAction* show = entry(*router, QStringLiteral("Show Main Window"));
         ASSERT_NE(show, nullptr);
         show->trigger();
       }},
  };
  for (const Way& way : ways) {
    for (const bool closedFirst : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (closedFirst ? ", the window closed first" : ", the window shown"));
      ShellServices withEngine = services();
      // The engine gets a library path that does not exist. The test emits webContentWillJoin
      // itself to make the content move.
      const auto engine = std::make_shared<DashboardEngine>(QStringLiteral("/nonexistent/orv-dashboard-web.so"));
      withEngine.dashboardEngine = engine;
      TarnlinkMacApp app(collaborators(), withEngine);
      app.delegate().startApplicationIfNeeded();
      // Advancing the fixture clock by one second lets the start routine's timed steps run before
      // the first window is captured.
      advance(1s);
      // QPointer becomes null if the window is deleted, so the wait below accepts a first window
      // that is either destroyed or just hidden.
      const QPointer<QMainWindow> first = app.delegate().mainWindow();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
      QWidget* content = first->centralWidget();
      emit engine->webContentWillJoin(first);
      // Right after the signal, the delegate must already report a different main window.
      QMainWindow* ready = app.delegate().mainWindow();
      ASSERT_NE(ready, first);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(ready));
      ASSERT_TRUE(waitUntil([&] { return first.isNull() || !first->isVisible(); }));
      if (closedFirst) {
        // In the closed variant the content's window is hidden before the route, so the route has
        // to show it again and not just raise it.
        ready->close();
        processEvents();
        ASSERT_FALSE(ready->isVisible());
      }

      way.open(app);
      // The start routine's re-checks and their bring-forwards.
      advance(1s);
      processEvents();
      // mainWindows() includes hidden windows, so equality with only the ready window proves that
      // no other main window remains. The central widget must still be the original content.
      EXPECT_EQ(mainWindows(), std::vector<QWidget*>{ready});
      EXPECT_EQ(app.delegate().mainWindow(), ready);
      EXPECT_TRUE(ready->isVisible());
      EXPECT_TRUE(QTest::qWaitForWindowActive(ready));
      EXPECT_EQ(ready->centralWidget(), content);
      ASSERT_TRUE(waitUntil([&] { return test::modelIdle(app.delegate().model()); }));
    }
  }
}

// A screen reader hears each command of a menu as the keyboard moves through it, named as the focused item
// of that menu, whichever other menu holds the same commands: the tray's menu, the menu bar of a main
// window rebuilt for its size (kept), or of one whose content moved to the window the web engine needs
// (destroyed).
class CommandsHeard : public test::ShellFixture {
 protected:
  using Focus = test::FocusEventRecorder::Focus;

  // The Router commands as heard in `menu`, named by its title.
  static std::vector<Focus> routerCommandsIn(const QString& menu) {
    std::vector<Focus> heard;
    for (const char* command :
         {"Show Main Window", "Refresh Broker", "Open Local Dashboard", "Revoke All Agent Keys"}) {
      // Each expected entry holds the command name, the menu title the reader reports for it, and
      // true.
      heard.push_back({QString::fromLatin1(command), menu, true});
    }
    return heard;
  }

  // What was heard of the Router commands since the last time.
  std::vector<Focus> heardCommands() {
    // Only names are compared when filtering, so focus on items that are not Router commands, such
    // as menu bar titles, is dropped.
    const std::vector<Focus> expected = routerCommandsIn({});
    std::vector<Focus> commands;
    for (const Focus& focus : recorder.take()) {
      const bool isCommand = std::any_of(expected.begin(), expected.end(),
                                         [&](const Focus& command) { return command.name == focus.name; });
      if (isCommand) commands.push_back(focus);
    }
    return commands;
  }

  // Alt, over to Router, open it, and down through its commands.
  void throughMenuBar(QMainWindow& window) {
    window.activateWindow();
    // Key clicks reach the menu bar only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Alt);
    // Right moves from the first top-level menu to Router, the second, and Down opens it as the
    // active popup.
    QTest::keyClick(window.menuBar(), Qt::Key_Right);
    QTest::keyClick(window.menuBar(), Qt::Key_Down);
    auto* router = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(router, nullptr);
    ASSERT_EQ(router->title(), QStringLiteral("Router"));
    // Three Downs after opening walk from the first to the fourth command. The two Escapes close
    // the popup and then leave the menu bar, so the next walk starts with no menu open.
    for (int step = 0; step < 3; ++step) QTest::keyClick(router, Qt::Key_Down);
    QTest::keyClick(router, Qt::Key_Escape);
    QTest::keyClick(window.menuBar(), Qt::Key_Escape);
  }

  // The tray's menu opened, and down through its first commands, Router's.
  void throughTray(QMenu& tray) {
    tray.popup(QPoint(400, 30));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));
    // Four Downs cover the tray's first four items, which must be the Router commands. There they
    // are heard with an empty menu title.
    for (int step = 0; step < 4; ++step) QTest::keyClick(&tray, Qt::Key_Down);
    QTest::keyClick(&tray, Qt::Key_Escape);
  }

  // Collects focus events for the whole test, and heardCommands drains it between walks.
  test::FocusEventRecorder recorder;
};

TEST_F(CommandsHeard, EachCommandOfAMenuIsHeardAsTheFocusedItemOfThatMenu) {
  // The window rebuilt because it lost its size: the first one is kept.
  {
    TarnlinkMacApp app(collaborators(), services());
    app.delegate().startApplicationIfNeeded();
    QMainWindow* first = app.delegate().mainWindow();
    ASSERT_NO_FATAL_FAILURE(throughMenuBar(*first));
    EXPECT_EQ(heardCommands(), routerCommandsIn(QStringLiteral("Router")));
    // The same shrink-and-restart step as in the rebuild test, which must yield a new main window
    // while the first is kept.
    first->setMinimumSize(0, 0);
    first->resize(200, 150);
    processEvents();
    app.delegate().startApplicationIfNeeded();
    QMainWindow* rebuilt = app.delegate().mainWindow();
    ASSERT_NE(rebuilt, first);
    ASSERT_NO_FATAL_FAILURE(throughMenuBar(*rebuilt));
    EXPECT_EQ(heardCommands(), routerCommandsIn(QStringLiteral("Router"))) << "rebuilt for its size";

    // The tray's menu holds the same commands; after it, the menu bar's are heard in their own menu again.
    const std::unique_ptr<QMenu> tray(app.commands().makeTrayMenu(nullptr));
    ASSERT_NO_FATAL_FAILURE(throughTray(*tray));
    // The tray's commands are heard with no menu title. The menu bar walk after it must report
    // "Router" again, so the tray leaves no naming on the same commands.
    EXPECT_EQ(heardCommands(), routerCommandsIn(QString()));
    ASSERT_NO_FATAL_FAILURE(throughMenuBar(*rebuilt));
    EXPECT_EQ(heardCommands(), routerCommandsIn(QStringLiteral("Router"))) << "after the tray's menu";
  }

  // The window the content left when the web engine joined is destroyed.
  ShellServices withEngine = services();
  const auto engine = std::make_shared<DashboardEngine>(QStringLiteral("/nonexistent/orv-dashboard-web.so"));
  withEngine.dashboardEngine = engine;
  TarnlinkMacApp app(collaborators(), withEngine);
  app.delegate().startApplicationIfNeeded();
  advance(1s);
  const QPointer<QMainWindow> first = app.delegate().mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
  ASSERT_NO_FATAL_FAILURE(throughMenuBar(*first));
  EXPECT_EQ(heardCommands(), routerCommandsIn(QStringLiteral("Router")));
  emit engine->webContentWillJoin(first);
  QMainWindow* ready = app.delegate().mainWindow();
  ASSERT_NE(ready, first);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ready));
  // Unlike the route test, this waits until the first window is actually destroyed before walking
  // the new window's menu bar.
  ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
  ASSERT_NO_FATAL_FAILURE(throughMenuBar(*ready));
  EXPECT_EQ(heardCommands(), routerCommandsIn(QStringLiteral("Router"))) << "after the web engine joined";
  ASSERT_TRUE(waitUntil([&] { return test::modelIdle(app.delegate().model()); }));
}

TEST_F(Commands, MainWindowScreenshot) {
  // The status message is set through test write access, and events are processed so the window
  // shows it before the screenshot. An empty result counts as a failed save.
  test::writable(app.delegate().model().statusMessage) = "Local service is running";
  processEvents();
  EXPECT_FALSE(test::saveScreenshot(*app.delegate().mainWindow(), QStringLiteral("shell-main-window")).isEmpty());
}

}  // namespace
}  // namespace orv
