#include "app/design/StatusDot.h"

#include "app/design/Painting.h"

#include <QGraphicsEffect>
#include <QPainter>

namespace orv {

namespace {

// The dot's halo reaches past the dot's edge, so an effect draws it: an effect may paint beyond its
// widget, which keeps the dot's own size in layouts.
class StatusDotHalo : public QGraphicsEffect {
 public:
  StatusDotHalo(const QColor& tint, qreal diameter, QWidget* dot)
      : QGraphicsEffect(dot), tint_(tint), diameter_(diameter) {
    dot->setGraphicsEffect(this);
  }

  QRectF boundingRectFor(const QRectF& rect) const override {
    return rect.adjusted(-kHaloReach, -kHaloReach, kHaloReach, kHaloReach);
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap dot = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    painting::drawUntransformed(*painter, offset, dot);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    const qreal radius = diameter_ / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    // A 3-point ring at 0.3, softened by a wider faint ring in place of a one-point blur.
    painter->setPen(QPen(withOpacity(tint_, 0.12), 5));
    painter->drawEllipse(centre, radius, radius);
    painter->setPen(QPen(withOpacity(tint_, 0.3), 3));
    painter->drawEllipse(centre, radius, radius);
    painter->restore();
  }

 private:
  // Half the softened ring's width, past the dot's edge.
  static constexpr qreal kHaloReach = 2.5;
  QColor tint_;
  qreal diameter_;
};

}  // namespace

StatusDot::StatusDot(const StatusDotOptions& options, QWidget* parent)
    : QWidget(parent), tint_(options.tint), diameter_(options.size) {
  const int side = qCeil(diameter_);
  setFixedSize(side, side);
  new StatusDotHalo(tint_, diameter_, this);
}

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = diameter_ / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint_);
  painter.drawEllipse(QRectF(rect()).center(), radius, radius);
}

}  // namespace orv
