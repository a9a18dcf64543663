/*
 * A graphics effect that, while in flight, draws a ring of spokes in place of its label and
 * otherwise draws the label's own picture. A timer owned by the effect steps the phase on each
 * tick and asks for a repaint, and `setInFlight` tells that timer whether it is wanted. Both
 * setters refresh the bounding rect, because `boundingRectFor` grows the painted area to hold the
 * spinner. `inFlightSpinner` reuses a spinner already set on the label or installs a new one.
 */
#include "app/design/InFlightSpinner.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"
#include "app/design/ShownTimer.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace orv {

InFlightSpinner::InFlightSpinner(QWidget* label)
    : QGraphicsEffect(label),
      turning_(new ShownTimer(
          label, kTurnInterval,
          [this] {
            // The phase wraps at kSpokes: with 8 spokes, phase 7 steps on to 0.
            phase_ = (phase_ + 1) % kSpokes;
            update();
          },
          this)) {
  // Qt's widget takes ownership of the effect it is given and deletes any effect it held before.
  label->setGraphicsEffect(this);
}

void InFlightSpinner::setInFlight(bool inFlight) {
  // A repeated state returns early, so the timer and the repaint are left alone.
  if (inFlight == inFlight_) return;
  inFlight_ = inFlight;
  turning_->setWanted(inFlight_);
  // The bounding rect depends on inFlight_, so Qt must be told that it has changed.
  updateBoundingRect();
  update();
}

void InFlightSpinner::setScale(qreal scale) {
  if (scale == scale_) return;
  scale_ = scale;
  updateBoundingRect();
  update();
}

QRectF InFlightSpinner::boundingRectFor(const QRectF& rect) const {
  if (!inFlight_) return rect;
  // The square is kSpinnerSize times scale on each side: at scale 1.5 it is 24 by 24, centred on
  // the label.
  QRectF spinner(0, 0, kSpinnerSize * scale_, kSpinnerSize * scale_);
  spinner.moveCenter(rect.center());
  return rect.united(spinner);
}

void InFlightSpinner::draw(QPainter* painter) {
  // Not drawing the label is drawing it at opacity 0: its widget keeps its place and size.
  if (!inFlight_) {
    QPoint offset;
    const QPixmap label = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    painting::drawUntransformed(*painter, offset, label);
    return;
  }
  drawSpinnerSpokes(*painter, sourceBoundingRect(Qt::LogicalCoordinates).center(), phase_, BrandPalette::pewterLight,
                    scale_);
}

void drawSpinnerSpokes(QPainter& painter, QPointF centre, int phase, const QColor& colour, qreal scale) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(centre);
  painter.scale(scale, scale);
  for (int spoke = 0; spoke < InFlightSpinner::kSpokes; ++spoke) {
    // The age counts how many steps a spoke trails the phase. With phase 2, spoke 2 has age 0 and
    // spoke 3 has age (2 - 3 + 8) % 8 = 7, the oldest. Adding kSpokes keeps the left operand
    // non-negative for phases from 0 to kSpokes - 1.
    const int age = (phase - spoke + InFlightSpinner::kSpokes) % InFlightSpinner::kSpokes;
    // Spoke 0 points straight up, at direction (0, -1), and the later spokes follow clockwise in
    // screen coordinates.
    const double angle = spoke * 2 * std::numbers::pi / InFlightSpinner::kSpokes;
    const QPointF direction(std::sin(angle), -std::cos(angle));
    // The opacity falls by 0.11 per step of age, from 1.0 for the newest spoke down to 0.23 at age
    // 7.
    painter.setPen(QPen(withOpacity(colour, 1.0 - age * 0.11), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Each spoke runs from radius 3.5 out to 16 / 2 - 1 = 7 in unscaled units; the painter's scale
    // enlarges both ends.
    painter.drawLine(direction * 3.5, direction * (InFlightSpinner::kSpinnerSize / 2.0 - 1));
  }
  painter.restore();
}

InFlightSpinner* inFlightSpinner(QWidget* label, bool inFlight) {
  auto* spinner = qobject_cast<InFlightSpinner*>(label->graphicsEffect());
  // qobject_cast yields null when the label has no effect or has an effect of another type, and in
  // both cases a new spinner is installed.
  if (!spinner) spinner = new InFlightSpinner(label);
  spinner->setInFlight(inFlight);
  return spinner;
}

}  // namespace orv
