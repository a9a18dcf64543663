#pragma once

#include <QColor>
#include <QPalette>

// The fixed dark brand palette every native screen draws with.
namespace orv::BrandPalette {

// Base colours (sRGB, opaque).
extern const QColor ink;
extern const QColor inkElevated;
extern const QColor inkPanel;
extern const QColor inkField;
extern const QColor pewter;
extern const QColor pewterLight;
extern const QColor white;
extern const QColor red;
extern const QColor ember;
extern const QColor amber;

// Semantic colours: aliases hold the very same value as their source, so comparing a colour with
// `warning` or with `amber` gives the same answer.
extern const QColor accent;
extern const QColor danger;
extern const QColor warning;
extern const QColor success;
extern const QColor textPrimary;
extern const QColor textSecondary;
extern const QColor textTertiary;
extern const QColor steel;
// Built from pure white (1, 1, 1), not from the palette's warm `white`.
extern const QColor hairline;
extern const QColor hairlineStrong;

}  // namespace orv::BrandPalette

namespace orv {

// `color` with its opacity multiplied by `opacity`, as a view's `.opacity(_:)` on a colour does.
QColor withOpacity(const QColor& color, double opacity);

// A Qt palette in brand colours, for the standard controls placed among the components.
QPalette brandPalette();

}  // namespace orv
