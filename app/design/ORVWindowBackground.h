#pragma once

#include <QWidget>

namespace orv {

// The full-window background: ink with a red glow above the top-left corner and a pewter glow beyond
// the bottom-right one. The glows have absolute radii, so they keep their size when the window grows.
class ORVWindowBackground : public QWidget {
  Q_OBJECT
 public:
  explicit ORVWindowBackground(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orv
