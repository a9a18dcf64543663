/*
 * Paints the window's ink, then two radial glows of radius 560. Their centres are fractions of the
 * widget's size, so the centres move as the window grows while the radius stays the same.
 */
#include "app/design/ORVWindowBackground.h"

#include "app/design/BrandPalette.h"

#include <QPainter>
#include <QRadialGradient>

namespace orv {

ORVWindowBackground::ORVWindowBackground(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orv-window-background"));
}

void ORVWindowBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF area = rect();
  painter.fillRect(area, BrandPalette::ink);
  const auto glow = [&](QPointF unitCentre, const QColor& color) {
    // For a 1000 by 800 window, the first glow's centre is at (20, -64), just above the top edge.
    const QPointF centre(area.width() * unitCentre.x(), area.height() * unitCentre.y());
    // Qt interpolates gradients premultiplied, so a fade to clear does not darken on the way.
    QRadialGradient gradient(centre, 560);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(area, gradient);
  };
  // A red glow at 0.12 opacity above the top-left corner.
  glow({0.02, -0.08}, withOpacity(BrandPalette::red, 0.12));
  // A pewter glow at 0.06 opacity beyond the bottom-right corner.
  glow({1.05, 1.08}, withOpacity(BrandPalette::pewter, 0.06));
}

}  // namespace orv
