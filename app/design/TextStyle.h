#pragma once

#include <QFont>

#include <optional>

namespace orv {

// The platform's dynamic text styles, as the screens name them.
enum class TextStyle {
  largeTitle,
  title,
  title2,
  title3,
  headline,
  body,
  callout,
  subheadline,
  footnote,
  caption,
  caption2
};

// The font of a text style: the desktop's family at the style's size and weight. `weight` overrides the
// style's own weight, as `.bold()` or `.fontWeight(_:)` do.
QFont textFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

// The desktop's fixed-width family at the style's size: the monospaced variant of a style.
QFont monospacedFont(TextStyle style);

// The style's size in device-independent pixels (the points of the screens' measurements).
int textPixelSize(TextStyle style);

}  // namespace orv
