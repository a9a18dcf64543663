// The main window's root view drawn offscreen: the surfaces, the embedded dashboard's life and inputs
// (through a recording stand-in), the window-wide dialogs, the native shell's routing, toolbar and
// banners, and a new broker address.
#include "app/dashboard/DashboardEngine.h"
#include "app/dashboard/DashboardSeedScripts.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "app/design/LabelButton.h"
#include "app/design/ShrinkingText.h"
#include "app/model/AppModel.h"
#include "app/screens/root/ContentView.h"
#include "app/screens/root/MainWindowToolbar.h"
#include "app/screens/root/NativeShell.h"
#include "app/screens/root/StatusBannerView.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"
#include "app/service/LocalServiceControlError.h"
#include "app/service/UnlockModePreferences.h"
#include "tests/app/dashboard/FakeDashboardPage.h"
#include "tests/support/AccessibleControls.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The dashboards the root view built: each a plain widget whose coordinator drives a recording page
// on a clock that stands still, so the page never decides on its own.
struct DashboardRecord {
  // builds counts calls to the factory, and built keeps each call's inputs in order, so a test can
  // check what a later build was given.
  int builds = 0;
  std::vector<DashboardInputs> built;
  // Readiness cycles the pages began (a load, a new seed or a new watch).
  int pendings = 0;
  // The last one built.
  QPointer<QWidget> live;
  // QPointer members turn null when the owning widget is deleted. Tests use this to tell a
  // torn-down page from a hidden one.
  QPointer<DashboardWebViewCoordinator> coordinator;
  QPointer<test::FakeDashboardPage> page;
};

// Builds the model and the root view on demand over the broker double and fakes from
// ModelWithBroker, and records every embedded dashboard the view makes.
class ContentViewTest : public test::ModelWithBroker {
 public:
  // The view goes first, so it no longer watches the model while the model is destroyed. The wait
  // for running work is capped at 10000 ms, and its result is ignored.
  ~ContentViewTest() override {
    view_.reset();
    if (model_) {
      // A command a test started ends before the model goes.
      static_cast<void>(
          test::waitUntil([&] { return !model_->isRefreshing() && model_->runningActions().empty(); }, 10000));
      model_.reset();
    }
  }

  // The model on the test fakes; on the advancing clock once `useManualClock()` was called.
  AppModel& model() {
    // The model is built on the first call. A clock set afterwards is never used, so
    // useManualClock must come before anything touches model().
    if (!model_) {
      AppModelCollaborators collaborators = fakes.collaborators();
      if (clock) collaborators.clock = clock;
      model_ = std::make_unique<AppModel>(std::move(collaborators));
    }
    return *model_;
  }
  void useManualClock() { clock = std::make_shared<test::ManualClock>(); }

  // Built once with the test's factory, or the recording one when none is set. Reduced motion is
  // on so the banner builds no animation. Passing shown=false lets a test inspect the view before
  // its first appearance. settle runs either way.
  ContentView& view(bool shown = true) {
    if (!view_) {
      // The model's clock, which times the banners too.
      const std::shared_ptr<Clock> viewClock =
          clock ? std::shared_ptr<Clock>(clock) : std::shared_ptr<Clock>(fakes.clock);
      view_ = std::make_unique<ContentView>(
          model(), ContentViewServices{dashboardFactory ? dashboardFactory : recordingDashboards(), opener, viewClock});
      // Counts appearances, so a test can tell a surface switch from a fresh start of the view.
      QObject::connect(view_.get(), &ContentView::appeared, [this] { ++startups; });
      view_->setReduceMotion(true);
      view_->resize(1180, 760);
    }
    if (shown && !view_->isVisible()) view_->show();
    settle();
    return *view_;
  }

  // Four fixed passes of posted events and deferred deletions, so widgets removed with deleteLater
  // are really gone before a QPointer is checked.
  static void settle() {
    for (int pass = 0; pass < 4; ++pass) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  template <typename T = QWidget>
  T* find(const char* name) {
    return view_->findChild<T*>(QString::fromLatin1(name));
  }
  // Visibility is measured relative to the view, so a widget counts as showing when every ancestor
  // up to the view is visible.
  bool showing(const char* name) {
    QWidget* widget = find(name);
    return widget && widget->isVisibleTo(view_.get());
  }
  // Only a visible box counts, so a box that was closed but not yet deleted reads as no dialog.
  QMessageBox* dialog(const char* name) {
    QMessageBox* box = find<QMessageBox>(name);
    return box && box->isVisible() ? box : nullptr;
  }
  // The ASSERT leaves only this helper when the button is missing. The caller's next steps still
  // run and fail on their own checks.
  static void press(QMessageBox& box, const char* button) {
    QPushButton* chosen = box.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(chosen, nullptr) << button;
    chosen->click();
    settle();
  }

  void makeDashboardReady() {
    // A ready, listening service, healthy health with "unlocked", and a verified identity together
    // make the surface choose the dashboard.
    test::writable(model().localServiceStatus) = serviceStatus("ready", "listening");
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
  }
  void makeShell() {
    // A failed start phase chooses the native shell, as the first surface cases show.
    test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::failed("The service stopped.");
  }

  DashboardFactory recordingDashboards() {
    // The widget parents both the coordinator and the fake page, so deleting the widget removes
    // all three. The pending counter uses the widget as context, so its connection ends with it.
    // open runs before the return, so the seed and the loads are already recorded when the view
    // receives the dashboard.
    return [this](const DashboardInputs& inputs, QWidget* parent) {
      ++dashboards.builds;
      dashboards.built.push_back(inputs);
      auto* widget = new QWidget(parent);
      DashboardWebViewServices services;
      services.identity = model().runtimeIdentity();
      services.clock = pageClock;
      auto* coordinator = new DashboardWebViewCoordinator(inputs, services, widget);
      auto* page = new test::FakeDashboardPage(*pageClock);
      page->setParent(widget);
      QObject::connect(coordinator, &DashboardWebViewCoordinator::onDashboardPending, widget,
                       [this] { ++dashboards.pendings; });
      coordinator->open(*page);
      dashboards.live = widget;
      dashboards.coordinator = coordinator;
      dashboards.page = page;
      return EmbeddedDashboard{widget, coordinator};
    };
  }

  // Reports as the page would.
  void pageReports(void (DashboardWebViewCoordinator::*report)()) {
    // Emits the coordinator's signal through the member pointer, as the page's own report would,
    // then settles so the view reacts before the test checks.
    ASSERT_TRUE(dashboards.coordinator);
    emit(dashboards.coordinator.data()->*report)();
    settle();
  }

  // Counts revoke-all requests the broker double received, so only a confirmed dialog can raise
  // it.
  size_t revokes() const { return broker.count("POST /v1/killswitch"); }
  // The title label is dereferenced unchecked, so this must be called only while the detail pane
  // exists.
  std::string title() { return find<QLabel>("orv-detail-title")->text().toStdString(); }

  std::shared_ptr<test::ManualClock> clock;
  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
  std::shared_ptr<test::ManualClock> pageClock = std::make_shared<test::ManualClock>();
  DashboardRecord dashboards;
  // In place of the recording dashboards.
  DashboardFactory dashboardFactory;
  int startups = 0;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<ContentView> view_;
};

TEST_F(ContentViewTest, EachSurfaceIsBuiltWhenChosenAndDeletedWhenAnotherIs) {
  const struct {
    const char* name;
    std::function<void(ContentViewTest&)> arrange;
    RootSurface surface;
    const char* widget;
  } cases[] = {
      {"nothing known yet", [](ContentViewTest&) {}, RootSurface::firstRunWelcome, "orv-first-run-welcome"},
      {"a start under way",
       [](ContentViewTest& t) { test::writable(t.model().localServiceStartPhase) = LocalServiceStartPhase::starting; },
       RootSurface::splash, "orv-splash"},
      {"a failed start", [](ContentViewTest& t) { t.makeShell(); }, RootSurface::nativeShell, "orv-native-shell"},
      {"a ready, verified broker", [](ContentViewTest& t) { t.makeDashboardReady(); }, RootSurface::dashboard,
       "orv-dashboard"},
      {"a locked vault in capitals",
       [](ContentViewTest& t) {
         t.makeDashboardReady();
         test::writable(t.model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, " Locked\n");
       },
       RootSurface::dashboard, "orv-vault-screen"},
  };
  QPointer<QWidget> last;
  for (const auto& c : cases) {
    // Every case starts from a new model and view, so nothing from the previous surface carries
    // over.
    model_.reset();
    view_.reset();
    c.arrange(*this);
    ContentView& root = view();
    EXPECT_EQ(root.surface(), c.surface) << c.name;
    ASSERT_NE(root.surfaceWidget(), nullptr) << c.name;
    EXPECT_EQ(root.surfaceWidget()->objectName(), QString::fromLatin1(c.widget)) << c.name;
    EXPECT_TRUE(showing(c.widget)) << c.name;
  }

  // One view going from the welcome to the shell: the welcome is deleted, the shell built.
  model_.reset();
  view_.reset();
  // Reset so the count covers only this view. A single appearance after the switch shows that a
  // surface change is not a new startup.
  startups = 0;
  last = view().surfaceWidget();
  makeShell();
  settle();
  // A null pointer proves the welcome widget was deleted, not merely hidden behind the shell.
  EXPECT_TRUE(last.isNull());
  EXPECT_EQ(view().surfaceWidget()->objectName(), u"orv-native-shell"_s);
  EXPECT_EQ(startups, 1);
}

TEST_F(ContentViewTest, ThePageIsBuiltOnlyOncePrimedAndVerifiedAndTornDownWhenVerificationDrops) {
  makeDashboardReady();
  test::writable(model().operatorSessionID) = "session-1";
  // Before the first appearance nothing is taken from the model: the loading view, no page.
  ContentView& root = view(false);
  EXPECT_EQ(root.surface(), RootSurface::dashboard);
  EXPECT_EQ(dashboards.builds, 0);
  EXPECT_NE(find("orv-dashboard-loading"), nullptr);

  view();
  ASSERT_EQ(dashboards.builds, 1);
  // The whole inputs record is compared, so any field the view derives differently from the
  // snapshot fails here.
  EXPECT_EQ(dashboards.built[0], (DashboardInputs{model().brokerURL(), "session-1", false, true, true}));
  // What the view handed over reaches the page: seeded with the session, loaded from the broker.
  EXPECT_EQ(dashboards.page->seed, QString::fromStdString(DashboardSeedScripts::seedScript("session-1", false)));
  EXPECT_EQ(dashboards.page->loads, std::vector<QUrl>{model().brokerURL()});
  EXPECT_TRUE(showing("orv-dashboard-loading")) << "until the page reports ready";
  pageReports(&DashboardWebViewCoordinator::onDashboardReady);
  EXPECT_FALSE(showing("orv-dashboard-loading"));
  EXPECT_TRUE(root.snapshot().webDashboardReady);

  // Verification is dropped while health stays healthy. This alone must tear the page down.
  test::writable(model().brokerIdentityVerified) = false;
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  settle();
  EXPECT_TRUE(dashboards.live.isNull()) << "released once the snapshot no longer names a verified broker";

  // Restoring verification builds a second page instead of bringing back the released one.
  test::writable(model().brokerIdentityVerified) = true;
  settle();
  EXPECT_EQ(dashboards.builds, 2) << "a return builds a fresh page";
  EXPECT_FALSE(dashboards.live.isNull());
  test::saveScreenshot(root, u"content-view-dashboard-loading"_s);
}

TEST_F(ContentViewTest, APageStoppedAtAForeignListenerTellsTheModelAndLeavesWithTheVerifiedBroker) {
  makeDashboardReady();
  test::writable(model().operatorSessionID) = "session-1";
  ContentView& root = view();
  ASSERT_EQ(dashboards.builds, 1);
  pageReports(&DashboardWebViewCoordinator::onDashboardReady);
  // Another user's program holds the port now, as the model's own check will find.
  fakes.peers->trust = BrokerPeerTrust::rejected("broker team uid:65534 does not match host team uid:0");
  // Taken before the report, so the later check can show that exactly one new peer verification
  // was made.
  const size_t verifications = fakes.peers->verifiedPorts.size();

  pageReports(&DashboardWebViewCoordinator::onBrokerListenerDistrusted);
  // Verification is already dropped when the report returns, before the refresh it started has
  // finished.
  EXPECT_FALSE(model().brokerIdentityVerified());
  EXPECT_TRUE(dashboards.live.isNull()) << "the page goes as soon as the broker is no longer held verified";
  EXPECT_NE(root.surface(), RootSurface::dashboard);
  ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }, 10000));
  EXPECT_EQ(fakes.peers->verifiedPorts.size(), verifications + 1) << "the refresh the command started";
  settle();
  EXPECT_FALSE(model().brokerIdentityVerified());
  // After the refresh the foreign listener stays rejected, so the build count is still one.
  EXPECT_EQ(dashboards.builds, 1) << "no page for the foreign listener";
}

TEST_F(ContentViewTest, TheSnapshotDecidesReadinessInputsAndRewatch) {
  makeDashboardReady();
  test::writable(model().operatorSessionID) = "session-1";
  ContentView& root = view();
  ASSERT_EQ(dashboards.builds, 1);
  const struct {
    const char* name;
    std::function<void(AppModel&)> change;
    bool staysReady;
    std::optional<std::string> sessionGiven;  // the session id of a new input, if one is given
    int pendings;                             // readiness cycles the page began
  } cases[] = {
      {"the same session id again", [](AppModel& m) { test::writable(m.operatorSessionID) = "session-1"; }, true,
       std::nullopt, 0},
      {"a new session id", [](AppModel& m) { test::writable(m.operatorSessionID) = "session-2"; }, false, "session-2",
       1},
      {"only the vault word",
       [](AppModel& m) {
         test::writable(m.health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "Unlocked");
       },
       false, std::nullopt, 1},
      {"an unrelated change", [](AppModel& m) { m.providerSearch = "git"; }, true, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    pageReports(&DashboardWebViewCoordinator::onDashboardReady);
    ASSERT_TRUE(root.snapshot().webDashboardReady) << c.name;
    const int pendings = dashboards.pendings;
    const size_t evaluated = dashboards.page->evaluated.size();
    c.change(model());
    settle();
    EXPECT_EQ(root.snapshot().webDashboardReady, c.staysReady) << c.name;
    EXPECT_EQ(showing("orv-dashboard-loading"), !c.staysReady) << c.name;
    EXPECT_EQ(dashboards.pendings - pendings, c.pendings) << c.name;
    if (c.sessionGiven) {
      EXPECT_EQ(dashboards.coordinator->lastSessionId(), *c.sessionGiven) << c.name;
      EXPECT_EQ(dashboards.page->evaluated.size(), evaluated + 1) << c.name;
    } else {
      EXPECT_EQ(dashboards.page->evaluated.size(), evaluated) << c.name;
    }
    EXPECT_EQ(dashboards.builds, 1) << c.name << ": the page stays";
  }
}

TEST_F(ContentViewTest, ThePagesCallbacksMoveTheView) {
  makeDashboardReady();
  ContentView& root = view();
  pageReports(&DashboardWebViewCoordinator::onDashboardReady);
  const int pendings = dashboards.pendings;
  // A vault security update drops readiness and watches the page again without rebuilding it. It
  // also starts a model refresh, which is waited out so it cannot overlap the steps that follow.
  pageReports(&DashboardWebViewCoordinator::onVaultSecurityUpdated);
  EXPECT_FALSE(root.snapshot().webDashboardReady);
  EXPECT_EQ(dashboards.pendings - pendings, 1) << "the page stays and is watched again";
  EXPECT_EQ(dashboards.builds, 1);
  EXPECT_TRUE(model().isRefreshing());
  ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }, 10000));

  // The dashboard inputs are written again after the refresh, before the first-run reports are
  // checked.
  makeDashboardReady();
  settle();
  pageReports(&DashboardWebViewCoordinator::onWebFirstRunCompleted);
  EXPECT_TRUE(model().webFirstRunCompleted());
  pageReports(&DashboardWebViewCoordinator::onWebFirstRunReset);
  EXPECT_FALSE(model().webFirstRunCompleted());

  // A load failure deletes the page and switches to the web fallback. Try Again clears the failure
  // flag, and readiness starts over as false.
  pageReports(&DashboardWebViewCoordinator::onLoadFailed);
  EXPECT_EQ(root.surface(), RootSurface::webFallback);
  EXPECT_TRUE(root.webViewLoadFailed());
  EXPECT_TRUE(dashboards.live.isNull());
  QPushButton* retry = find<QPushButton>("orv-dashboard-fallback-try-again");
  ASSERT_NE(retry, nullptr);
  retry->click();
  settle();
  EXPECT_FALSE(root.webViewLoadFailed());
  EXPECT_FALSE(root.snapshot().webDashboardReady);
}

TEST_F(ContentViewTest, AWebEngineThatCannotStartFailsTheLoadEachTimeWithoutTryingToLoadAgain) {
  // The engine points at a library path that does not exist, and the real web factory is used, so
  // every build fails inside the engine.
  const auto engine = std::make_shared<DashboardEngine>(QStringLiteral("/nonexistent/orv-dashboard-web.so"));
  dashboardFactory = webDashboardFactory(model().runtimeIdentity(), pageClock, opener, engine);
  makeDashboardReady();
  ContentView& root = view();
  ASSERT_TRUE(test::waitUntil([&] { return root.webViewLoadFailed(); }, 5000));
  EXPECT_EQ(root.surface(), RootSurface::webFallback);
  EXPECT_FALSE(engine->failure().isEmpty());
  const QString failure = engine->failure();

  QPushButton* retry = find<QPushButton>("orv-dashboard-fallback-try-again");
  ASSERT_NE(retry, nullptr);
  retry->click();
  settle();
  ASSERT_TRUE(test::waitUntil([&] { return root.webViewLoadFailed(); }, 5000));
  EXPECT_EQ(root.surface(), RootSurface::webFallback);
  // The engine keeps the text of its first failure across the retry.
  EXPECT_EQ(engine->failure(), failure) << "the first failure stands";
}

TEST_F(ContentViewTest, ALockedOperatorIsCoveredAndUnlockedAutomaticallyOncePerKeyOnlyFromTheLocalFile) {
  const struct {
    const char* method;
    int unlocks;
  } cases[] = {{"local-file", 1}, {"keychain", 0}};
  for (const auto& c : cases) {
    model_.reset();
    view_.reset();
    // Clears the previous case's record, so the builds assertion counts only this case.
    dashboards = {};
    // The broker asks for a session; this computer holds no unlock secret, so the unlock fails.
    broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(true, c.method));
    makeDashboardReady();
    test::writable(model().operatorStatus) = test::operatorStatusRecord(true, c.method);
    int unlocks = 0;
    // The connection's context object is scoped to this pass of the loop. The lambda captures the
    // local counter by reference, and it is disconnected when the pass ends.
    const QObject counting;
    QObject::connect(&model().changes(), &ModelChanges::willChange, &counting, [&](const QString& property) {
      // willChange fires before the value changes. Reading false here means the flag is about to
      // become true, so each count is one unlock starting.
      if (property == u"operatorUnlockInProgress"_s && !model().operatorUnlockInProgress()) ++unlocks;
    });
    view();
    ASSERT_EQ(dashboards.builds, 1) << c.method;
    EXPECT_TRUE(showing("orv-operator-screen")) << c.method;
    ASSERT_TRUE(test::waitUntil([&] { return !model().operatorUnlockInProgress(); }, 10000));
    // Other passes with the same key text start nothing more.
    model().providerSearch = "git";
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    settle();
    // "local-file" starts one unlock and "keychain" none. The unlock fails, so the operator cover
    // stays in both cases.
    EXPECT_EQ(unlocks, c.unlocks) << c.method;
    EXPECT_TRUE(showing("orv-operator-screen")) << c.method;
  }
}

TEST_F(ContentViewTest, TheRevokeAllRequestOpensTheDialogOnAnySurfaceAndOnlyConfirmRevokes) {
  makeDashboardReady();
  broker.answer("POST /v1/killswitch", 200, "{}");
  ContentView& root = view();
  ASSERT_EQ(root.surface(), RootSurface::dashboard);
  // Cancel runs first, then confirm. The dialog is window-modal, and confirmKillSwitch is true
  // while it is open and false after either button. Cancel sends nothing. Confirm sends exactly
  // one request, which arrives asynchronously and is waited for.
  for (const bool confirm : {false, true}) {
    model().requestKillSwitchConfirmation();
    settle();
    QMessageBox* box = dialog("orv-kill-switch-confirmation");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(root.confirmKillSwitch());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text().toStdString(), ContentViewText::killSwitchTitle);
    EXPECT_EQ(box->informativeText().toStdString(), ContentViewText::killSwitchMessage);
    if (!confirm) test::saveScreenshot(*box, u"content-view-revoke-all-dialog"_s);
    press(*box, confirm ? "orv-kill-switch-confirm" : "orv-kill-switch-cancel");
    EXPECT_FALSE(root.confirmKillSwitch());
    if (confirm) {
      ASSERT_TRUE(test::waitUntil([&] { return revokes() == 1; }, 10000));
    }
    EXPECT_EQ(revokes(), confirm ? 1u : 0u) << (confirm ? "confirmed" : "cancelled");
  }
}

TEST_F(ContentViewTest, AFailedVaultResetIsShownOnTheStatusLineAndUnderTheMessageNextTime) {
  makeDashboardReady();
  ContentView& root = view();
  pageReports(&DashboardWebViewCoordinator::onVaultResetRequested);
  QMessageBox* box = dialog("orv-reset-vault-confirmation");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(root.confirmWebVaultReset());
  test::saveScreenshot(*box, u"content-view-vault-reset-dialog"_s);
  const QString plainMessage = box->informativeText();

  // Scripts a timed-out reset, so pressing confirm leads to a failure instead of a reset.
  scriptFailedRun(LocalServiceControlError::Kind::timedOut, "reset");
  press(*box, "orv-reset-vault-confirm");
  ASSERT_TRUE(test::waitUntil([&] { return !root.webVaultResetError().empty(); }, 10000));
  // The same error text appears on the model's status line. The failure does not put the view into
  // the load-failed state.
  EXPECT_EQ(model().statusMessage(), root.webVaultResetError());
  EXPECT_FALSE(root.webViewLoadFailed());
  settle();

  // The page asks again once the dashboard is back.
  makeDashboardReady();
  settle();
  pageReports(&DashboardWebViewCoordinator::onVaultResetRequested);
  box = dialog("orv-reset-vault-confirmation");
  ASSERT_NE(box, nullptr);
  // The repeated question is the plain message, a blank line, then the last reset error.
  EXPECT_EQ(box->informativeText(), plainMessage + u"\n\n"_s + QString::fromStdString(root.webVaultResetError()));
  test::saveScreenshot(*box, u"content-view-vault-reset-dialog-failed"_s);
  press(*box, "orv-reset-vault-cancel");
}

TEST_F(ContentViewTest, DismissingTheTouchIDOfferRecordsTheChoiceOnce) {
  const struct {
    bool alreadyChosen;
    bool offerAfter;
  } cases[] = {{false, false}, {true, true}};
  // Closing the sheet always leaves the mode-chosen preference true. The offer is cleared only
  // when no choice had been recorded before. When one had, the offer stays set.
  for (const auto& c : cases) {
    model_.reset();
    view_.reset();
    fakes.preferences->setValue(UnlockModePreferences::operatorVaultModeChosen, c.alreadyChosen);
    ContentView& root = view();
    test::writable(model().shouldOfferTouchIDSetup) = true;
    settle();
    QDialog* sheet = root.findChild<QDialog*>(u"orv-touch-id-sheet"_s);
    ASSERT_NE(sheet, nullptr) << c.alreadyChosen;
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    if (!c.alreadyChosen) test::saveScreenshot(*sheet, u"content-view-touch-id-sheet"_s);
    sheet->close();
    settle();
    EXPECT_TRUE(fakes.preferences->boolValue(UnlockModePreferences::operatorVaultModeChosen)) << c.alreadyChosen;
    EXPECT_EQ(model().shouldOfferTouchIDSetup(), c.offerAfter) << c.alreadyChosen;
  }
}

TEST_F(ContentViewTest, TheDetailPaneFollowsTheSelection) {
  makeShell();
  ConnectorSummary github = test::connectorRecord("github");
  github.displayName = "GitHub";
  test::writable(model().connectors) = {github};
  ContentView& root = view();
  const struct {
    std::optional<SidebarItem> selection;
    const char* screen;
    const char* title;
    // The model's selected connector moves only with connector selections. Home, Agent Keys and
    // Advanced leave "github" in place, and the missing "gone" id is still stored.
    std::optional<std::string> selectedConnectorID;
  } cases[] = {
      {std::nullopt, "orv-overview-screen", "Overview", std::nullopt},
      {SidebarItem::connector("github"), "orv-connector-screen", "GitHub", "github"},
      {SidebarItem::home(), "orv-overview-screen", "Overview", "github"},
      {SidebarItem::agentKeys(), "orv-agent-keys-screen", "Agent Keys", "github"},
      {SidebarItem::advanced(), "orv-advanced-screen", "Advanced", "github"},
      {SidebarItem::connector("gone"), "orv-connector-unavailable", "App", "gone"},
  };
  for (const auto& c : cases) {
    root.selection().set(c.selection);
    settle();
    auto* shell = find<NativeShell>("orv-native-shell");
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->detail(), nullptr);
    EXPECT_EQ(shell->detail()->objectName(), QString::fromLatin1(c.screen)) << c.screen;
    EXPECT_EQ(title(), c.title) << c.screen;
    EXPECT_EQ(model().selectedConnectorID(), c.selectedConnectorID) << c.screen;
  }
  auto* empty = find<QLabel>("orv-empty-state-title");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text().toStdString(), ContentViewText::missingConnectorEmptyTitle);

  // Switching surfaces keeps the selection.
  makeDashboardReady();
  // The idle phase lifts the failed start, so the dashboard inputs can take over. Switching back
  // to the shell then shows the selection kept.
  test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::idle;
  settle();
  ASSERT_EQ(root.surface(), RootSurface::dashboard);
  makeShell();
  settle();
  EXPECT_EQ(root.selection().value(), SidebarItem::connector("gone"));
}

// At the window's smallest size, saved for people to look at: the posture tiles, the agent-app rows and
// the sidebar beside them. A text that does not fit shrinks, and where it is still cut it ends in "…".
TEST_F(ContentViewTest, TheSmallestWindowShowsThePostureTilesTheAgentAppRowsAndTheSidebar) {
  makeShell();
  // A running service with an open vault, so every card of both screens shows.
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  test::writable(model().brokerIdentityVerified) = true;
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
  test::writable(model().operatorSessionID) = "session-1";
  test::writable(model().statusMessage) = "Saved a backup of the local vault to the Documents folder";
  ContentView& root = view();
  // Shrinks to the view's minimum, which is asserted to be 980 wide.
  root.resize(root.minimumSize());
  settle();
  ASSERT_EQ(root.width(), 980);
  const struct {
    SidebarItem item;
    const char* part;
    const char* shot;
  } places[] = {
      {SidebarItem::advanced(), "orv-posture-section", "content-view-smallest-advanced-posture"},
      {SidebarItem::agentKeys(), "orv-agent-app-setup-card", "content-view-smallest-agent-app-rows"},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.part);
    root.selection().set(place.item);
    settle();
    QWidget* part = find(place.part);
    ASSERT_NE(part, nullptr);
    // Walks up to the nearest scroll area and scrolls the part into view, so the screenshot shows
    // it.
    for (QWidget* above = part->parentWidget(); above; above = above->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
        scroll->ensureWidgetVisible(part, 0, 0);
        break;
      }
    }
    settle();
    // Every visible ShrinkingText must show either its whole simplified text or a shortened text
    // that contains the ellipsis.
    for (const ShrinkingText* text : root.findChildren<ShrinkingText*>()) {
      if (!text->isVisibleTo(&root)) continue;
      EXPECT_TRUE(text->displayedText() == text->text().simplified() || text->displayedText().contains(u"\u2026"_s))
          << text->objectName().toStdString();
    }
    test::saveScreenshot(root, QString::fromLatin1(place.shot));
  }
}

TEST_F(ContentViewTest, EveryActionableControlOfTheFirstRunAndTheNativeShellHasAName) {
  ConnectorSummary github = test::connectorRecord("github");
  github.displayName = "GitHub";
  test::writable(model().connectors) = {github};
  ContentView& root = view();
  ASSERT_EQ(root.surface(), RootSurface::firstRunWelcome);
  // An empty list means every actionable control on the surface has an accessible name.
  EXPECT_EQ(test::unnamedControls(root), QStringList());
  // The question over it too, which reads as a dialog named by its title.
  find<LabelButton>("orv-first-run-turn-on")->click();
  settle();
  QWidget* overlay = find("orv-first-run-confirmation");
  ASSERT_TRUE(overlay && overlay->isVisible());
  QAccessibleInterface* question = QAccessible::queryAccessibleInterface(overlay);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->role(), QAccessible::Dialog);
  EXPECT_EQ(question->text(QAccessible::Name), u"Turn on Orvane on this Mac?"_s);
  EXPECT_EQ(test::unnamedControls(root), QStringList());

  makeShell();
  settle();
  // Each detail screen is checked in turn, and a failure names the screen whose control lacks a
  // name.
  ASSERT_EQ(root.surface(), RootSurface::nativeShell);
  for (const SidebarItem& item :
       {SidebarItem::home(), SidebarItem::connector("github"), SidebarItem::agentKeys(), SidebarItem::advanced()}) {
    root.selection().set(item);
    settle();
    EXPECT_EQ(test::unnamedControls(root), QStringList())
        << find<NativeShell>("orv-native-shell")->detail()->objectName().toStdString();
  }
  // The list is gathered once after the loop, so it reflects the last selection, Advanced.
  const QList<test::AccessibleControl> controls = test::accessibleControls(root);
  const auto named = [&](const QString& name) {
    return std::any_of(controls.begin(), controls.end(),
                       [&](const test::AccessibleControl& control) { return control.name == name; });
  };
  EXPECT_TRUE(named(u"Search apps"_s));
  EXPECT_TRUE(named(u"Clear search"_s));
}

TEST_F(ContentViewTest, ANewSurfaceTakesTheFocusOnlyFromTheSurfaceItReplaces) {
  ContentView& root = view();
  root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  ASSERT_EQ(root.surface(), RootSurface::firstRunWelcome);
  // The window focused nothing before: the first surface starts on its first control.
  auto* turnOn = find<LabelButton>("orv-first-run-turn-on");
  // qWaitFor polls with its default timeout, since focus arrives asynchronously after activation.
  EXPECT_TRUE(QTest::qWaitFor([&] { return turnOn->hasFocus(); }));

  // The question takes the keyboard to its default answer; Escape gives it back.
  QTest::keyClick(turnOn, Qt::Key_Space);
  settle();
  EXPECT_TRUE(find("orv-first-run-confirm-turn-on")->hasFocus());
  // Tab goes round the question's own buttons, never to the button it covers.
  for (const char* next : {"orv-first-run-cancel", "orv-first-run-confirm-turn-on", "orv-first-run-cancel"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(find(next)->hasFocus()) << next << " " << QApplication::focusWidget()->objectName().toStdString();
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(find("orv-first-run-turn-on")->hasFocus());

  // From a control of the first run to the shell's first control.
  makeShell();
  settle();
  ASSERT_EQ(root.surface(), RootSurface::nativeShell);
  // After the switch, focus lands on the shell's sidebar header, inside the new surface.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(find("orv-native-shell")->isAncestorOf(focused));
  EXPECT_EQ(focused->objectName(), u"orv-sidebar-header"_s);

  // Typing in another window: a switch leaves that focus alone.
  QLineEdit elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  elsewhere.setFocus();
  QTest::keyClicks(&elsewhere, u"typing"_s);
  // The idle phase brings back the welcome surface while another window is active. The focus and
  // the typing there continue untouched.
  test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::idle;
  settle();
  ASSERT_EQ(root.surface(), RootSurface::firstRunWelcome);
  EXPECT_TRUE(elsewhere.hasFocus());
  QTest::keyClicks(&elsewhere, u" on"_s);
  EXPECT_EQ(elsewhere.text(), u"typing on"_s);
}

TEST_F(ContentViewTest, TheAdvancedScreensDangerZoneOpensTheRootViewsRevokeAllDialog) {
  makeShell();
  ContentView& root = view();
  root.selection().set(SidebarItem::advanced());
  settle();
  auto* revokeAll = find<LabelButton>("orv-danger-zone-revoke-all");
  ASSERT_NE(revokeAll, nullptr);
  revokeAll->click();
  settle();
  EXPECT_TRUE(root.confirmKillSwitch());
  EXPECT_NE(dialog("orv-kill-switch-confirmation"), nullptr);
}

TEST_F(ContentViewTest, TheToolbarFollowsTheRefreshAndTheOperatorSession) {
  makeShell();
  view();
  auto* refresh = find<LabelButton>("orv-toolbar-refresh");
  ASSERT_NE(refresh, nullptr);
  // Recorded while idle, so the check during a refresh can show the button keeps its size.
  const QSize idle = refresh->size();
  test::writable(model().isRefreshing) = true;
  settle();
  EXPECT_FALSE(refresh->isEnabled());
  EXPECT_TRUE(refresh->inFlight());
  EXPECT_EQ(refresh->size(), idle);
  test::writable(model().isRefreshing) = false;
  settle();
  EXPECT_TRUE(refresh->isEnabled());
  EXPECT_FALSE(refresh->inFlight());

  const struct {
    bool enabled;
    const char* session;
    bool lockShown;
  } cases[] = {{false, "", false}, {true, "", false}, {true, "session-1", true}, {false, "session-1", false}};
  auto* menu = find<QMenu>("orv-toolbar-more-menu");
  ASSERT_NE(menu, nullptr);
  auto* lock = menu->findChild<QAction*>(u"orv-toolbar-lock"_s);
  ASSERT_NE(lock, nullptr);
  for (const auto& c : cases) {
    test::writable(model().operatorStatus) = test::operatorStatusRecord(c.enabled, "local-file");
    test::writable(model().operatorSessionID) = c.session;
    settle();
    EXPECT_EQ(lock->isVisible(), c.lockShown) << c.enabled << " / " << c.session;
  }

  // "Revoke All Agent Keys" only opens the confirmation; "Open Local Dashboard" hands the address over.
  menu->findChild<QAction*>(u"orv-toolbar-revoke-all"_s)->trigger();
  settle();
  EXPECT_NE(dialog("orv-kill-switch-confirmation"), nullptr);
  press(*dialog("orv-kill-switch-confirmation"), "orv-kill-switch-cancel");
  menu->findChild<QAction*>(u"orv-toolbar-open-dashboard"_s)->trigger();
  EXPECT_FALSE(opener->opened.empty());
}

class ContentViewBannerTest : public ContentViewTest {
 protected:
  void SetUp() override {
    // The manual clock is installed before any model() or view() call, so the model and the banner
    // timers both use it.
    ContentViewTest::SetUp();
    useManualClock();
  }
  void publish(const std::string& text) {
    test::writable(model().statusMessage) = text;
    settle();
  }
  std::optional<std::string> shownBanner() {
    auto* banner = find<StatusBannerView>("orv-status-banner");
    // No banner, or one hidden relative to the view, reads as nothing shown.
    if (!banner || !banner->isVisibleTo(view_.get())) return std::nullopt;
    return banner->banner().message;
  }
  // Moves only the manual clock, then settles so timers due by then fire.
  void advance(std::chrono::milliseconds duration) {
    clock->advance(duration);
    settle();
  }
};

TEST_F(ContentViewBannerTest, BannersLeaveOnTheirOwnTimerUnlessANewerOneReplacedThem) {
  makeShell();
  view();
  const struct {
    const char* name;
    bool error;
    std::chrono::milliseconds lifetime;
  } cases[] = {{"a success", false, 4s}, {"an error", true, 7s}};
  for (const auto& c : cases) {
    if (c.error) {
      // The model's failure text makes an error banner.
      test::writable(model().lastActionError) = std::string("Could not reach the service");
      publish("Could not reach the service");
    } else {
      publish("Local service checked");
    }
    ASSERT_TRUE(shownBanner()) << c.name;
    if (!c.error) test::saveScreenshot(*view_, u"content-view-shell-with-banner"_s);
    // 100 ms before the lifetime the banner is still up. At the full lifetime it is gone, and the
    // model's banner is cleared too.
    advance(c.lifetime - 100ms);
    EXPECT_TRUE(shownBanner()) << c.name;
    advance(100ms);
    EXPECT_FALSE(shownBanner()) << c.name;
    EXPECT_FALSE(model().statusBanner()) << c.name;
  }

  // A second banner at 3 s lives a full 4 s from its own appearance.
  publish("First");
  // "Second" is published 3 s after "First". At 4 s the first timer would have ended, yet "Second"
  // shows. It lasts until 4 s after its own publication: 1 s plus 2900 ms still shows it, and
  // another 100 ms removes it.
  advance(3s);
  publish("Second");
  advance(1s);
  EXPECT_EQ(shownBanner(), "Second");
  advance(2900ms);
  EXPECT_EQ(shownBanner(), "Second");
  advance(100ms);
  EXPECT_FALSE(shownBanner());

  // Dismissing removes it at once.
  publish("Third");
  // The first push button found in the banner is pressed as its dismiss control.
  find<StatusBannerView>("orv-status-banner")->findChild<QPushButton*>()->click();
  settle();
  EXPECT_FALSE(model().statusBanner());
}

TEST_F(ContentViewBannerTest, ReducedMotionShowsTheBannerInPlaceWithoutMoving) {
  makeShell();
  for (const bool reduce : {true, false}) {
    // The same view is reused for both passes, and only the motion setting changes. With reduced
    // motion no animation child exists and the banner sits below the top edge.
    view().setReduceMotion(reduce);
    publish(reduce ? "Local service checked" : "Local service checked again");
    auto* banner = find<StatusBannerView>("orv-status-banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->findChild<QPropertyAnimation*>() == nullptr, reduce) << reduce;
    if (reduce) {
      EXPECT_GT(banner->y(), 0);
    }
  }
}

TEST_F(ContentViewBannerTest, ABannerPublishedOverTheDashboardWaitsForTheShell) {
  makeDashboardReady();
  view();
  publish("Local service checked");
  // Ten seconds over the dashboard do not expire the banner. Once the shell appears, its 4 s start
  // then: 3900 ms still shows it, and 100 ms more removes it.
  advance(10s);
  EXPECT_TRUE(model().statusBanner()) << "only the shell times banners";
  makeShell();
  settle();
  ASSERT_EQ(view().surface(), RootSurface::nativeShell);
  EXPECT_EQ(shownBanner(), "Local service checked");
  advance(3900ms);
  EXPECT_TRUE(shownBanner());
  advance(100ms);
  EXPECT_FALSE(shownBanner());
}

TEST_F(ContentViewTest, ANewBrokerAddressReachesThePageOnlyAfterTheBrokerIsCheckedAgain) {
  makeDashboardReady();
  test::writable(model().operatorSessionID) = "minted-session";
  view();
  ASSERT_EQ(dashboards.builds, 1);
  // The new address uses the broker double's port on the IPv6 loopback, so a later check can reach
  // the double.
  const QUrl newAddress(u"http://[::1]:%1"_s.arg(broker.port()));
  const size_t checks = fakes.peers->verifiedPorts.size();
  const size_t runs = fakes.service->runs.size();

  // The same address again, and then any address on an unchecked model without a session: nothing.
  test::writable(model().brokerURL) = model().brokerURL();
  settle();
  EXPECT_FALSE(model().isRefreshing());
  EXPECT_EQ(model().operatorSessionID(), "minted-session");

  // Scripts a ready service run for the refresh that the address change starts.
  scriptRun(serviceStatus("ready", "listening"));
  // Counts every build and every page load that used the new address.
  const auto givenNewAddress = [&] {
    size_t count = 0;
    for (const auto& inputs : dashboards.built) count += inputs.brokerURL == newAddress ? 1u : 0u;
    if (dashboards.page) {
      for (const QUrl& loaded : dashboards.page->loads) count += loaded == newAddress ? 1u : 0u;
    }
    return count;
  };
  // Writing a different address clears the session, drops verification and starts a refresh before
  // returning.
  test::writable(model().brokerURL) = newAddress;
  EXPECT_TRUE(model().operatorSessionID().empty());
  EXPECT_FALSE(model().brokerIdentityVerified());
  EXPECT_TRUE(model().isRefreshing());
  settle();
  EXPECT_EQ(givenNewAddress(), 0u) << "not before the new check";
  EXPECT_TRUE(dashboards.live.isNull());
  ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }, 20000));
  settle();
  EXPECT_EQ(fakes.service->runs.size(), runs + 1) << "one refresh";
  // If the new address reached a page, a peer verification must have been made in between.
  if (givenNewAddress() > 0) {
    EXPECT_GT(fakes.peers->verifiedPorts.size(), checks);
  }

  model_.reset();
  view_.reset();
  // A fresh model with no view, no session and no check yet starts no refresh for a new address.
  test::writable(model().brokerURL) = newAddress;
  EXPECT_FALSE(model().isRefreshing());
}

}  // namespace
}  // namespace orv
