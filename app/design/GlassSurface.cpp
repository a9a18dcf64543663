/*
 * Works out a surface's colours and shadow once from its options, then paints layers in order: the
 * base fill, an optional diagonal tint wash, a white sheen on the top half, and a border that
 * fades downward. The style is built in the constructor and kept, so tests can read it without
 * painting.
 */
#include "app/design/GlassSurface.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"
#include "app/design/Shadow.h"

#include <QLinearGradient>
#include <QPainter>

namespace orv {

using painting::kPureWhite;

GlassSurfaceStyle GlassSurfaceStyle::make(bool emphasized, const std::optional<QColor>& tint) {
  GlassSurfaceStyle style;
  style.fill = emphasized ? BrandPalette::inkElevated : BrandPalette::inkPanel;
  if (tint) style.tintWash = withOpacity(*tint, 0.16);
  // Without a tint the border's top is pure white, at 0.42 alpha when emphasized and 0.3
  // otherwise.
  style.borderTop = withOpacity(tint.value_or(kPureWhite), emphasized ? 0.42 : 0.3);
  style.shadowRadius = emphasized ? 18 : 12;
  style.shadowOffsetY = emphasized ? 9 : 6;
  return style;
}

GlassSurface::GlassSurface(const GlassSurfaceOptions& options, QWidget* parent)
    : QWidget(parent), options_(options), style_(GlassSurfaceStyle::make(options_.emphasized, options_.tint)) {
  castShadow(
      this,
      {.color = QColor::fromRgbF(0, 0, 0, 0.32f), .radius = style_.shadowRadius, .offsetY = style_.shadowOffsetY});
}

void GlassSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  const QPainterPath surface = painting::roundedRect(area, options_.radius);
  painter.fillPath(surface, style_.fill);
  if (options_.tint) {
    QLinearGradient wash(area.topLeft(), area.bottomRight());
    wash.setColorAt(0, *style_.tintWash);
    wash.setColorAt(0.5, withOpacity(*options_.tint, 0.035));
    wash.setColorAt(1, Qt::transparent);
    painter.fillPath(surface, wash);
  }
  // The sheen ends at the vertical middle, so only the top half brightens, starting at 7 % white
  // at the edge.
  QLinearGradient sheen(area.topLeft(), QPointF(area.left(), area.center().y()));
  sheen.setColorAt(0, withOpacity(kPureWhite, 0.07));
  sheen.setColorAt(1, Qt::transparent);
  painter.fillPath(surface, sheen);
  QLinearGradient border(area.topLeft(), area.bottomLeft());
  border.setColorAt(0, style_.borderTop);
  border.setColorAt(0.5, withOpacity(kPureWhite, 0.06));
  border.setColorAt(1, withOpacity(kPureWhite, 0.02));
  // The gradient runs top to bottom, so the top edge carries the tint or white and the lower edges
  // fade to 2 % white.
  painting::strokeInside(painter, area, options_.radius, border);
}

}  // namespace orv
