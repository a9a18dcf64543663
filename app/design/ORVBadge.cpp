/*
 * A capsule badge: its size hint adds the title's width in the caption font to fixed insets, plus
 * the symbol and a gap when there is a symbol. It paints a capsule filled with the tint at 0.14
 * opacity and bordered at 0.22, puts the symbol at the left, and draws the title after it, cut
 * short with an ellipsis if it does not fit.
 */
#include "app/design/ORVBadge.h"

#include "app/design/Painting.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orv {

namespace {
constexpr int kBadgeInsetX = 9;
constexpr int kBadgeInsetY = 4;
constexpr int kBadgeSpacing = 5;
QFont badgeFont() { return textFont(TextStyle::caption, QFont::DemiBold); }
qreal badgeSymbolSize() { return SymbolImage::pixelSizeFor(TextStyle::caption2); }
}  // namespace

ORVBadge::ORVBadge(const QString& title, const ORVBadgeOptions& options, QWidget* parent)
    : QWidget(parent), title_(title), systemImage_(options.systemImage), tint_(options.tint) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(title_);
}

QSize ORVBadge::sizeHint() const {
  const QFontMetrics metrics(badgeFont());
  // Rounded up: a title given its rounded-down width would be elided when drawn.
  int width = 2 * kBadgeInsetX + qCeil(QFontMetricsF(badgeFont()).horizontalAdvance(title_));
  int height = metrics.height();
  if (systemImage_) {
    width += qCeil(badgeSymbolSize()) + kBadgeSpacing;
    // The row is as tall as the taller of the text line and the symbol.
    height = std::max(height, qCeil(badgeSymbolSize()));
  }
  // The vertical insets add 2 × 4 = 8 to the height.
  return {width, height + 2 * kBadgeInsetY};
}

void ORVBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  // A radius of half the height makes both ends full semicircles.
  const qreal capsule = area.height() / 2;
  painter.fillPath(painting::roundedRect(area, capsule), withOpacity(tint_, 0.14));
  painting::strokeInside(painter, area, capsule, withOpacity(tint_, 0.22));

  QRectF content = area.adjusted(kBadgeInsetX, kBadgeInsetY, -kBadgeInsetX, -kBadgeInsetY);
  if (systemImage_) {
    const qreal side = badgeSymbolSize();
    // The symbol square sits at the content's left edge, centred vertically.
    const QRectF symbolArea(content.left(), content.center().y() - side / 2, side, side);
    SymbolRegistry::draw(painter, symbolArea, *systemImage_, side, tint_);
    // The title starts 5 points past the symbol's right edge.
    content.setLeft(symbolArea.right() + kBadgeSpacing);
  }
  painter.setFont(badgeFont());
  painter.setPen(tint_);
  // The width is floored so the elided title never runs past the content area.
  const QString shown = QFontMetrics(badgeFont()).elidedText(title_, Qt::ElideRight, qFloor(content.width()));
  painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace orv
