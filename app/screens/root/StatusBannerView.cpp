/*
 * Lays out one banner as a row on a glass surface: the kind's icon in a fixed 18-pixel column, the
 * wrapping message taking all spare width, and a borderless dismiss button. Each is aligned to the
 * top, so a multi-line message grows downward while the icon and the button stay level with its
 * first line. The view state is derived from the banner, and the constructor computes it a second
 * time for the surface tint because the base is built before the members. Clicking dismiss only
 * re-emits as the dismissed signal.
 */
#include "app/screens/root/StatusBannerView.h"

#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/Painting.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <utility>

namespace orv {

namespace {

constexpr int kIconWidth = 18;

// A symbol when the state names one, else a spinner for the working kind; the fixed-width frame
// keeps the message's left edge in the same place whichever icon is shown.
QWidget* kindIcon(const StatusBannerViewState& state) {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("orv-status-banner-icon"));
  frame->setFixedWidth(kIconWidth);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* icon = nullptr;
  if (state.symbol) {
    icon = new SymbolImage(qtext(*state.symbol),
                           {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::callout), .tint = state.iconColor});
  } else {
    icon = new ProgressSpinner;
  }
  layout->addWidget(icon, 0, Qt::AlignHCenter | Qt::AlignTop);
  return frame;
}

}  // namespace

StatusBannerView::StatusBannerView(const StatusBanner& banner, QWidget* parent)
    : GlassSurface({.emphasized = true, .tint = StatusBannerViewState::make(banner).tint, .radius = 12}, parent),
      banner_(banner),
      state_(StatusBannerViewState::make(banner)) {
  setObjectName(QStringLiteral("orv-status-banner"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  row->addWidget(kindIcon(state_), 0, Qt::AlignTop);

  // Plain text, word-wrapped and selectable: the message is shown exactly as written.
  auto* message = styledLabel(qtext(state_.message), textFont(TextStyle::callout), BrandPalette::textPrimary);
  message->setObjectName(QStringLiteral("orv-status-banner-message"));
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  message->setAccessibleName(qtext(state_.accessibilityLabel));
  message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(message, 1, Qt::AlignTop);

  QFont dismissFont = textFont(TextStyle::caption, QFont::Bold);
  auto* dismiss = new LabelButton(QString(), {.systemImage = qtext(StatusBannerText::dismissSymbol),
                                              .style = LabelButtonStyle::borderless,
                                              .tint = BrandPalette::textSecondary,
                                              .font = dismissFont});
  dismiss->setObjectName(QStringLiteral("orv-status-banner-dismiss"));
  dismiss->setToolTip(qtext(StatusBannerText::dismissHelp));
  dismiss->setAccessibleName(qtext(StatusBannerText::dismissAccessibilityLabel));
  dismiss->setContentsMargins(4, 4, 4, 4);
  hoverHighlight(dismiss, {.cornerRadius = 7, .strength = 0.07});
  connect(dismiss, &QPushButton::clicked, this, &StatusBannerView::dismissed);
  row->addWidget(dismiss, 0, Qt::AlignTop);
}

void StatusBannerView::paintEvent(QPaintEvent* event) {
  GlassSurface::paintEvent(event);
  // The kind's bar along the leading edge, inset from the top and bottom.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The bar sits 2 pixels in and is 3 wide, running from y = 8 to 8 pixels above the bottom; on a
  // 60-pixel banner it is 44 tall, and qMax keeps its height from going negative below 16.
  const QRectF bar(2, 8, 3, qMax<qreal>(0, height() - 16));
  painter.fillPath(painting::roundedRect(bar, 2), state_.tint);
}

}  // namespace orv
