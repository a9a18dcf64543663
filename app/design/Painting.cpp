/*
 * Small drawing helpers: rounded-rect paths with a clamped radius, borders stroked inside a rect,
 * a focus ring built on those borders, drawing a pixmap with the painter's transform set aside,
 * and a one-pixel divider.
 */
#include "app/design/Painting.h"

#include "app/design/BrandPalette.h"

#include <QFrame>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QWidget>

#include <algorithm>

namespace orv::painting {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  // The radius is kept between 0 and half the shorter side: a 40 by 20 rect with radius 12 gets
  // 10, and a negative radius gets 0.
  const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  path.addRoundedRect(rect, r, r);
  return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width) {
  QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  // Miter joins with a limit of 10 keep sharp corners square when the radius comes out as 0.
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const qreal inset = width / 2;
  // Moving in by half the width keeps the whole stroke inside the rect. Taking the same amount off
  // the radius keeps the curve parallel to the outer edge; with width 2 and radius 4 the path is
  // inset by 1 with radius 3.
  painter.drawPath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset));
}

void drawFocusRing(QPainter& painter, const QWidget& widget, qreal radius) {
  if (!widget.hasFocus()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  strokeInside(painter, QRectF(widget.rect()), radius, withOpacity(kPureWhite, 0.6), 2);
  painter.restore();
}

void drawUntransformed(QPainter& painter, QPoint offset, const QPixmap& picture) {
  const QTransform transform = painter.worldTransform();
  // Device-coordinate offsets need an identity transform, and the saved transform is put back
  // afterwards.
  painter.setWorldTransform(QTransform());
  painter.drawPixmap(offset, picture);
  painter.setWorldTransform(transform);
}

QFrame* hairlineDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  // Auto-fill paints the frame with its palette's Window colour, which is set to the hairline
  // colour below.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, BrandPalette::hairline);
  line->setPalette(palette);
  return line;
}

}  // namespace orv::painting
