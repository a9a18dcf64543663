/*
 * Draws each primitive through the base style, then strokes a light outline over check and radio
 * indicators when the palette's Base colour has a lightness of at most 100.
 */
#include "app/design/IndicatorOutlineStyle.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"

#include <QPainter>
#include <QStyleOption>

namespace orv {

namespace {
// Base colours at or below this lightness count as dark.
constexpr int kDarkLightness = 100;
}  // namespace

IndicatorOutlineStyle::IndicatorOutlineStyle(QStyle* base) : QProxyStyle(base) {}

void IndicatorOutlineStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                          const QWidget* widget) const {
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
  // Any other element, or a light Base (a lightness of 240, say), keeps the base style's drawing
  // alone.
  if (!indicator || option->palette.color(QPalette::Base).lightness() > kDarkLightness) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // A disabled indicator's outline is drawn at 0.25 opacity instead of 0.55, so it fades with the
  // control.
  const double opacity = (option->state & State_Enabled) ? 0.55 : 0.25;
  painter->setPen(QPen(withOpacity(painting::kPureWhite, opacity), 1));
  painter->setBrush(Qt::NoBrush);
  // The half-pixel offsets put the 1-pixel line on pixel centres. Taking 1.5 off the right and
  // bottom keeps those edges inside the option's rect.
  const QRectF area = QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5);
  if (element == PE_IndicatorRadioButton) {
    painter->drawEllipse(area);
  } else {
    // A check box gets corners of radius 2; a radio button gets the ellipse instead.
    painter->drawRoundedRect(area, 2, 2);
  }
  painter->restore();
}

}  // namespace orv
