#include "app/screens/root/NativeShell.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVWindowBackground.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/Cancellation.h"
#include "app/model/Clock.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ModelObserver.h"
#include "app/model/ServiceFace.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/root/DetailScreens.h"
#include "app/screens/root/MainWindowToolbar.h"
#include "app/screens/root/StatusBannerView.h"
#include "app/screens/sidebar/ORVSidebar.h"

#include <QCoro/QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>

namespace orv {

namespace {

constexpr int kBannerSidePadding = 20;
constexpr int kBannerTopPadding = 12;
constexpr int kBannerAnimationMilliseconds = 180;
constexpr int kHeaderHeight = 52;

}  // namespace

NativeShell::NativeShell(Faces model, SidebarSelection& selection, URLOpener& opener, Clock& clock, bool reduceMotion,
                         QWidget* parent)
    : QWidget(parent),
      model_(model),
      selection_(selection),
      opener_(opener),
      clock_(clock),
      reduceMotion_(reduceMotion) {
  setObjectName(QStringLiteral("orv-native-shell"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("orv-native-shell-split"));
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(1);
  layout->addWidget(splitter_);

  sidebar_ = new ORVSidebar(model_, selection_, BrandAssetLocations::application(), splitter_);
  sidebar_->setReduceMotion(reduceMotion_);
  sidebar_->setMinimumWidth(kSidebarMinimumWidth);
  sidebar_->setMaximumWidth(kSidebarMaximumWidth);
  splitter_->addWidget(sidebar_);

  column_ = new ORVWindowBackground(splitter_);
  column_->setObjectName(QStringLiteral("orv-detail-column"));
  column_->installEventFilter(this);
  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  auto* header = new QWidget(column_);
  header->setObjectName(QStringLiteral("orv-detail-header"));
  header->setFixedHeight(kHeaderHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 8, 16, 8);
  title_ = styledLabel(QString(), textFont(TextStyle::headline), BrandPalette::textPrimary, header);
  title_->setObjectName(QStringLiteral("orv-detail-title"));
  headerRow->addWidget(title_);
  headerRow->addStretch();
  toolbar_ = new MainWindowToolbar(model_, opener_, header);
  headerRow->addWidget(toolbar_);
  columnLayout->addWidget(header);
  detailLayout_ = new QVBoxLayout();
  detailLayout_->setContentsMargins(0, 0, 0, 0);
  columnLayout->addLayout(detailLayout_, 1);
  splitter_->addWidget(column_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kSidebarIdealWidth, 10000});

  connect(&selection_, &SidebarSelection::changed, this, [this] { renderDetail(); });
  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

NativeShell::~NativeShell() {
  // The removal timer goes with the shell: a banner still up waits for the shell's next appearance.
  if (bannerTimer_) bannerTimer_->cancel();
}

void NativeShell::setReduceMotion(bool reduceMotion) {
  reduceMotion_ = reduceMotion;
  sidebar_->setReduceMotion(reduceMotion);
}

void NativeShell::render() {
  renderDetail();
  renderBanner();
}

void NativeShell::renderDetail() {
  DetailRoute route = DetailRoute::make(selection_.value(), model_.connectionsFace().connectors());
  const bool sameScreen =
      route_ && route_->screen == route.screen && route_->connectorID == route.connectorID && detail_ != nullptr;
  if (!route_ || route_->title != route.title) title_->setText(QString::fromStdString(route.title));
  route_ = std::move(route);
  if (sameScreen) return;
  // Another screen, or another app's: each is built afresh, with nothing kept from the last one.
  if (detail_) {
    detailLayout_->removeWidget(detail_);
    detail_->hide();
    detail_->deleteLater();
  }
  detail_ = makeDetailScreen(*route_, {model_, selection_, clock_}, column_);
  detailLayout_->addWidget(detail_);
  detail_->show();
  if (banner_) banner_->raise();
}

void NativeShell::renderBanner() {
  const std::optional<StatusBanner>& current = model_.modelFace().statusBanner();
  if (banner_ && current && banner_->banner() == *current) return;
  removeBanner();
  // A banner comes on screen, and its time starts, only while the shell is on screen.
  if (!current || !isVisible()) return;
  banner_ = new StatusBannerView(
      *current, [this, seq = current->seq] { model_.modelFace().dismissBanner(seq); }, column_);
  banner_->setObjectName(QStringLiteral("orv-status-banner"));
  placeBanner();
  banner_->show();
  banner_->raise();
  if (!reduceMotion_) {
    auto* slide = new QPropertyAnimation(banner_, "pos", banner_);
    slide->setDuration(kBannerAnimationMilliseconds);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(QPoint(banner_->x(), -banner_->height()));
    slide->setEndValue(banner_->pos());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  }
  bannerTimer_ = std::make_shared<Cancellation>();
  removeBannerLater(this, clock_, *current, bannerTimer_);
}

void NativeShell::removeBanner() {
  if (bannerTimer_) {
    bannerTimer_->cancel();
    bannerTimer_.reset();
  }
  if (!banner_) return;
  banner_->hide();
  banner_->deleteLater();
  banner_ = nullptr;
}

QCoro::Task<void> NativeShell::removeBannerLater(QPointer<NativeShell> shell, Clock& clock, StatusBanner banner,
                                                 std::shared_ptr<Cancellation> cancellation) {
  try {
    // A newer banner, the dismissal or the shell leaving the window cancels the wait; the wait ends
    // then, and the banner it was started for is no longer this task's to remove.
    co_await clock.sleep(statusBannerLifetime(banner.kind), *cancellation);
    if (cancellation->isCancelled() || !shell) co_return;
    shell->model_.modelFace().dismissBanner(banner.seq);
  } catch (const std::exception&) {
    // A sleep that fails only leaves the banner up until it is dismissed or replaced.
  }
}

void NativeShell::placeBanner() {
  if (!banner_) return;
  const int available = column_->width() - 2 * kBannerSidePadding;
  const int width = std::max(0, std::min(kBannerMaximumWidth, available));
  const int height = banner_->heightForWidth(width) > 0 ? banner_->heightForWidth(width) : banner_->sizeHint().height();
  banner_->setGeometry((column_->width() - width) / 2, kHeaderHeight + kBannerTopPadding, width, height);
}

void NativeShell::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  renderBanner();
}

void NativeShell::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Left on the model: the banner shows again, with a fresh delay, when the shell is back.
  removeBanner();
}

void NativeShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBanner();
}

bool NativeShell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == column_ && event->type() == QEvent::Resize) placeBanner();
  return QWidget::eventFilter(watched, event);
}

}  // namespace orv
