/*
 * Defines the brand colour constants and builds a Qt palette from them. Base colours are opaque
 * sRGB values made by a local helper. Semantic colours copy the base ones, and withOpacity derives
 * translucent variants by scaling alpha. brandPalette reads the constants when it is called and
 * maps them onto the standard palette roles, with greyed text for disabled controls.
 */
#include "app/design/BrandPalette.h"

namespace orv {

QColor withOpacity(const QColor& color, double opacity) {
  QColor result = color;
  // Multiplies rather than replaces: a colour at 0.5 alpha given 0.78 ends at 0.39, and an opaque
  // one ends at 0.78.
  result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return result;
}

namespace {
// The components are 0–1 fractions, not 0–255 values, and alpha stays fully opaque.
QColor rgb(double red, double green, double blue) {
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}
}  // namespace

// Defined in dependency order: one translation unit initialises top to bottom.
namespace BrandPalette {
const QColor ink = rgb(0.063, 0.071, 0.078);
const QColor inkElevated = rgb(0.094, 0.104, 0.114);
const QColor inkPanel = rgb(0.118, 0.13, 0.142);
const QColor inkField = rgb(0.15, 0.163, 0.176);
const QColor pewter = rgb(0.56, 0.595, 0.58);
const QColor pewterLight = rgb(0.722, 0.752, 0.736);
const QColor white = rgb(0.964, 0.965, 0.948);
const QColor red = rgb(0.886, 0.118, 0.141);
const QColor ember = rgb(0.957, 0.451, 0.157);
const QColor amber = rgb(0.972, 0.725, 0.31);

// Each alias copies its base colour's value at initialisation, so the base must be defined above
// it in this file.
const QColor accent = red;
const QColor danger = ember;
const QColor warning = amber;
const QColor success = pewterLight;
const QColor textPrimary = white;
// Derived through withOpacity, so pewterLight must already be initialised: opaque pewterLight at
// 0.78 gives alpha 0.78.
const QColor textSecondary = withOpacity(pewterLight, 0.78);
const QColor textTertiary = pewter;
const QColor steel = pewter;
const QColor hairline = QColor::fromRgbF(1, 1, 1, 0.07f);
const QColor hairlineStrong = QColor::fromRgbF(1, 1, 1, 0.12f);
}  // namespace BrandPalette

QPalette brandPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, BrandPalette::ink);
  palette.setColor(QPalette::WindowText, BrandPalette::textPrimary);
  palette.setColor(QPalette::Base, BrandPalette::inkField);
  palette.setColor(QPalette::AlternateBase, BrandPalette::inkPanel);
  palette.setColor(QPalette::Text, BrandPalette::textPrimary);
  palette.setColor(QPalette::PlaceholderText, BrandPalette::textTertiary);
  palette.setColor(QPalette::Button, BrandPalette::inkField);
  palette.setColor(QPalette::ButtonText, BrandPalette::textPrimary);
  palette.setColor(QPalette::BrightText, BrandPalette::white);
  palette.setColor(QPalette::Highlight, BrandPalette::accent);
  palette.setColor(QPalette::HighlightedText, BrandPalette::white);
  palette.setColor(QPalette::Link, BrandPalette::pewterLight);
  palette.setColor(QPalette::ToolTipBase, BrandPalette::inkElevated);
  palette.setColor(QPalette::ToolTipText, BrandPalette::textPrimary);
  // These three set only the Disabled group; every other role and group keeps the values set above
  // for all groups.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, BrandPalette::textTertiary);
  palette.setColor(QPalette::Disabled, QPalette::Text, BrandPalette::textTertiary);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, BrandPalette::textTertiary);
  return palette;
}

}  // namespace orv
