#include "app/screens/root/ContentView.h"

#include "app/dashboard/DashboardWebView.h"
#include "app/design/BrandPalette.h"
#include "app/design/MotionPreference.h"
#include "app/design/ORVWindowBackground.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/AppModel.h"
#include "app/model/ModelObserver.h"
#include "app/screens/firstrun/FirstRunWelcomeView.h"
#include "app/screens/firstrun/TouchIDFirstRunSheet.h"
#include "app/screens/root/NativeShell.h"
#include "app/screens/root/SplashView.h"
#include "app/screens/root/WebViewFallback.h"
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"
#include "app/screens/unlock/NativeVaultSecurityFallback.h"
#include "app/screens/unlock/ResetLocalVaultConfirmation.h"
#include "app/screens/unlock/VaultPasswordAttempt.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace {

// Lays every child over the whole of itself: the page at the bottom, a cover above it.
class DashboardStack final : public QWidget {
 public:
  explicit DashboardStack(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orv-dashboard"));
    setAutoFillBackground(true);
    QPalette ink = palette();
    ink.setColor(QPalette::Window, BrandPalette::ink);
    setPalette(ink);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    for (QObject* child : children()) {
      if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) widget->setGeometry(rect());
    }
  }

  void childEvent(QChildEvent* event) override {
    QWidget::childEvent(event);
    if (event->added()) {
      if (auto* widget = qobject_cast<QWidget*>(event->child()); widget && !widget->isWindow()) {
        widget->setGeometry(rect());
      }
    }
  }
};

// Covers the page until it reports that it is shown; clicks pass through to the page beneath.
QWidget* makeDashboardLoadingView(QWidget* parent) {
  auto* view = new ORVWindowBackground(parent);
  view->setObjectName(QStringLiteral("orv-dashboard-loading"));
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(view);
  column->setSpacing(14);
  column->addStretch();
  auto* spinner = new ProgressSpinner(view);
  spinner->setObjectName(QStringLiteral("orv-dashboard-loading-spinner"));
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  QFont headline = textFont(TextStyle::headline);
  headline.setWeight(QFont::DemiBold);
  auto* title = styledLabel(qtext(ContentViewText::loadingTitle), headline, BrandPalette::textPrimary, view);
  title->setObjectName(QStringLiteral("orv-dashboard-loading-title"));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* subtitle = styledLabel(qtext(ContentViewText::loadingSubtitle), textFont(TextStyle::subheadline),
                               BrandPalette::textSecondary, view);
  subtitle->setObjectName(QStringLiteral("orv-dashboard-loading-subtitle"));
  column->addWidget(subtitle, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

// Fire-and-forget model operations started from the view: their outcome reaches the view only
// through the model.
void startRefresh(AppModel& model) { model.refresh(); }

}  // namespace

DashboardFactory webDashboardFactory(std::shared_ptr<Clock> clock, std::shared_ptr<URLOpener> opener) {
  return [clock = std::move(clock), opener = std::move(opener)](DashboardWebViewValues values, QWidget* parent) {
    values.clock = clock;
    values.urlOpener = opener;
    auto* view = new DashboardWebView(values, parent);
    const QPointer<DashboardWebView> page(view);
    EmbeddedDashboard dashboard;
    dashboard.widget = view;
    dashboard.updateInputs = [page](const QUrl& brokerURL, const std::string& sessionId, bool firstRunCompleted,
                                    bool brokerIdentityVerified) {
      if (page) page->updateInputs(brokerURL, sessionId, firstRunCompleted, brokerIdentityVerified);
    };
    dashboard.rewatch = [page] {
      if (page) page->rewatch();
    };
    return dashboard;
  };
}

std::function<QWidget*(AppModel&, std::function<void()>)> ContentView::inApplication(
    std::shared_ptr<Clock> clock, std::shared_ptr<URLOpener> opener) {
  return [clock = std::move(clock), opener = std::move(opener)](AppModel& model, std::function<void()> startupTask) {
    return new ContentView(model, {webDashboardFactory(clock, opener), opener, clock}, std::move(startupTask));
  };
}

ContentView::ContentView(AppModel& model, ContentViewServices services, std::function<void()> startupTask,
                         QWidget* parent)
    : QWidget(parent),
      model_(model),
      services_(std::move(services)),
      startupTask_(std::move(startupTask)),
      snapshot_(QUrl(QString::fromStdString(model.runtimeIdentity().brokerURL))),
      reduceMotion_(systemReducesMotion()) {
  setObjectName(QStringLiteral("orv-content-root"));
  // The window's brand colours for every surface, whichever window holds the view.
  setPalette(brandPalette());
  setMinimumSize(980, 680);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(&selection_, &SidebarSelection::changed, this, [this] {
    // An app's selection is followed by the model; Home and the others leave it at the last app.
    if (std::optional<std::string> id = selectedConnectorIDFor(selection_.value())) model_.selectConnector(*id);
  });
  // The menu command's and the toolbar's request.
  connect(&model_, &AppModel::killSwitchConfirmationRequested, this, &ContentView::showKillSwitchConfirmation);
  new ModelObserver(model_, this, [this] { render(); });
  render();
}

ContentView::~ContentView() {
  // The surface uses the selection and the opener, which are members: it goes before they do.
  tearDownDashboard();
  delete current_;
}

void ContentView::setReduceMotion(bool reduceMotion) {
  reduceMotion_ = reduceMotion;
  if (auto* shell = qobject_cast<NativeShell*>(current_)) shell->setReduceMotion(reduceMotion);
}

void ContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!appeared_) {
    appeared_ = true;
    render();
  }
  if (startupTask_) startupTask_();
}

void ContentView::render() {
  const std::optional<DashboardSyncOutcome> outcome = syncDashboardSnapshot();
  surface_ = RootSurfaceInputs::make(RootSurfaceModelValues::read(model_), webViewLoadFailed_).select();
  const std::optional<NativeVaultSecurityFallbackMode> vaultMode =
      dashboardVaultSecurityMode(model_.health().vault, model_.vaultStatus());
  Placed placed = Placed::splash;
  switch (surface_) {
    case RootSurface::splash: placed = Placed::splash; break;
    case RootSurface::firstRunWelcome: placed = Placed::firstRun; break;
    case RootSurface::nativeShell: placed = Placed::nativeShell; break;
    case RootSurface::webFallback: placed = Placed::webFallback; break;
    case RootSurface::dashboard: placed = vaultMode ? Placed::vaultScreen : Placed::dashboard; break;
  }
  place(placed, vaultMode);
  renderDashboard(outcome);
  renderTouchIDOffer();
}

std::optional<DashboardSyncOutcome> ContentView::syncDashboardSnapshot() {
  // Nothing is taken before the view first appears; the page then shows only the loading view.
  if (!appeared_) return std::nullopt;
  DashboardModelValues values = DashboardModelValues::read(model_);
  if (!lastSynced_) {
    lastSynced_ = values;
    return snapshot_.sync(values);
  }
  if (values.operatorSessionID != lastSynced_->operatorSessionID) {
    lastSynced_ = values;
    return snapshot_.sessionChanged(values, values.operatorSessionID);
  }
  // The model's own vault word alone does not take the snapshot again; it is read when something
  // else does.
  DashboardModelValues compared = values;
  compared.vaultStatus = lastSynced_->vaultStatus;
  if (compared == *lastSynced_) return std::nullopt;
  lastSynced_ = values;
  return snapshot_.sync(values);
}

void ContentView::place(Placed placed, std::optional<NativeVaultSecurityFallbackMode> vaultMode) {
  if (placed == placed_) {
    if (placed == Placed::vaultScreen) static_cast<NativeVaultSecurityFallback*>(current_)->setMode(*vaultMode);
    return;
  }
  if (placed_ == Placed::dashboard) tearDownDashboard();
  if (current_) {
    layout_->removeWidget(current_);
    current_->hide();
    current_->deleteLater();
    current_ = nullptr;
  }
  dashboardHost_ = nullptr;
  cover_ = nullptr;
  coverShown_.reset();
  placed_ = placed;
  current_ = makeSurface(placed, vaultMode);
  layout_->addWidget(current_);
  current_->show();
}

QWidget* ContentView::makeSurface(Placed placed, std::optional<NativeVaultSecurityFallbackMode> vaultMode) {
  switch (placed) {
    case Placed::none:
    case Placed::splash: return new SplashView(this);
    case Placed::firstRun:
      return new FirstRunWelcomeView(model_, std::string(ContentViewText::firstRunPrimaryActionHelp), reduceMotion_,
                                     this);
    case Placed::webFallback:
      return new WebViewFallback(
          model_, *services_.urlOpener, [this] { retryDashboard(); }, this);
    case Placed::vaultScreen:
      return new NativeVaultSecurityFallback(
          model_, *vaultMode, [this] { completeVaultScreen(); },
          [this] {
            retryDashboard();
            startRefresh(model_);
          },
          this);
    case Placed::nativeShell:
      return new NativeShell(model_, selection_, *services_.urlOpener, *services_.clock, reduceMotion_, this);
    case Placed::dashboard: {
      auto* stack = new DashboardStack(this);
      dashboardHost_ = stack;
      return stack;
    }
  }
  return new SplashView(this);
}

void ContentView::renderDashboard(const std::optional<DashboardSyncOutcome>& outcome) {
  const bool present = placed_ == Placed::dashboard && snapshot_.webViewPresent();
  if (!present) {
    tearDownDashboard();
  } else if (!dashboard_.widget) {
    buildDashboard();
  } else if (outcome) {
    dashboard_.updateInputs(snapshot_.brokerURL, snapshot_.sessionId, snapshot_.firstRunCompleted,
                            snapshot_.brokerIdentityVerified);
    // Marked not ready with nothing new to load: the page's readiness is watched again.
    if (outcome->needsRewatch()) dashboard_.rewatch();
  }
  if (dashboard_.widget) runAutomaticUnlock();
  renderCover();
}

DashboardWebViewValues ContentView::dashboardValues() {
  DashboardWebViewValues values;
  values.brokerURL = snapshot_.brokerURL;
  values.sessionId = snapshot_.sessionId;
  values.firstRunCompleted = snapshot_.firstRunCompleted;
  values.brokerIdentityVerified = snapshot_.brokerIdentityVerified;
  values.identity = model_.runtimeIdentity();
  const QPointer<ContentView> view(this);
  // The page reports later on the main thread; the view may be gone by then.
  const auto act = [view](void (*step)(ContentView&)) {
    return [view, step] {
      if (view) step(*view);
    };
  };
  values.onLoadFailed = act([](ContentView& v) {
    v.snapshot_.webDashboardReady = false;
    v.webViewLoadFailed_ = true;
    v.render();
  });
  values.onDashboardPending = act([](ContentView& v) { v.markDashboardPending(); });
  values.onDashboardReady = act([](ContentView& v) {
    v.snapshot_.webDashboardReady = true;
    v.render();
  });
  values.onVaultSecurityUpdated = act([](ContentView& v) {
    v.markDashboardPending();
    if (v.dashboard_.rewatch) v.dashboard_.rewatch();
    startRefresh(v.model_);
  });
  values.onOperatorUnlockRequested = act([](ContentView& v) { v.model_.unlockOperatorSession(); });
  values.onVaultResetRequested = act([](ContentView& v) { v.showVaultResetConfirmation(); });
  values.onWebFirstRunCompleted = act([](ContentView& v) { v.model_.markWebFirstRunCompleted(); });
  values.onWebFirstRunReset = act([](ContentView& v) { v.model_.clearWebFirstRunCompleted(); });
  return values;
}

void ContentView::buildDashboard() {
  dashboard_ = services_.makeDashboard(dashboardValues(), dashboardHost_);
  dashboard_.widget->setObjectName(QStringLiteral("orv-dashboard-web-view"));
  dashboard_.widget->setGeometry(dashboardHost_->rect());
  dashboard_.widget->lower();
  dashboard_.widget->show();
  autoUnlockKey_.reset();
}

void ContentView::tearDownDashboard() {
  if (!dashboard_.widget) return;
  // Released later: a dialog of the page may still be running its own event loop.
  QWidget* widget = dashboard_.widget;
  dashboard_ = {};
  autoUnlockKey_.reset();
  widget->hide();
  widget->deleteLater();
}

void ContentView::runAutomaticUnlock() {
  // Once per distinct key while the page is up; only an unlock that needs no one at the keyboard.
  const std::string key = snapshot_.autoUnlockKey();
  if (autoUnlockKey_ == key) return;
  autoUnlockKey_ = key;
  if (snapshot_.autoUnlockWanted()) model_.unlockOperatorSession();
}

void ContentView::renderCover() {
  if (placed_ != Placed::dashboard) return;
  const DashboardCover cover = snapshot_.cover();
  if (coverShown_ == cover) return;
  if (cover_) {
    cover_->hide();
    cover_->deleteLater();
    cover_ = nullptr;
  }
  coverShown_ = cover;
  switch (cover) {
    case DashboardCover::operatorUnlock:
      cover_ = new NativeOperatorUnlockFallback(
          model_, [] {}, false, dashboardHost_);
      break;
    case DashboardCover::loading: cover_ = makeDashboardLoadingView(dashboardHost_); break;
    case DashboardCover::none: return;
  }
  cover_->setGeometry(dashboardHost_->rect());
  cover_->raise();
  cover_->show();
}

void ContentView::markDashboardPending() {
  snapshot_.webDashboardReady = false;
  render();
}

void ContentView::retryDashboard() {
  snapshot_.webDashboardReady = false;
  webViewLoadFailed_ = false;
  render();
}

void ContentView::completeVaultScreen() {
  snapshot_.webDashboardReady = false;
  startRefresh(model_);
  render();
}

void ContentView::renderTouchIDOffer() {
  // The sheet is presented each time the model raises the offer; it closes itself once the offer
  // is answered, and any other dismissal is answered for it.
  const bool offered = model_.shouldOfferTouchIDSetup();
  if (offered && !touchIDOffered_ && !touchIDSheet_) {
    auto* sheet = new TouchIDFirstRunSheet(model_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    touchIDSheet_ = sheet;
    sheet->open();
  }
  touchIDOffered_ = offered;
}

void ContentView::showKillSwitchConfirmation() {
  if (killSwitchDialog_) return;
  // The dialog closes at once; the revoke reports on the model's status line.
  killSwitchDialog_ =
      openDestructiveConfirmation(this,
                                  {QStringLiteral("orv-kill-switch"), qtext(ContentViewText::killSwitchTitle),
                                   qtext(ContentViewText::killSwitchMessage), qtext(ContentViewText::killSwitchAction),
                                   qtext(ContentViewText::cancel)},
                                  [view = QPointer(this)] {
                                    if (view) view->model_.emergencyRevokeAllAgentKeys();
                                  });
}

void ContentView::showVaultResetConfirmation() {
  if (vaultResetDialog_) return;
  vaultResetDialog_ = openResetLocalVaultConfirmation(
      this,
      [view = QPointer(this)] {
        if (view) view->resetLocalVault();
      },
      QString::fromStdString(webVaultResetError_));
}

void ContentView::resetLocalVault() {
  webVaultResetError_.clear();
  awaitVaultReset(this, model_);
}

QCoro::Task<void> ContentView::awaitVaultReset(QPointer<ContentView> view, AppModel& model) {
  std::optional<std::string> failure = co_await vaultPasswordFailure(model.resetLocalVaultForForgottenPassword());
  if (view) view->finishVaultReset(std::move(failure));
}

void ContentView::finishVaultReset(std::optional<std::string> failure) {
  if (failure) {
    // Shown twice: in the banner now, and under the dialog's message when it opens again.
    webVaultResetError_ = *failure;
    model_.showStatusMessage(std::move(*failure));
    return;
  }
  snapshot_.webDashboardReady = false;
  webViewLoadFailed_ = false;
  render();
}

}  // namespace orv
