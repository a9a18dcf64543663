#include "app/screens/root/ContentView.h"

#include "app/design/BrandPalette.h"
#include "app/design/MotionPreference.h"
#include "app/model/AppModel.h"
#include "app/screens/firstrun/FirstRunWelcomeView.h"
#include "app/screens/root/ContentDialogs.h"
#include "app/screens/root/NativeShell.h"
#include "app/screens/root/SplashView.h"
#include "app/screens/root/WebViewFallback.h"
#include "app/screens/unlock/NativeVaultSecurityFallback.h"

#include <QVBoxLayout>

#include <utility>

namespace orv {

std::function<QWidget*(AppModel&, std::function<void()>)> ContentView::inApplication(
    std::shared_ptr<Clock> clock, std::shared_ptr<URLOpener> opener, std::shared_ptr<DashboardEngine> engine) {
  return [clock = std::move(clock), opener = std::move(opener), engine = std::move(engine)](
             AppModel& model, std::function<void()> startupTask) {
    auto* view =
        new ContentView(model, {webDashboardFactory(model.runtimeIdentity(), clock, opener, engine), opener, clock});
    QObject::connect(view, &ContentView::appeared, view, std::move(startupTask));
    return view;
  };
}

ContentView::ContentView(AppModel& model, ContentViewServices services, QWidget* parent)
    : QWidget(parent),
      model_(model),
      services_(std::move(services)),
      dashboard_(new DashboardBinding(model, services_.makeDashboard,
                                      QUrl(QString::fromStdString(model.runtimeIdentity().brokerURL)), this)),
      dialogs_(new ContentDialogs(model, *this)),
      surfaceSlot_(new Slot(QStringLiteral("orv-content-surface"), this)) {
  setObjectName(QStringLiteral("orv-content-root"));
  // The window's brand colours for every surface, whichever window holds the view.
  setPalette(brandPalette());
  setMinimumSize(980, 680);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(surfaceSlot_);
  connect(&selection_, &SidebarSelection::changed, this, [this] {
    // An app's selection is followed by the model; Home and the others leave it at the last app.
    if (std::optional<std::string> id = selectedConnectorIDFor(selection_.value())) model_.selectConnector(*id);
  });
  // The menu command's and the toolbar's request.
  connect(&model_, &AppModel::killSwitchConfirmationRequested, this, &ContentView::showKillSwitchConfirmation);
  connect(dashboard_, &DashboardBinding::loadFailed, this, &ContentView::failLoad);
  connect(dashboard_, &DashboardBinding::vaultResetRequested, dialogs_, &ContentDialogs::showVaultResetConfirmation);
  connect(dialogs_, &ContentDialogs::vaultReset, this, &ContentView::retryDashboard);
  followModel(model_, this);
}

ContentView::~ContentView() {
  // The surface uses the selection and the opener, which are members: it goes before they do.
  delete surfaceSlot_->release();
}

QWidget* ContentView::surfaceWidget() const { return surfaceSlot_->content(); }

const std::string& ContentView::webVaultResetError() const { return dialogs_->webVaultResetError(); }
bool ContentView::confirmKillSwitch() const { return dialogs_->killSwitchOpen(); }
bool ContentView::confirmWebVaultReset() const { return dialogs_->vaultResetOpen(); }
void ContentView::showKillSwitchConfirmation() { dialogs_->showKillSwitchConfirmation(); }

void ContentView::setReduceMotion(bool reduceMotion) {
  reduceMotion_ = reduceMotion;
  if (auto* shell = qobject_cast<NativeShell*>(surfaceWidget())) shell->setReduceMotion(reduceMotion);
}

void ContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!appeared_) {
    // Nothing is taken for the dashboard before the view first appears; the page then shows only
    // the loading view.
    appeared_ = true;
    Skeleton::render();
  }
  emit appeared();
}

ContentViewState ContentView::makeState() const {
  return ContentViewState::make(ContentViewState::Inputs::read(model_), webViewLoadFailed_, appeared_);
}

void ContentView::apply(const ContentViewState& state) {
  std::optional<DashboardSyncOutcome> outcome;
  if (state.dashboard && changed(&ContentViewState::dashboard)) outcome = dashboard_->sync(*state.dashboard);
  if (changed(&ContentViewState::shown)) {
    dashboard_->leave();
    // The slot moves the focus along when it was in the old surface; a window that focuses nothing yet
    // (the splash has no control) starts on the new surface's first one.
    surfaceSlot_->replace(makeSurface(state));
    if (window()->focusWidget() == nullptr) Slot::focusFirstControl(surfaceWidget());
  } else if (state.vaultMode && changed(&ContentViewState::vaultMode)) {
    static_cast<NativeVaultSecurityFallback*>(surfaceWidget())->setMode(*state.vaultMode);
  }
  dashboard_->render(outcome);
  // The sheet is presented each time the model raises the offer.
  if (state.touchIDOffered && changed(&ContentViewState::touchIDOffered)) dialogs_->offerTouchID();
}

QWidget* ContentView::makeSurface(const ContentViewState& state) {
  switch (state.shown) {
    case ContentSurface::splash: return new SplashView(this);
    case ContentSurface::firstRun:
      return new FirstRunWelcomeView(model_, std::string(ContentViewText::firstRunPrimaryActionHelp), reduceMotion_,
                                     this);
    case ContentSurface::webFallback: {
      auto* fallback = new WebViewFallback(model_, *services_.urlOpener, this);
      connect(fallback, &WebViewFallback::retryRequested, this, &ContentView::retryDashboard);
      return fallback;
    }
    case ContentSurface::vaultScreen: {
      auto* screen = new NativeVaultSecurityFallback(model_, *state.vaultMode, this);
      connect(screen, &NativeVaultSecurityFallback::completed, this, &ContentView::completeVaultScreen);
      return screen;
    }
    case ContentSurface::nativeShell:
      return new NativeShell(model_, selection_, *services_.urlOpener, *services_.clock, reduceMotion(), this);
    case ContentSurface::dashboard: return dashboard_->makeSurface(this);
  }
  return new SplashView(this);
}

void ContentView::failLoad() {
  webViewLoadFailed_ = true;
  Skeleton::render();
}

void ContentView::retryDashboard() {
  dashboard_->markNotReady();
  webViewLoadFailed_ = false;
  Skeleton::render();
}

void ContentView::completeVaultScreen() {
  dashboard_->markNotReady();
  model_.refresh();
  Skeleton::render();
}

}  // namespace orv
