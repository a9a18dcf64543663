/*
 * Checks ORVWindowBackground's pixels against a model: an ink base with two radial glows
 * composited in order. Each glow fades linearly from its opacity at its centre to nothing at 560
 * points.
 */
#include "app/design/BrandPalette.h"
#include "app/design/ORVWindowBackground.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace orv {
namespace {

// The glows fade to clear without darkening: each is its colour at the gradient's opacity over what lies
// below, and the radii stay 560 points whatever the window's size.
TEST(ORVWindowBackground, GlowsFadeOverInkWithoutDarkening) {
  ORVWindowBackground background;
  background.resize(1200, 900);
  const QImage drawn = background.grab().toImage();
  const struct {
    QPointF unitCentre;
    QColor color;
    double opacity;
  } glows[] = {{{0.02, -0.08}, BrandPalette::red, 0.12}, {{1.05, 1.08}, BrandPalette::pewter, 0.06}};
  for (const QPoint point : {QPoint(24, 208), QPoint(300, 100), QPoint(1000, 700), QPoint(600, 450)}) {
    SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
    double expected[3] = {BrandPalette::ink.redF(), BrandPalette::ink.greenF(), BrandPalette::ink.blueF()};
    for (const auto& glow : glows) {
      const QPointF centre(1200 * glow.unitCentre.x(), 900 * glow.unitCentre.y());
      const double distance = std::hypot(point.x() - centre.x(), point.y() - centre.y());
      // For example, point (24, 208) is 280 from the red centre, so alpha = 0.12 × (1 − 280/560) =
      // 0.06. At 560 or more, alpha is 0.
      const double alpha = glow.opacity * std::max(0.0, 1 - distance / 560);
      const double source[3] = {glow.color.redF(), glow.color.greenF(), glow.color.blueF()};
      for (int channel = 0; channel < 3; ++channel)
        expected[channel] = source[channel] * alpha + expected[channel] * (1 - alpha);
    }
    const QColor pixel = drawn.pixelColor(point);
    // The tolerance is two 8-bit levels per channel, to allow for rounding in the drawn image.
    EXPECT_NEAR(pixel.redF(), expected[0], 2.0 / 255);
    EXPECT_NEAR(pixel.greenF(), expected[1], 2.0 / 255);
    EXPECT_NEAR(pixel.blueF(), expected[2], 2.0 / 255);
  }
}

}  // namespace
}  // namespace orv
