/*
 * Builds a fixed square tile for a connector. The constructor looks the logo up once. Only when
 * there is none does it add a centred symbol child, which carries the tint and paints itself.
 * Painting draws the optional rounded background and hairline border, then the logo fitted inside
 * the padding.
 */
#include "app/design/ConnectorLogoTile.h"

#include "app/design/Painting.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

ConnectorLogoTile::ConnectorLogoTile(const ConnectorLogoTileOptions& options, const BrandAssetLocations& locations,
                                     QWidget* parent)
    : QWidget(parent), options_(options), logo_(BrandAsset::connectorLogo(options.connectorId, locations)) {
  setObjectName(QStringLiteral("orv-connector-logo-tile"));
  const int side = static_cast<int>(std::ceil(options_.size));
  setFixedSize(side, side);
  // With a logo the tile gets no layout and no symbol child, so symbol_ stays null and setTint
  // only records the colour.
  if (logo_) return;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  symbol_ = new SymbolImage(
      options_.fallbackSystemImage,
      {.pixelSize = SymbolRegistry::glyphPixelSize(symbolPointSize(options_.size)), .tint = options_.tint}, this);
  layout->addWidget(symbol_, 0, Qt::AlignCenter);
}

// The 22-point default gives 10.12 points; any tile under about 21.7 points gets the 10-point
// floor.
qreal ConnectorLogoTile::symbolPointSize(qreal size) { return std::max(size * 0.46, 10.0); }

void ConnectorLogoTile::setTint(const QColor& tint) {
  options_.tint = tint;
  if (symbol_) symbol_->setTint(tint);
}

void ConnectorLogoTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area(0, 0, options_.size, options_.size);
  if (options_.showsBackground) {
    painter.fillPath(painting::roundedRect(area, options_.cornerRadius), BrandPalette::inkElevated);
    painting::strokeInside(painter, area, options_.cornerRadius, BrandPalette::hairline);
  }
  if (!logo_) return;
  const QRectF inset = area.adjusted(options_.padding, options_.padding, -options_.padding, -options_.padding);
  // Padding of half the side or more leaves no room, so no logo is drawn.
  if (inset.isEmpty()) return;
  // Fitted without cropping: a 200 by 100 logo in the default 16-point inset becomes 16 by 8 and
  // is centred vertically.
  QRectF target(QPointF(0, 0), QSizeF(logo_->size()).scaled(inset.size(), Qt::KeepAspectRatio));
  target.moveCenter(inset.center());
  painter.drawImage(target, *logo_);
}

}  // namespace orv
