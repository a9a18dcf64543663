#include "app/shell/OrvaneAppDelegate.h"

#include "app/shell/SettingsView.h"
#include "app/shell/SettingsWindowRoot.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMainWindow>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace orv {
namespace {

using namespace std::chrono_literals;

class Delegate : public test::ShellFixture {};

TEST_F(Delegate, StartRoutineRunsItsOneTimeStepsOnceAndBringsTheWindowForwardAfterEachCall) {
  const auto delegate = makeDelegate();
  EXPECT_EQ(delegate->mainWindow(), nullptr);

  delegate->startApplicationIfNeeded();
  QMainWindow* window = delegate->mainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(delegate->didStartApplication());
  EXPECT_EQ(updaterStarts, 1);
  EXPECT_EQ(crashScans, 1);
  // The crash reporter works with the composition root's own defaults, clock and identity.
  ASSERT_TRUE(crashReporter.has_value());
  EXPECT_EQ(crashReporter->preferences, fakes.preferences);
  EXPECT_EQ(crashReporter->clock, clock);
  EXPECT_EQ(crashReporter->identity.bundleIdentifier, "com.orvane.mac.dev");
  EXPECT_TRUE(crashReporter->endpoint.endsWith(QStringLiteral("/v1/crash-report")));
  EXPECT_NE(crashReporter->consent, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->objectName(), QStringLiteral("orv.main.window"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvane Dev"));
  EXPECT_EQ(window->size(), QSize(1180, 760));
  EXPECT_EQ(window->minimumSize(), QSize(980, 680));
  EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed());

  // Re-checks at 0.1 s and 0.5 s, each bringing the window forward 0.25 s later.
  const std::vector<std::pair<std::chrono::milliseconds, size_t>> timeline = {
      {340ms, 0}, {10ms, 1}, {390ms, 1}, {10ms, 2}, {5s, 2}};
  for (const auto& [step, expected] : timeline) {
    advance(step);
    EXPECT_EQ(bringForwards(), expected) << "after another " << step.count() << " ms";
  }

  // Every later call repeats only the steps that run each time, on the same window.
  delegate->applicationDidBecomeActive();
  delegate->startApplicationIfNeeded();
  EXPECT_EQ(updaterStarts, 1);
  EXPECT_EQ(crashScans, 1);
  EXPECT_EQ(delegate->mainWindow(), window);
  advance(750ms);
  EXPECT_EQ(bringForwards(), 6u);
}

TEST_F(Delegate, FirstRefreshRunsOncePerProcessEvenWhenTheWindowIsRebuilt) {
  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  EXPECT_TRUE(delegate->didStartInitialRefresh());
  processEvents();
  ASSERT_FALSE(fakes.service->runs.empty()) << "the first appearance refreshes the model";
  const size_t runs = fakes.service->runs.size();
  ASSERT_TRUE(waitUntil([&] { return !delegate->model().isRefreshing(); }));

  // A window below the usable size is replaced at the next present; the new one does not refresh.
  QMainWindow* first = delegate->mainWindow();
  first->setMinimumSize(0, 0);
  first->resize(300, 180);
  processEvents();
  EXPECT_FALSE(OrvaneAppDelegate::windowHasUsableBounds(first));
  delegate->startApplicationIfNeeded();
  QMainWindow* rebuilt = delegate->mainWindow();
  EXPECT_NE(rebuilt, first);
  EXPECT_TRUE(OrvaneAppDelegate::windowHasUsableBounds(rebuilt));
  processEvents();
  EXPECT_EQ(fakes.service->runs.size(), runs);
}

TEST_F(Delegate, UsableBoundsNeedTheFrameAndTheContentLargeEnough) {
  struct Case {
    QSize size;
    bool usable;
  };
  const std::vector<Case> cases = {
      {{1180, 760}, true}, {{320, 240}, true}, {{319, 700}, false}, {{700, 199}, false}, {{320, 200}, false}};
  QMainWindow window;
  window.setCentralWidget(new QWidget);
  for (const Case& c : cases) {
    window.resize(c.size);
    window.show();
    processEvents();
    EXPECT_EQ(OrvaneAppDelegate::windowHasUsableBounds(&window), c.usable) << c.size.width() << "x" << c.size.height();
  }
  QMainWindow empty;
  empty.resize(800, 600);
  EXPECT_FALSE(OrvaneAppDelegate::windowHasUsableBounds(&empty)) << "no content counts as 0 x 0";
  EXPECT_FALSE(OrvaneAppDelegate::windowHasUsableBounds(nullptr));
}

TEST_F(Delegate, ClosingHidesTheWindowsAndTheNextStartShowsTheSameOnes) {
  const auto delegate = makeDelegate();
  delegate->showSettingsWindow();
  QMainWindow* main = delegate->mainWindow();
  QWidget* settings = delegate->settingsWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(settings, nullptr);

  for (QWidget* window : {static_cast<QWidget*>(main), settings}) {
    EXPECT_FALSE(window->close()) << window->objectName().toStdString();
    EXPECT_FALSE(window->isVisible());
  }
  delegate->applicationDidBecomeActive();
  EXPECT_EQ(delegate->mainWindow(), main);
  EXPECT_TRUE(main->isVisible());
  delegate->showSettingsWindow();
  EXPECT_EQ(delegate->settingsWindow(), settings);
  EXPECT_TRUE(settings->isVisible());
}

TEST_F(Delegate, SettingsWindowIsBuiltOnceAndFollowsTheAppearanceSwitch) {
  const auto delegate = makeDelegate();
  delegate->showSettingsWindow();
  EXPECT_TRUE(delegate->didStartApplication()) << "the settings command runs the start routine first";
  QWidget* settings = delegate->settingsWindow();
  EXPECT_EQ(settings->objectName(), QStringLiteral("orv.settings.window"));
  EXPECT_EQ(settings->windowTitle(), QStringLiteral("Orvane Dev Settings"));
  EXPECT_EQ(settings->minimumSize(), QSize(540, 480));
  EXPECT_EQ(settings->size(), QSize(680, 720));
  EXPECT_FALSE(AppAppearance::isForcedDark());

  auto* toggle = settings->findChild<QCheckBox*>(QStringLiteral("orv-settings-force-dark"));
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  EXPECT_TRUE(fakes.preferences->boolValue(AppAppearance::forceDarkKey));
  EXPECT_TRUE(AppAppearance::isForcedDark());
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  test::saveScreenshot(*settings, QStringLiteral("shell-settings-window"));
  toggle->click();
  EXPECT_FALSE(AppAppearance::isForcedDark());

  // The preference alone decides at the next start.
  fakes.preferences->setValue(AppAppearance::forceDarkKey, true);
  delegate->startApplicationIfNeeded();
  EXPECT_TRUE(AppAppearance::isForcedDark());
}

TEST_F(Delegate, SettingsOpensTheTabItsEnvironmentNames) {
  struct Case {
    std::optional<QString> requested;
    int index;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, 0},
                                         {QStringLiteral("updates"), 4},
                                         {QStringLiteral(" Recovery "), 5},
                                         {QStringLiteral("security & secrets"), 1},
                                         {QStringLiteral("nowhere"), 0}}) {
    EXPECT_EQ(SettingsView::initialSectionIndex(c.requested), c.index) << c.requested.value_or(QString()).toStdString();
  }
  std::vector<QString> titles;
  for (const auto& section : SettingsView::sections()) titles.push_back(section.title);
  EXPECT_EQ(titles,
            (std::vector<QString>{QStringLiteral("General"), QStringLiteral("Security & Secrets"),
                                  QStringLiteral("Agents & Access"), QStringLiteral("Providers"),
                                  QStringLiteral("Updates"), QStringLiteral("Recovery"), QStringLiteral("Support")}));
}

TEST_F(Delegate, QuitWritesItsBreadcrumbSyncsThePreferencesAndExitsWithZero) {
  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  delegate->applicationShouldTerminate();
  EXPECT_EQ(breadcrumbs("firstrun-breadcrumb: app-exit: applicationShouldTerminate (quit)"), 1u);
  EXPECT_EQ(fakes.preferences->syncCount, 1);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(delegate->mainWindow()->isVisible()) << "no window is closed first";
}

TEST_F(Delegate, BringForwardWithoutAMainWindowRaisesTheOtherWindowsButNotTheAboutWindow) {
  const auto delegate = makeDelegate();
  QWidget about;
  about.setObjectName(QStringLiteral("orv.auxiliary.window"));
  QWidget other;
  other.show();
  about.show();
  about.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
  delegate->bringMainWindowForward();
  EXPECT_EQ(bringForwards(), 0u);
  advance(250ms);
  EXPECT_EQ(bringForwards(), 1u);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
}

}  // namespace
}  // namespace orv
