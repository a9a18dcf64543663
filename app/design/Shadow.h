#pragma once

#include <QColor>

class QWidget;

namespace orv {

// A drop shadow: `radius` and `offsetY` are the blur radius and vertical offset in points.
struct ShadowOptions {
  QColor color = QColor::fromRgbF(0, 0, 0, 0.32f);
  qreal radius = 12;
  qreal offsetY = 6;
};

// Gives `widget` a drop shadow (as its graphics effect).
void castShadow(QWidget* widget, const ShadowOptions& options);

}  // namespace orv
