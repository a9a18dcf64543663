#pragma once

#include "app/design/BrandPalette.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextStyle.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace orv {

// How a symbol is drawn: at `pixelSize`, in `tint` (hierarchical rendering) or in `tint` and
// `secondaryTint` (palette rendering). By default the size of a symbol beside body text.
struct SymbolImageOptions {
  qreal pixelSize = SymbolRegistry::glyphPixelSize(textPixelSize(TextStyle::body));
  QColor tint = BrandPalette::textPrimary;
  std::optional<QColor> secondaryTint = std::nullopt;
};

// One SF Symbol, drawn from the bundled icon font.
class SymbolImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
  Q_PROPERTY(QColor tint READ tint WRITE setTint)
  Q_PROPERTY(QColor secondaryTint READ secondaryTint)  // invalid: hierarchical rendering
  Q_PROPERTY(qreal pixelSize READ pixelSize CONSTANT)
 public:
  explicit SymbolImage(const QString& symbol, const SymbolImageOptions& options = {}, QWidget* parent = nullptr);

  QString symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  QColor tint() const { return tint_; }
  void setTint(const QColor& tint);
  QColor secondaryTint() const { return secondaryTint_.value_or(QColor()); }
  void setSecondaryTint(std::optional<QColor> secondary);
  qreal pixelSize() const { return pixelSize_; }

  // The symbol's size that goes with a text style.
  static qreal pixelSizeFor(TextStyle style);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  qreal pixelSize_;
  QColor tint_;
  std::optional<QColor> secondaryTint_;
};

}  // namespace orv
