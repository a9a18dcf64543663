/*
 * A widget that puts one content widget in a vertical layout, with margins of the padding, and
 * paints a rounded, semi-transparent fill behind it.
 */
#include "app/design/InsetPanel.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orv {

InsetPanel::InsetPanel(QWidget* content, qreal padding, const QColor& tint, double opacity, qreal radius,
                       QWidget* parent)
    : QWidget(parent), padding_(padding), fill_(withOpacity(tint, opacity)), radius_(radius), content_(content) {
  auto* layout = new QVBoxLayout(this);
  // Layout margins are whole pixels, so the padding is rounded with halves going away from zero: a
  // padding of 10.5 becomes 11.
  const int margin = static_cast<int>(std::lround(padding));
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(0);
  layout->addWidget(content);
}

void InsetPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The fill covers the whole widget, margins included, so the padding shows the tint around the
  // content.
  painter.fillPath(painting::roundedRect(QRectF(rect()), radius_), fill_);
}

InsetPanel* orvInset(QWidget* content, qreal padding, const QColor& tint, double opacity, qreal radius) {
  // The panel has no parent; it is owned by whatever layout or widget takes it.
  return new InsetPanel(content, padding, tint, opacity, radius);
}

}  // namespace orv
