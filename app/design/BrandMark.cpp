/*
 * Draws the brand mark as a fixed square tile. Each paint looks the brand image up through
 * BrandAsset, and when one is found it fills the rounded tile with it, cropped to the corners.
 * Otherwise it fills the tile with the elevated ink colour and draws the fallback symbol over it.
 * Either way a red border, inset by half a point, finishes the tile, and the branch taken is
 * recorded for showsImage.
 */
#include "app/design/BrandMark.h"

#include "app/design/BrandPalette.h"
#include "app/design/Shadow.h"
#include "app/design/SymbolRegistry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orv {

BrandMark::BrandMark(const BrandMarkOptions& options, BrandAssetLocations locations, QWidget* parent)
    : QWidget(parent), size_(options.size), cornerRadius_(options.cornerRadius), locations_(std::move(locations)) {
  setObjectName(QStringLiteral("orv-brand-mark"));
  setAccessibleName(QStringLiteral("Orvane"));
  // Rounded up so a fractional size still fits: a 36.5-point mark gets a 37 by 37 widget, and the
  // tile is drawn at 36.5 inside it.
  const int side = static_cast<int>(std::ceil(size_));
  setFixedSize(side, side);
  castShadow(this, {.color = QColor::fromRgbF(0, 0, 0, 0.28f), .radius = 10, .offsetY = 5});
}

void BrandMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area(0, 0, size_, size_);
  QPainterPath tile;
  tile.addRoundedRect(area, cornerRadius_, cornerRadius_);

  // Looked up on every drawing: nothing is cached, so an image that appears later is picked up.
  const std::optional<QImage> image = BrandAsset::image(QString::fromLatin1(kImageName), locations_);
  // Set during painting, so showsImage stays false until the first paint and then reflects the
  // latest one.
  showsImage_ = image.has_value();
  if (image) {
    // Fill the square keeping the aspect ratio; the rounded clip crops what overhangs.
    const QSizeF scaled = QSizeF(image->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(area.center());
    painter.save();
    painter.setClipPath(tile);
    painter.drawImage(target, *image);
    painter.restore();
  } else {
    painter.fillPath(tile, BrandPalette::inkElevated);
    // The glyph is 46 % of the side, so a 36-point mark asks for a 16.56-point glyph.
    SymbolRegistry::draw(painter, area, QString::fromLatin1(kFallbackSymbol),
                         SymbolRegistry::glyphPixelSize(size_ * 0.46), BrandPalette::red, BrandPalette::pewterLight);
  }
  QPen border(withOpacity(BrandPalette::red, 0.4), 1);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  // A pen straddles its path, so the rectangle and radius are inset by half the 1-point width to
  // keep the line inside the tile. With the 36/9 defaults the path is a 35-point square with
  // 8.5-point corners.
  painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_ - 0.5, cornerRadius_ - 0.5);
}

}  // namespace orv
