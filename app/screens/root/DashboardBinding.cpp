#include "app/screens/root/DashboardBinding.h"

#include "app/dashboard/DashboardEngine.h"
#include "app/dashboard/DashboardMessageBoxPresenter.h"
#include "app/design/BrandPalette.h"
#include "app/design/ORVWindowBackground.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"

#include <QChildEvent>
#include <QDebug>
#include <QLabel>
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

}  // namespace

DashboardFactory webDashboardFactory(const ORVRuntimeIdentity& identity, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<URLOpener> opener, std::shared_ptr<DashboardEngine> engine) {
  DashboardWebViewServices services;
  services.identity = identity;
  services.clock = std::move(clock);
  services.urlOpener = std::move(opener);
  return [services = std::move(services), engine = std::move(engine)](const DashboardInputs& inputs, QWidget* parent) {
    DashboardWebViewServices viewServices = services;
    // The page's dialogs as message boxes on the window the page is in.
    viewServices.dialogPresenter = std::make_shared<DashboardMessageBoxPresenter>(parent);
    // The engine goes before the application object, and the profile of a view gone at the quit with it.
    viewServices.retiringProfileOwner = engine.get();
    if (const DashboardEngine::MakeView makeView = engine->start(*parent)) {
      DashboardWebViewCoordinator* coordinator = nullptr;
      QWidget* view = makeView(inputs, viewServices, parent, &coordinator);
      return EmbeddedDashboard{view, coordinator};
    }
    // No engine, no page: the coordinator alone, which reports the load failed, and the root view
    // offers to try again.
    qWarning().noquote() << "The dashboard's web engine did not start:" << engine->failure();
    auto* placeholder = new QWidget(parent);
    auto* coordinator = new DashboardWebViewCoordinator(inputs, std::move(viewServices), placeholder);
    coordinator->didFail(kEngineUnavailableErrorCode);
    return EmbeddedDashboard{placeholder, coordinator};
  };
}

DashboardBinding::DashboardBinding(ModelFaces<ServiceFace, VaultSessionFace, SettingsFace> model,
                                   DashboardFactory makeDashboard, const QUrl& identityBrokerURL, QObject* parent)
    : QObject(parent), model_(model), makeDashboard_(std::move(makeDashboard)), snapshot_(identityBrokerURL) {}

QWidget* DashboardBinding::pageWidget() const { return page_ ? page_->content() : nullptr; }

std::optional<DashboardSyncOutcome> DashboardBinding::sync(const DashboardModelValues& values) {
  if (!lastSynced_) {
    lastSynced_ = values;
    return snapshot_.sync(values);
  }
  if (values.operatorSessionID != lastSynced_->operatorSessionID) {
    lastSynced_ = values;
    return snapshot_.sessionChanged(values, values.operatorSessionID);
  }
  DashboardModelValues compared = values;
  compared.vaultStatus = lastSynced_->vaultStatus;
  if (compared == *lastSynced_) return std::nullopt;
  lastSynced_ = values;
  return snapshot_.sync(values);
}

QWidget* DashboardBinding::makeSurface(QWidget* parent) {
  auto* stack = new DashboardStack(parent);
  // The page's layer first, so the cover's lies above it.
  page_ = new Slot(QStringLiteral("orv-dashboard-page-slot"), stack);
  cover_ = new Slot(QStringLiteral("orv-dashboard-cover-slot"), stack);
  coverShown_.reset();
  return stack;
}

void DashboardBinding::leave() {
  tearDown();
  page_ = nullptr;
  cover_ = nullptr;
  coverShown_.reset();
}

void DashboardBinding::render(const std::optional<DashboardSyncOutcome>& outcome) {
  if (!page_ || !snapshot_.webViewPresent()) {
    tearDown();
  } else if (!coordinator_) {
    build();
  } else if (outcome) {
    coordinator_->update(snapshot_.pageInputs());
    // Marked not ready with nothing new to load: the page's readiness is watched again.
    if (outcome->needsRewatch()) coordinator_->rewatch();
  }
  if (coordinator_) runAutomaticUnlock();
  renderCover();
}

void DashboardBinding::markNotReady() {
  snapshot_.webDashboardReady = false;
  renderCover();
}

void DashboardBinding::build() {
  const EmbeddedDashboard dashboard = makeDashboard_(snapshot_.pageInputs(), page_);
  dashboard.widget->setObjectName(QStringLiteral("orv-dashboard-web-view"));
  coordinator_ = dashboard.coordinator;
  connectPage(*dashboard.coordinator);
  page_->replace(dashboard.widget);
  autoUnlockKey_.reset();
}

void DashboardBinding::tearDown() {
  if (!coordinator_ && !pageWidget()) return;
  coordinator_ = nullptr;
  autoUnlockKey_.reset();
  // Released later: a dialog of the page may still be running its own event loop.
  if (page_) page_->replace(nullptr);
}

void DashboardBinding::connectPage(DashboardWebViewCoordinator& coordinator) {
  using Page = DashboardWebViewCoordinator;
  // The page reports later on the main thread; what it says acts through the model or the root view.
  connect(&coordinator, &Page::onLoadFailed, this, [this] {
    snapshot_.webDashboardReady = false;
    emit loadFailed();
  });
  connect(&coordinator, &Page::onBrokerListenerDistrusted, this,
          [this] { model_.serviceFace().brokerListenerDistrusted(); });
  connect(&coordinator, &Page::onDashboardPending, this, &DashboardBinding::markNotReady);
  connect(&coordinator, &Page::onDashboardReady, this, [this] {
    snapshot_.webDashboardReady = true;
    renderCover();
  });
  connect(&coordinator, &Page::onVaultSecurityUpdated, this, [this] {
    markNotReady();
    if (coordinator_) coordinator_->rewatch();
    model_.vaultFace().refresh();
  });
  connect(&coordinator, &Page::onOperatorUnlockRequested, this, [this] { model_.vaultFace().unlockOperatorSession(); });
  connect(&coordinator, &Page::onVaultResetRequested, this, &DashboardBinding::vaultResetRequested);
  connect(&coordinator, &Page::onWebFirstRunCompleted, this,
          [this] { model_.settingsFace().markWebFirstRunCompleted(); });
  connect(&coordinator, &Page::onWebFirstRunReset, this, [this] { model_.settingsFace().clearWebFirstRunCompleted(); });
}

void DashboardBinding::runAutomaticUnlock() {
  // Once per distinct key while the page is up; only an unlock that needs no one at the keyboard.
  const std::string key = snapshot_.autoUnlockKey();
  if (autoUnlockKey_ == key) return;
  autoUnlockKey_ = key;
  if (snapshot_.autoUnlockWanted()) model_.vaultFace().unlockOperatorSession();
}

void DashboardBinding::renderCover() {
  if (!cover_) return;
  const DashboardCover cover = snapshot_.cover();
  if (coverShown_ == cover) return;
  coverShown_ = cover;
  QWidget* shown = nullptr;
  switch (cover) {
    case DashboardCover::operatorUnlock:
      shown = new NativeOperatorUnlockFallback(model_.vaultFace(), false, cover_);
      break;
    case DashboardCover::loading: shown = makeDashboardLoadingView(cover_); break;
    case DashboardCover::none: break;
  }
  // The loading view lets clicks through to the page; the unlock screen takes them.
  cover_->setAttribute(Qt::WA_TransparentForMouseEvents, cover == DashboardCover::loading);
  cover_->replace(shown);
}

}  // namespace orv
