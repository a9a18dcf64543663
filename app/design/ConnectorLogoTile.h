#pragma once

#include "app/design/BrandAsset.h"
#include "app/design/BrandPalette.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace orv {

class SymbolImage;

// What a connector tile shows: the logo of `connectorId` when the application has one, else the symbol
// `fallbackSystemImage` in `tint`. `size` is the tile's side, `cornerRadius` its background's corners
// and `padding` the logo's inset, all in points; `showsBackground` draws the rounded background and
// its border.
struct ConnectorLogoTileOptions {
  QString connectorId;
  QString fallbackSystemImage;
  QColor tint = BrandPalette::pewter;
  qreal size = 22;
  qreal cornerRadius = 6;
  qreal padding = 3;
  bool showsBackground = true;
};

// The square tile that stands for a connector beside its name. A logo keeps its own colours; the tint
// colours only the symbol. The tile is decoration: it takes no part in accessibility.
class ConnectorLogoTile : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool showsLogo READ showsLogo CONSTANT)
  Q_PROPERTY(qreal tileSize READ tileSize CONSTANT)
  Q_PROPERTY(bool showsBackground READ showsBackground CONSTANT)
 public:
  explicit ConnectorLogoTile(const ConnectorLogoTileOptions& options,
                             const BrandAssetLocations& locations = BrandAssetLocations::application(),
                             QWidget* parent = nullptr);

  // The symbol's size in points for a tile of `size` points: 46 % of the side, never below 10.
  static qreal symbolPointSize(qreal size);

  bool showsLogo() const { return logo_.has_value(); }
  qreal tileSize() const { return options_.size; }
  bool showsBackground() const { return options_.showsBackground; }
  // The symbol shown in place of a logo; none while a logo shows.
  SymbolImage* symbol() const { return symbol_; }
  void setTint(const QColor& tint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ConnectorLogoTileOptions options_;
  // Looked up once, when the tile is made: a row is made again when its connector changes.
  std::optional<QImage> logo_;
  SymbolImage* symbol_ = nullptr;
};

}  // namespace orv
