/*
 * Paints a rounded settings panel whose surface is mixed from the current palette, and shades
 * tints until they reach a WCAG contrast ratio against that surface. The helpers compute relative
 * luminance and contrast. background picks the surface, and both legibleTint and paintEvent call
 * it, so tinted text and the card follow the same palette.
 */
#include "app/design/SettingsCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr int kInset = 16;
constexpr qreal kCornerRadius = 8;
// The secondary colour (the text colour faded) at 0.18.
constexpr double kBorderOpacity = 0.64 * 0.18;
constexpr double kShadeStep = 0.05;

// Linearises one sRGB channel in [0, 1], as the WCAG relative-luminance formula requires.
double channel(double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); }

double luminance(const QColor& colour) {
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The ratio runs from 1 for equal colours to 21: white against black gives (1 + 0.05) / (0 + 0.05)
// = 21.
double contrast(const QColor& a, const QColor& b) {
  const double first = luminance(a);
  const double second = luminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A straight-line blend of the stored channels: amount 0 gives `from` and 1 gives `to`. The result
// is opaque.
QColor mix(const QColor& from, const QColor& to, double amount) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * amount),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * amount),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

bool isLight(const QColor& colour) { return luminance(colour) > 0.4; }

}  // namespace

SettingsCard::SettingsCard(int spacing, QWidget* parent) : QFrame(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(kInset, kInset, kInset, kInset);
  column_->setSpacing(spacing);
  column_->setAlignment(Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QColor SettingsCard::background(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  // Light: towards the white of the fields; dark: a little lighter than the window.
  return isLight(window) ? mix(window, palette.color(QPalette::Base), 0.7)
                         : mix(window, palette.color(QPalette::WindowText), 0.06);
}

QColor SettingsCard::legibleTint(const QColor& tint, const QPalette& palette, double minimumContrast) {
  const QColor surface = background(palette);
  const QColor towards = isLight(surface) ? QColor(Qt::black) : QColor(Qt::white);
  QColor shaded = tint;
  // Starts from the tint unchanged and moves it 5% further towards black or white on each step,
  // until the ratio holds or the amount passes 1. If no step reaches the ratio, the last shade
  // tried is returned.
  for (double amount = kShadeStep; contrast(shaded, surface) < minimumContrast && amount <= 1; amount += kShadeStep) {
    shaded = mix(tint, towards, amount);
  }
  return shaded;
}

void SettingsCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  painter.fillPath(painting::roundedRect(area, kCornerRadius), background(palette()));
  painting::strokeInside(painter, area, kCornerRadius,
                         withOpacity(palette().color(QPalette::WindowText), kBorderOpacity));
}

}  // namespace orv
