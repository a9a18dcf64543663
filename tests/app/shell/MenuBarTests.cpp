#include "app/shell/ORVMenuBarLabel.h"
#include "app/shell/ORVMenuBarPanel.h"

#include "app/shell/AppCommands.h"
#include "app/shell/TarnlinkMacApp.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AppModelTestAccess.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace orv {
namespace {

class MenuBar : public test::ShellFixture {
 protected:
  MenuBar() : app(collaborators(), services()) {}
  TarnlinkMacApp app;
};

TEST_F(MenuBar, PanelRefreshesTheModelEachTimeItIsShownAndTogglesAtItsAnchor) {
  AppModel& model = app.delegate().model();
  ORVMenuBarPanel panel(model, app.commands().panelActions());
  EXPECT_EQ(panel.findChildren<QToolButton*>().size(), 5);

  panel.toggleAt(QPoint(400, 30));
  EXPECT_TRUE(panel.isVisible());
  processEvents();
  ASSERT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
  const size_t runs = fakes.service->runs.size();
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("orv-menubar-panel-status"))->text(),
            QString::fromStdString(model.statusMessage()));

  panel.toggleAt(QPoint(400, 30));
  EXPECT_FALSE(panel.isVisible());
  panel.toggleAt(QPoint(400, 30));
  processEvents();
  ASSERT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
  EXPECT_GT(fakes.service->runs.size(), runs);
}

TEST_F(MenuBar, LabelFollowsTheStatusLineAndItsAppearanceStartsTheApplication) {
  AppModel& model = app.delegate().model();
  QSystemTrayIcon icon;
  ORVMenuBarLabel label(model, icon);
  QObject::connect(&label, &ORVMenuBarLabel::appeared, &app.delegate(), &OrvaneAppDelegate::startApplicationIfNeeded);
  test::writable(model.statusMessage) = "Local service is running";
  processEvents();
  EXPECT_EQ(icon.toolTip(), QStringLiteral("Orvane Dev \u2014 Local service is running"));

  label.show();
  EXPECT_TRUE(app.delegate().didStartApplication());
  EXPECT_NE(app.delegate().mainWindow(), nullptr);
}

TEST_F(MenuBar, LaunchRunsTheStartRoutineAndGivesTheWindowItsMenus) {
  app.launch();
  ASSERT_NE(app.delegate().mainWindow(), nullptr);
  EXPECT_EQ(updaterStarts, 1);
  EXPECT_FALSE(app.delegate().mainWindow()->menuBar()->actions().isEmpty());
}

}  // namespace
}  // namespace orv
