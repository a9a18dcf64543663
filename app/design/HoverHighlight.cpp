/*
 * A graphics effect that lights a widget up while the pointer is over it. It installs itself on
 * the target and filters the target's enter, leave and show events. These set the hover state,
 * which drives an eased animation of a progress from 0 to 1, or jumps straight there when motion
 * is reduced. Each draw puts the widget's pixels over a rounded white wash scaled by progress,
 * lifts their brightness, and strokes a hairline border, all in an offscreen image.
 */
#include "app/design/HoverHighlight.h"

#include "app/design/BrandPalette.h"
#include "app/design/MotionPreference.h"
#include "app/design/Painting.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace orv {

QEasingCurve HoverHighlight::easeInOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // Control points (0.42, 0) and (0.58, 1) give the usual ease-in-out curve, slow at both ends.
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

HoverHighlight::HoverHighlight(const HoverHighlightOptions& options, QWidget* target)
    : QGraphicsEffect(target), options_(options), animation_(new QVariantAnimation(this)) {
  animation_->setDuration(kDurationMilliseconds);
  animation_->setEasingCurve(easeInOut());
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setProgress(value.toReal()); });
  target->setGraphicsEffect(this);
  target->installEventFilter(this);
}

bool HoverHighlight::reduceMotion() const { return reducesMotion(reduceMotion_); }

void HoverHighlight::setHovering(bool hovering) {
  // A repeated enter or leave is ignored, so an animation already heading to its goal is not
  // restarted.
  if (hovering == hovering_) return;
  hovering_ = hovering;
  animation_->stop();
  const qreal goal = hovering ? 1 : 0;
  if (reduceMotion()) {
    setProgress(goal);
    return;
  }
  // Starting from the current progress lets a reversal turn back smoothly: leaving at 0.6 animates
  // from 0.6 to 0.
  animation_->setStartValue(progress_);
  animation_->setEndValue(goal);
  animation_->start();
}

void HoverHighlight::setProgress(qreal progress) {
  progress_ = progress;
  update();
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter: setHovering(true); break;
    case QEvent::Leave: setHovering(false); break;
    case QEvent::Show:
      // Each showing starts at rest.
      hovering_ = false;
      animation_->stop();
      setProgress(0);
      break;
    default: break;
  }
  // Passes on the base class's result, so the events still reach the widget.
  return QGraphicsEffect::eventFilter(watched, event);
}

void HoverHighlight::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
  // At rest the pixels pass through untouched and the offscreen work is skipped.
  if (progress_ <= 0) {
    painting::drawUntransformed(*painter, offset, source);
    return;
  }
  const qreal ratio = source.devicePixelRatio();
  QImage canvas(source.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  // In device-independent units: a 200 by 100 pixel source at ratio 2 gives a 100 by 50 area, so
  // the corner radius stays in points.
  const QRectF area(QPointF(0, 0), QSizeF(source.size()) / ratio);
  {
    QPainter layer(&canvas);
    layer.setRenderHint(QPainter::Antialiasing);
    layer.fillPath(painting::roundedRect(area, options_.cornerRadius),
                   withOpacity(BrandPalette::white, options_.strength * progress_));
    layer.drawPixmap(QPointF(0, 0), source);
  }
  // Brightness +0.04: every colour channel raised by that much of its pixel's coverage.
  const int lift = qRound(0.04 * 255 * progress_);
  for (int y = 0; y < canvas.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      const int alpha = qAlpha(line[x]);
      if (alpha == 0) continue;
      // The pixels are premultiplied, so the lift is scaled by coverage and each channel is capped
      // at alpha. At full progress the lift is 10, so a half-covered pixel gains 5.
      const int add = lift * alpha / 255;
      line[x] = qRgba(std::min(alpha, qRed(line[x]) + add), std::min(alpha, qGreen(line[x]) + add),
                      std::min(alpha, qBlue(line[x]) + add), alpha);
    }
  }
  {
    QPainter layer(&canvas);
    layer.setRenderHint(QPainter::Antialiasing);
    // Stroked after the lift so the border itself is not brightened; its opacity follows progress.
    painting::strokeInside(layer, area, options_.cornerRadius, withOpacity(BrandPalette::hairline, progress_));
  }
  painting::drawUntransformed(*painter, offset, QPixmap::fromImage(canvas));
}

HoverHighlight* hoverHighlight(QWidget* target, const HoverHighlightOptions& options) {
  return new HoverHighlight(options, target);
}

}  // namespace orv
