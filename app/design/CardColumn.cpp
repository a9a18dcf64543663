/*
 * Caps a widget's width and makes its size hint that cap, so a centring layout offers it the full
 * limit.
 */
#include "app/design/CardColumn.h"

#include <cmath>

namespace orv {

CardColumn::CardColumn(qreal maxWidth, const QString& name, QWidget* parent)
    : QWidget(parent), maxWidth_(static_cast<int>(std::floor(maxWidth))) {
  setObjectName(name);
  setMaximumWidth(maxWidth_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize CardColumn::sizeHint() const { return {maxWidth_, QWidget::sizeHint().height()}; }

}  // namespace orv
