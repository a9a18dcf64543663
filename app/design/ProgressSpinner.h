#pragma once

#include <QWidget>

namespace orv {

// The small indeterminate progress indicator of the screens (a start under way, a working banner): the
// in-flight spinner in pewter light, turning while it is on screen, in a square of the small control
// size.
class ProgressSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressSpinner(QWidget* parent = nullptr);

  QSize sizeHint() const override;
};

}  // namespace orv
