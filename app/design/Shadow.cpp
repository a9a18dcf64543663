#include "app/design/Shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace orv {

void castShadow(QWidget* widget, const ShadowOptions& options) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setColor(options.color);
  // Qt's blur radius spans the whole fade; the points given are the softness of one side.
  shadow->setBlurRadius(options.radius * 2);
  shadow->setOffset(0, options.offsetY);
  widget->setGraphicsEffect(shadow);
}

}  // namespace orv
