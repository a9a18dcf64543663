#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QStringList>
#include <QStringView>

#include <optional>

class QPainter;

namespace orv {

// A glyph of the bundled icon font standing in for one SF Symbol name. Symbols that combine a container
// with a sign (a shield with a key) draw the container as `base` and the sign as `emblem`, so that
// hierarchical and palette rendering have two layers to colour: the sign is the primary layer, the
// container the secondary one.
struct SymbolGlyph {
  char32_t base = 0;
  char32_t emblem = 0;  // 0: none
  friend bool operator==(const SymbolGlyph&, const SymbolGlyph&) = default;
};

// SF Symbol names stay data throughout the screens; this registry is the one place that maps each
// name the application uses to a glyph it ships.
namespace SymbolRegistry {

// The glyph of a known symbol name; nothing for a name the application does not ship.
std::optional<SymbolGlyph> lookup(QStringView name);

// The glyph to draw: the known glyph, else a neutral placeholder, so an unknown name never draws nothing.
SymbolGlyph glyph(QStringView name);
SymbolGlyph fallback();

// Every known name.
QStringList names();

// The glyph size that matches a symbol of `pointSize` (a symbol is drawn a little larger than the text
// of the same size, as symbols scale with the text beside them).
qreal glyphPixelSize(qreal pointSize);

// The icon font at `pixelSize`, loaded from the application's resources on first use.
QFont font(qreal pixelSize);

// Draws symbol `name` centred in `rect` at `pixelSize`. Without `secondary` the rendering is
// hierarchical (a two-layer symbol draws its sign in `primary` and its container in `primary` at reduced
// opacity); with it, the rendering is palette (sign in `primary`, container in `secondary`).
void draw(QPainter& painter, const QRectF& rect, QStringView name, qreal pixelSize, const QColor& primary,
          const std::optional<QColor>& secondary = std::nullopt);

// Symbol `name` as an icon of `size` square points in `tint`, for menus, tabs and plain buttons.
QIcon icon(QStringView name, int size, const QColor& tint);

}  // namespace SymbolRegistry

}  // namespace orv
