#include "app/screens/root/NativeShell.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVWindowBackground.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/Cancellation.h"
#include "app/model/Clock.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/common/Slot.h"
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
  columnLayout->addWidget(makeHeader(column_));
  detail_ = new Slot(QStringLiteral("orv-detail-screen"), column_);
  columnLayout->addWidget(detail_, 1);
  splitter_->addWidget(column_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kSidebarIdealWidth, 10000});

  connect(&selection_, &SidebarSelection::changed, this, [this] { StateView::render(); });
  followModel(model_.modelFace(), this);
}

// The title of the current screen, and the toolbar.
QWidget* NativeShell::makeHeader(QWidget* parent) {
  auto* header = new QWidget(parent);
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
  return header;
}

NativeShell::~NativeShell() {
  // The removal timer goes with the shell: a banner still up waits for the shell's next appearance.
  if (bannerTimer_) bannerTimer_->cancel();
}

QWidget* NativeShell::detail() const { return detail_->content(); }

void NativeShell::setReduceMotion(bool reduceMotion) {
  reduceMotion_ = reduceMotion;
  sidebar_->setReduceMotion(reduceMotion);
}

NativeShellState NativeShell::makeState() const {
  return NativeShellState::make(NativeShellState::Inputs::read(model_, selection_));
}

void NativeShell::apply(const NativeShellState& state) {
  const NativeShellState* last = lastState();
  if (!last || last->route.title != state.route.title) title_->setText(QString::fromStdString(state.route.title));
  // Another screen, or another app's: each is built afresh, with nothing kept from the last one.
  if (!last || last->route.screen != state.route.screen || last->route.connectorID != state.route.connectorID) {
    // The advanced screen's danger zone asks through the model, as the toolbar does: the root view opens
    // its one revoke-all confirmation on that request.
    const DetailScreenContext context{model_, selection_, clock_, [&approvals = model_.approvalsFace()] {
                                        approvals.requestKillSwitchConfirmation();
                                      }};
    detail_->replace(makeDetailScreen(state.route, context, detail_));
    if (banner_) banner_->raise();
  }
  if (changed(&NativeShellState::banner)) renderBanner();
}

void NativeShell::renderBanner() {
  const std::optional<StatusBanner>& current = state().banner;
  if (banner_ && current && banner_->banner() == *current) return;
  removeBanner();
  // A banner comes on screen, and its time starts, only while the shell is on screen.
  if (!current || !isVisible()) return;
  banner_ = new StatusBannerView(*current, column_);
  connect(banner_, &StatusBannerView::dismissed, this,
          [this, seq = current->seq] { model_.modelFace().dismissBanner(seq); });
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
  Slot::retire(banner_);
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
  StateView::render();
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
