#pragma once

#include <QWidget>

namespace orv {

// The small indeterminate progress indicator of the screens (a start under way, a working banner): the
// in-flight spinner in pewter light, turning while it is on screen, in a square of the small control
// size.
class ProgressSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressSpinner(QWidget* parent = nullptr) : ProgressSpinner(1.0, parent) {}
  // Drawn at `scale` of its size, in a square as much smaller.
  ProgressSpinner(qreal scale, QWidget* parent);

  QSize sizeHint() const override;

 private:
  qreal scale_;
};

}  // namespace orv
