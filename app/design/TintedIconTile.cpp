/*
 * Paints a rounded square of fixed side washed with the tint at the fill opacity, and centres the
 * given icon widget on it through a layout with no margins.
 */
#include "app/design/TintedIconTile.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orv {

TintedIconTile::TintedIconTile(QWidget* icon, const TintedIconTileOptions& options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(options) {
  setFixedSize(options.size, options.size);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(icon, 0, Qt::AlignCenter);
}

void TintedIconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(painting::roundedRect(QRectF(rect()), options_.cornerRadius),
                   withOpacity(options_.tint, options_.fillOpacity));
  // The outline is drawn after the fill, so it sits on top of the wash, and only when the options
  // give it an opacity.
  if (options_.strokeOpacity) {
    painting::strokeInside(painter, rect(), options_.cornerRadius, withOpacity(options_.tint, *options_.strokeOpacity));
  }
}

}  // namespace orv
