#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

#include <chrono>

class QPainter;

namespace orv {

class ShownTimer;

// While in flight, a button's label is drawn fully transparent, so it keeps its size, and a small
// indeterminate spinner turns in its centre.
class InFlightSpinner : public QGraphicsEffect {
  Q_OBJECT
  Q_PROPERTY(bool inFlight READ inFlight WRITE setInFlight)
 public:
  static constexpr int kSpinnerSize = 16;  // the small control size
  static constexpr int kSpokes = 8;
  // One spoke further on each tick, while the spinner is on screen.
  static constexpr std::chrono::milliseconds kTurnInterval{80};

  explicit InFlightSpinner(QWidget* label);

  bool inFlight() const { return inFlight_; }
  void setInFlight(bool inFlight);
  // The spinner drawn at `scale` of its size, about its centre.
  void setScale(qreal scale);
  qreal scale() const { return scale_; }
  const ShownTimer& turning() const { return *turning_; }

  // While in flight, at least the spinner's square centred on the label.
  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  bool inFlight_ = false;
  qreal scale_ = 1.0;
  int phase_ = 0;
  ShownTimer* turning_;
};

// Draws the spinner's spokes around `centre` in `colour`, the newest (at `phase`, 0 to kSpokes - 1)
// strongest, at `scale` of the spinner's size.
void drawSpinnerSpokes(QPainter& painter, QPointF centre, int phase, const QColor& colour, qreal scale = 1.0);

// Sets the in-flight state of a label (the label of a button that starts a model operation).
InFlightSpinner* inFlightSpinner(QWidget* label, bool inFlight);

}  // namespace orv
