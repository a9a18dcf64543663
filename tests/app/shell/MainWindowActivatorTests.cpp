#include "app/shell/ProductionCollaborators.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace orv {
namespace {

// The real activator: what is open comes forward, the About window and a closed window do not.
TEST(MainWindowActivator, BringsForwardOpenWindowsButNeverTheAboutWindowOrAClosedOne) {
  const std::shared_ptr<WindowActivator> activator = makeMainWindowActivator();
  QWidget about;
  about.setObjectName(QStringLiteral("orv.auxiliary.window"));
  QWidget closedMain;
  closedMain.setObjectName(QStringLiteral("orv.main.window"));
  closedMain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&closedMain));
  closedMain.hide();
  about.show();
  about.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&about));

  activator->activateMainWindow();
  QCoreApplication::processEvents();
  EXPECT_FALSE(closedMain.isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &about);

  QWidget settings;
  settings.setObjectName(QStringLiteral("orv.settings.window"));
  settings.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
  about.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&about));

  activator->activateMainWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&settings));
  EXPECT_FALSE(closedMain.isVisible());
}
}  // namespace
}  // namespace orv
