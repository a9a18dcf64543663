/*
 * Paints one line of text elided in the middle to the widget's current width. The size hints ask
 * for the whole text's width but allow zero, and the Ignored horizontal policy lets a layout give
 * any width.
 */
#include "app/design/ElidedLine.h"

#include <QPainter>

namespace orv {

ElidedLine::ElidedLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
  setFont(font);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

void ElidedLine::setText(const QString& text) {
  if (text == text_) return;
  // The name follows the text only while it still equals the old text, so a label set elsewhere is
  // kept.
  if (accessibleName() == text_) setAccessibleName(text);
  text_ = text;
  // The preferred width changes with the text, so the layout is told before the repaint.
  updateGeometry();
  update();
}

QString ElidedLine::displayedText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

QSize ElidedLine::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

QSize ElidedLine::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

}  // namespace orv
