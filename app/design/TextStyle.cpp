#include "app/design/TextStyle.h"

#include <QFontDatabase>

#include <array>

namespace orv {

namespace {

struct TextStyleMetrics {
  int pixelSize;
  QFont::Weight weight;
};

// One table for every screen: the desktop sizes of the text styles, in the order of the enumeration.
constexpr std::array<TextStyleMetrics, 11> kTextStyles{{
    {26, QFont::Normal},    // largeTitle
    {22, QFont::Normal},    // title
    {17, QFont::Normal},    // title2
    {15, QFont::Normal},    // title3
    {13, QFont::DemiBold},  // headline
    {13, QFont::Normal},    // body
    {12, QFont::Normal},    // callout
    {11, QFont::Normal},    // subheadline
    {10, QFont::Normal},    // footnote
    {10, QFont::Normal},    // caption
    {10, QFont::Normal},    // caption2
}};

const TextStyleMetrics& metrics(TextStyle style) { return kTextStyles.at(static_cast<std::size_t>(style)); }

}  // namespace

QFont textFont(TextStyle style, std::optional<QFont::Weight> weight) {
  QFont font;
  font.setPixelSize(metrics(style).pixelSize);
  font.setWeight(weight.value_or(metrics(style).weight));
  return font;
}

QFont monospacedFont(TextStyle style) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(metrics(style).pixelSize);
  return font;
}

int textPixelSize(TextStyle style) { return metrics(style).pixelSize; }

}  // namespace orv
