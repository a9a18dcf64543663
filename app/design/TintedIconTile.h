#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace orv {

// How a tile looks: its side and corner radius in points, the colour it is washed with, and the
// outline of that colour, if any.
struct TintedIconTileOptions {
  int size = 52;
  qreal cornerRadius = 11;
  QColor tint;
  qreal fillOpacity = 0.16;
  std::optional<qreal> strokeOpacity = std::nullopt;
};

// A symbol (or any small widget) centred on a rounded square washed with a tint: the icon of a detail
// header, a nudge or a sheet.
class TintedIconTile : public QWidget {
 public:
  TintedIconTile(QWidget* icon, const TintedIconTileOptions& options, QWidget* parent = nullptr);

  QWidget* icon() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* icon_;
  TintedIconTileOptions options_;
};

}  // namespace orv
