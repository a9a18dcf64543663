/*
 * Tests the application delegate that owns the main and settings windows, driven through
 * ShellFixture's fakes, fake clock and counters (updater starts, crash scans, bring-forwards,
 * breadcrumbs, exits). Each test builds a delegate with makeDelegate and then calls
 * startApplicationIfNeeded, applicationDidBecomeActive or showSettingsWindow; the settings command
 * runs the start routine first. The start routine builds the main window once and schedules
 * delayed re-checks that bring it forward, which only happen when advance() moves the clock.
 * Windows are hidden rather than destroyed on close, so later calls show the same objects. A
 * window is replaced only when its bounds are unusable or when web content first joins it.
 */
#include "app/shell/OrvaneAppDelegate.h"

#include "app/dashboard/DashboardEngine.h"
#include "app/design/SettingsText.h"
#include "app/screens/settings/SettingsView.h"
#include "app/shell/SettingsWindowRoot.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace orv {
namespace {

using namespace std::chrono_literals;

class Delegate : public test::ShellFixture {
 protected:
  // Closes through the delegate's own accessor, so the next showSettingsWindow has to show the
  // same, now hidden, window again.
  static void settingsClose(OrvaneAppDelegate& delegate) { delegate.settingsWindow()->close(); }
};

TEST_F(Delegate, StartRoutineRunsItsOneTimeStepsOnceAndBringsTheWindowForwardAfterEachCall) {
  const auto delegate = makeDelegate();
  // Constructing the delegate builds no window; the first start routine does.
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
  // The steps are relative, so the clock reads 340, 350, 740, 750 and 5750 ms: the bring-forwards
  // land at 0.35 s (0.1 + 0.25) and 0.75 s (0.5 + 0.25), and none come after that.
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
  // The activation and the second start each bring the window forward again, so 750 ms later the
  // count has gone from 2 to 6 while the one-time counters stay at 1.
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
  // Waits for the first refresh to end, so a refresh still running cannot raise the count checked
  // after the rebuild.
  ASSERT_TRUE(waitUntil([&] { return !delegate->model().isRefreshing(); }));

  // A window below the usable size is replaced at the next present; the new one does not refresh.
  QMainWindow* first = delegate->mainWindow();
  // The minimum size is cleared first; otherwise resizing to 300 x 180 would be held at the 980 x
  // 680 minimum and the window would stay usable.
  first->setMinimumSize(0, 0);
  first->resize(300, 180);
  processEvents();
  EXPECT_FALSE(OrvaneAppDelegate::windowHasUsableBounds(first));
  delegate->startApplicationIfNeeded();
  QMainWindow* rebuilt = delegate->mainWindow();
  EXPECT_NE(rebuilt, first);
  EXPECT_TRUE(OrvaneAppDelegate::windowHasUsableBounds(rebuilt));
  processEvents();
  // The same run count shows the rebuilt window did not start a second first refresh.
  EXPECT_EQ(fakes.service->runs.size(), runs);
}

TEST_F(Delegate, AWindowOnScreenHandsItsContentOnceToAWindowMadeForTheWebEngine) {
  ShellServices withEngine = services();
  // The engine is given a library path that does not exist; the test drives it only by emitting
  // webContentWillJoin itself.
  withEngine.dashboardEngine = std::make_shared<DashboardEngine>(QStringLiteral("/nonexistent/orv-dashboard-web.so"));
  OrvaneAppDelegate delegate(collaborators(), withEngine);
  std::vector<QMainWindow*> built;
  // Each built window is recorded, so the count shows exactly one rebuild and which window got the
  // menus.
  QObject::connect(&delegate, &OrvaneAppDelegate::mainWindowBuilt,
                   [&](QMainWindow* window) { built.push_back(window); });
  delegate.startApplicationIfNeeded();
  const QPointer<QMainWindow> first = delegate.mainWindow();
  // The handover is for a window on screen, so the test waits until the first window is exposed
  // before it moves it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
  // An unusual geometry, set before the handover, shows that the new window takes over the old
  // one's position and size.
  first->setGeometry(QRect(40, 50, 1100, 720));
  processEvents();
  QWidget* content = first->centralWidget();
  const QRect geometry = first->geometry();

  emit withEngine.dashboardEngine->webContentWillJoin(first);
  QMainWindow* ready = delegate.mainWindow();
  ASSERT_NE(ready, first);
  EXPECT_EQ(ready->centralWidget(), content);
  EXPECT_EQ(ready->geometry(), geometry);
  EXPECT_EQ(ready->minimumSize(), QSize(980, 680));
  EXPECT_EQ(ready->objectName(), OrvaneAppDelegate::mainWindowIdentifier);
  EXPECT_EQ(ready->windowTitle(), QStringLiteral("Orvane Dev"));
  EXPECT_TRUE(ready->isVisible());
  EXPECT_EQ(built.size(), 2u);
  EXPECT_EQ(built.back(), ready) << "the menus go on the new window";
  // The old window is destroyed once the new one is on screen: hidden, it would come back with every
  // window the application shows again.
  EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));

  // Made for it now: later views move nothing, in this window or any other.
  emit withEngine.dashboardEngine->webContentWillJoin(ready);
  // first is a QPointer and is null by now, so this emit passes a null window, which must also
  // change nothing.
  emit withEngine.dashboardEngine->webContentWillJoin(first);
  EXPECT_EQ(delegate.mainWindow(), ready);
  EXPECT_EQ(built.size(), 2u);
  EXPECT_TRUE(ready->isVisible());
}

// The cases sit on the edges: a width of 319 or a height of 199 or 200 is not usable, while 320 x
// 240 is.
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
    // The window is shown and events are processed so the new size is applied before the bounds
    // are read.
    processEvents();
    EXPECT_EQ(OrvaneAppDelegate::windowHasUsableBounds(&window), c.usable) << c.size.width() << "x" << c.size.height();
  }
  QMainWindow empty;
  empty.resize(800, 600);
  // Without a central widget the content counts as 0 x 0, so even an 800 x 600 frame is not
  // usable.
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
    // close() returns false because the close is refused and the window only hides; the delegate
    // keeps both windows.
    EXPECT_FALSE(window->close()) << window->objectName().toStdString();
    EXPECT_FALSE(window->isVisible());
  }
  delegate->applicationDidBecomeActive();
  EXPECT_EQ(delegate->mainWindow(), main);
  EXPECT_TRUE(main->isVisible());
  delegate->showSettingsWindow();
  EXPECT_EQ(delegate->settingsWindow(), settings);
  EXPECT_TRUE(settings->isVisible());

  // A minimised window comes back when the application is activated again, as by a second copy.
  main->showMinimized();
  // Needs a window manager that honours minimising; the check below relies on it.
  ASSERT_TRUE(main->isMinimized());
  delegate->applicationDidBecomeActive();
  EXPECT_EQ(delegate->mainWindow(), main);
  EXPECT_FALSE(main->isMinimized());
  EXPECT_TRUE(main->isVisible());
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
  // With no stored preference the appearance follows the system and is not forced dark.
  EXPECT_FALSE(AppAppearance::isForcedDark());

  auto* follow = settings->findChild<QCheckBox*>(QStringLiteral("orv-settings-follow-system-appearance"));
  ASSERT_NE(follow, nullptr);
  EXPECT_TRUE(follow->isChecked());
  // Unchecking "follow system" writes the force-dark preference to true and applies it at once.
  follow->click();
  EXPECT_TRUE(fakes.preferences->boolValue(AppAppearance::forceDarkKey));
  EXPECT_TRUE(AppAppearance::isForcedDark());
  // Fusion, under the outline the check boxes get on dark palettes.
  const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  // Style names differ in case between platforms, so the comparison is done in lowercase.
  EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
  test::saveScreenshot(*settings, QStringLiteral("shell-settings-window"));
  follow->click();
  EXPECT_FALSE(AppAppearance::isForcedDark());

  // The preference alone decides at the next start.
  fakes.preferences->setValue(AppAppearance::forceDarkKey, true);
  // The preference was set behind the switch's back; the start routine reads it again and applies
  // it.
  delegate->startApplicationIfNeeded();
  EXPECT_TRUE(AppAppearance::isForcedDark());
}

// initialSelection trims surrounding whitespace and ignores case (" Security\n" gives security,
// "UPDATES" gives updates); any other text, including the tab's title, an empty value or no
// variable, falls back to general.
TEST_F(Delegate, SettingsOpensTheTabItsEnvironmentNamedWhenTheWindowWasBuilt) {
  const struct {
    std::optional<std::string> requested;
    SettingsSection section;
  } cases[] = {
      {" Security\n", SettingsSection::security},
      {"UPDATES", SettingsSection::updates},
      {"bogus", SettingsSection::general},
      {"", SettingsSection::general},
      {"Security & Secrets", SettingsSection::general},
      {std::nullopt, SettingsSection::general},
  };
  for (const auto& c : cases) {
    // HOME is set so the lookup has to pick its variable out of a map that is never empty.
    EnvironmentMap environment = {{"HOME", "/home/al"}};
    if (c.requested) environment["ORV_SETTINGS_INITIAL_SECTION"] = *c.requested;
    EXPECT_EQ(SettingsSection::initialSelection(environment), c.section) << c.requested.value_or("(not set)");
  }

  fakes.environment = {{"ORV_SETTINGS_INITIAL_SECTION", " Security\n"}};
  const auto delegate = makeDelegate();
  delegate->showSettingsWindow();
  SettingsView* view = delegate->settingsWindowRoot()->settingsView();
  EXPECT_EQ(view->selectedSection(), SettingsSection::security);
  // Qt tab labels treat a single & as a mnemonic marker, so the title shows "&&" for one
  // ampersand.
  EXPECT_EQ(view->tabs()->tabText(view->tabs()->currentIndex()), QStringLiteral("Security && Secrets"));

  // Read once: a later change of the variable moves nothing, the user's own choice stays.
  fakes.environment = {{"ORV_SETTINGS_INITIAL_SECTION", "updates"}};
  // The variable was changed after the window was built; the user's click is what decides from now
  // on.
  view->tabButton(SettingsSection::recovery)->click();
  EXPECT_EQ(view->selectedSection(), SettingsSection::recovery);
  settingsClose(*delegate);
  delegate->showSettingsWindow();
  // The same view object after close and reopen shows the window was hidden, not rebuilt, so the
  // chosen tab stays.
  EXPECT_EQ(delegate->settingsWindowRoot()->settingsView(), view);
  EXPECT_EQ(view->selectedSection(), SettingsSection::recovery);
}

TEST_F(Delegate, SettingsTabsCarryTheSectionsTitlesSymbolsAndSubtitlesInOrder) {
  const auto delegate = makeDelegate();
  delegate->showSettingsWindow();
  QTabWidget* tabs = delegate->settingsWindowRoot()->settingsView()->tabs();
  const struct {
    const char* id;
    const char* title;
    const char* symbol;
    const char* subtitle;
  } expected[] = {
      {"general", "General", "gearshape", "Local broker and app identity."},
      {"security", "Security & Secrets", "lock.shield", "Where credentials live and what Orvane never logs."},
      {"agents", "Agents & Access", "key", "Understand what agent keys can access."},
      {"providers", "Providers", "app.connected.to.app.below.fill", "Connector custody and health expectations."},
      {"updates", "Updates", "arrow.triangle.2.circlepath",
       "Automatic signed updates \u2014 nothing installs without your approval."},
      {"recovery", "Recovery", "wrench.and.screwdriver.fill", "Install, repair, reset, and recovery guidance."},
      {"support", "Support", "lifepreserver", "Safe support and diagnostics rules."},
  };
  ASSERT_EQ(tabs->count(), 7);
  for (int index = 0; index < tabs->count(); ++index) {
    const auto& e = expected[index];
    SCOPED_TRACE(e.id);
    const SettingsSection section = SettingsSection::allCases().at(static_cast<size_t>(index));
    EXPECT_EQ(section.rawValue(), e.id);
    EXPECT_EQ(section.symbol(), e.symbol);
    EXPECT_EQ(SettingsSection::fromRawValue(e.id), section);
    // The doubled mnemonic ampersand is undone before the label is compared with the plain title.
    EXPECT_EQ(tabs->tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&")), QString::fromUtf8(e.title));
    EXPECT_FALSE(tabs->tabIcon(index).isNull());
    QToolButton* button = delegate->settingsWindowRoot()->settingsView()->tabButton(section);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), tabs->tabText(index));
    EXPECT_FALSE(button->icon().isNull());
    // With no initial-section variable only the first tab's button (general) starts checked.
    EXPECT_EQ(button->isChecked(), index == 0);
    QWidget* pane = tabs->widget(index);
    EXPECT_EQ(pane->objectName(), QStringLiteral("orv-settings-") + QString::fromLatin1(e.id));
    auto* subtitle = pane->findChild<SettingsText*>(QStringLiteral("orv-settings-subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QString::fromUtf8(e.subtitle));
  }
  // The capitalised title is not a raw value; only the exact lowercase ids parse.
  EXPECT_EQ(SettingsSection::fromRawValue("General"), std::nullopt) << "raw values match exactly";
}

TEST_F(Delegate, SettingsComesToTheFrontAfterTheMainWindowAndEscapeClosesIt) {
  const auto delegate = makeDelegate();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    // Opened from the main window, as Ctrl+, is.
    if (QMainWindow* main = delegate->mainWindow()) {
      // Skipped on the first pass, when no main window exists until showSettingsWindow runs the
      // start routine.
      main->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    delegate->showSettingsWindow();
    QWidget* settings = delegate->settingsWindow();
    // The start routine's delayed bring-forwards raise the main window; the settings window ends on top.
    advance(2s);
    processEvents();
    // At least 2 because the start routine's two delayed bring-forwards have fired by now, and
    // settings must still end up active.
    EXPECT_GE(bringForwards(), 2u);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    EXPECT_EQ(QApplication::activeWindow(), settings);

    // Escape goes to the focused widget when there is one, else to the settings window, as a key
    // press would.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : settings, Qt::Key_Escape);
    EXPECT_FALSE(settings->isVisible());
    // The window is only hidden, so the delegate still returns the same object.
    EXPECT_EQ(delegate->settingsWindow(), settings) << "hidden, not released";
  }
}

// Counts the activations of the windows it watches.
class ActivationCount final : public QObject {
 public:
  // Installing the same filter again on a window does not count its activations twice.
  void watch(QWidget& window) { window.installEventFilter(this); }
  // Returns 0 for a window that was never activated or never watched.
  int of(const QWidget* window) const { return counts.value(window); }
  void clear() { counts.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false lets every event through, so watching never changes how the windows behave.
    if (event->type() == QEvent::WindowActivate) ++counts[watched];
    return false;
  }

 private:
  QHash<const QObject*, int> counts;
};

TEST_F(Delegate, OpeningSettingsActivatesSettingsOnceAndNeverTheMainWindow) {
  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  advance(2s);
  QMainWindow* main = delegate->mainWindow();
  ActivationCount activations;
  activations.watch(*main);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    // Counts from here on, so main's own activation just above is not counted.
    activations.clear();
    const size_t bringForwardsBefore = bringForwards();

    delegate->showSettingsWindow();
    QWidget* settings = delegate->settingsWindow();
    // The settings window exists only after the first showSettingsWindow and is the same object
    // afterwards, so one watch covers both openings.
    if (opening == 0) activations.watch(*settings);
    // The start routine's re-checks and their bring-forwards, and long after.
    advance(2s);
    processEvents();
    // The main window is still presented twice, yet it gets no activation and settings gets
    // exactly one.
    EXPECT_EQ(bringForwards(), bringForwardsBefore + 2) << "the main window is still checked and presented";
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(activations.of(settings), 1);
    EXPECT_EQ(activations.of(main), 0);
    EXPECT_EQ(QApplication::activeWindow(), settings);
    settingsClose(*delegate);
  }
}

TEST_F(Delegate, QuitWritesItsBreadcrumbSyncsThePreferencesAndExitsWithZero) {
  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  delegate->applicationShouldTerminate();
  // Exactly one quit breadcrumb, one sync of the preferences and one exit with code 0, all in this
  // single call.
  EXPECT_EQ(breadcrumbs("firstrun-breadcrumb: app-exit: applicationShouldTerminate (quit)"), 1u);
  EXPECT_EQ(fakes.preferences->syncCount, 1);
  EXPECT_EQ(exits, std::vector<int>{0});
  // The quit path exits without closing the main window first.
  EXPECT_TRUE(delegate->mainWindow()->isVisible()) << "no window is closed first";
}

TEST_F(Delegate, BringForwardWithoutAMainWindowRaisesTheOtherWindowsButNotTheAboutWindow) {
  const auto delegate = makeDelegate();
  QWidget about;
  // The window gets the object name the delegate uses to leave a window out of the bring-forward.
  about.setObjectName(QStringLiteral("orv.auxiliary.window"));
  QWidget other;
  other.show();
  about.show();
  about.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
  delegate->bringMainWindowForward();
  // Nothing is raised at once; the bring-forward runs 250 ms later and then activates the other
  // window, not the active one.
  EXPECT_EQ(bringForwards(), 0u);
  advance(250ms);
  EXPECT_EQ(bringForwards(), 1u);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
}

}  // namespace
}  // namespace orv
