/*
 * Draws one named symbol through SymbolRegistry at a fixed pixel size, in a primary tint and an
 * optional second tint. Each setter stores its value and schedules a repaint, and the widget asks
 * for a square whose side is the pixel size rounded up.
 */
#include "app/design/SymbolImage.h"

#include "app/design/Painting.h"

#include <QPainter>

#include <cmath>

namespace orv {

SymbolImage::SymbolImage(const QString& symbol, const SymbolImageOptions& options, QWidget* parent)
    : QWidget(parent),
      symbol_(symbol),
      pixelSize_(options.pixelSize),
      tint_(options.tint),
      secondaryTint_(options.secondaryTint) {
  setObjectName(QStringLiteral("symbol"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolImage::setSymbol(const QString& symbol) {
  symbol_ = symbol;
  update();
}

void SymbolImage::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void SymbolImage::setSecondaryTint(std::optional<QColor> secondary) {
  secondaryTint_ = std::move(secondary);
  update();
}

// glyphPixelSize rounds 1.3 times the text size, so a 13-pixel style gives round(16.9) = 17.
qreal SymbolImage::pixelSizeFor(TextStyle style) { return SymbolRegistry::glyphPixelSize(textPixelSize(style)); }

QSize SymbolImage::sizeHint() const {
  const int side = static_cast<int>(std::ceil(pixelSize_));
  return {side, side};
}

void SymbolImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Disabled, the image is drawn at the shared disabled opacity, so both tints fade together.
  if (!isEnabled()) painter.setOpacity(painting::kDisabledOpacity);
  SymbolRegistry::draw(painter, rect(), symbol_, pixelSize_, tint_, secondaryTint_);
}

}  // namespace orv
