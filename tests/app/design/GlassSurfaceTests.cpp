/*
 * Checks, for each of the four mixes of emphasized and tinted, the style a glass surface derives
 * from its options. The checks cover its fill, top border colour and opacity, tint wash and
 * shadow, and they also cover the properties the surface exposes and its graphics effect.
 */
#include "app/design/BrandPalette.h"
#include "app/design/GlassSurface.h"
#include "tests/app/design/ExpectColor.h"

#include <gtest/gtest.h>

#include <QGraphicsEffect>
#include <QVariant>

namespace orv {
namespace {

using test::expectColor;

TEST(GlassSurface, VariantsChooseFillBorderWashAndShadow) {
  const struct {
    bool emphasized;
    std::optional<QColor> tint;
    QColor fill;
    QColor borderBase;
    double borderOpacity;
    qreal shadowRadius, shadowOffsetY;
  } cases[] = {
      {false, std::nullopt, BrandPalette::inkPanel, Qt::white, 0.3, 12, 6},
      {true, std::nullopt, BrandPalette::inkElevated, Qt::white, 0.42, 18, 9},
      {false, BrandPalette::amber, BrandPalette::inkPanel, BrandPalette::amber, 0.3, 12, 6},
      {true, BrandPalette::accent, BrandPalette::inkElevated, BrandPalette::accent, 0.42, 18, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "emphasized " << c.emphasized << ", tinted " << c.tint.has_value());
    // Emphasis alone picks fill, border opacity and shadow. Plain gives inkPanel, 0.3 and a shadow
    // of radius 12 offset 6; emphasized gives inkElevated, 0.42, 18 and 9. A tint only changes the
    // border base from white and adds a wash.
    const GlassSurface surface({.emphasized = c.emphasized, .tint = c.tint, .radius = 16});
    const GlassSurfaceStyle& style = surface.surfaceStyle();
    EXPECT_EQ(style.fill, c.fill);
    expectColor(style.borderTop, c.borderBase.redF(), c.borderBase.greenF(), c.borderBase.blueF(), c.borderOpacity);
    EXPECT_EQ(style.tintWash.has_value(), c.tint.has_value());
    // The wash is the tint's own components at 0.16 opacity.
    if (c.tint) expectColor(*style.tintWash, c.tint->redF(), c.tint->greenF(), c.tint->blueF(), 0.16);
    EXPECT_EQ(style.shadowRadius, c.shadowRadius);
    EXPECT_EQ(style.shadowOffsetY, c.shadowOffsetY);
    EXPECT_EQ(surface.property("emphasized").toBool(), c.emphasized);
    // The tint property holds a valid colour only when a tint was given.
    EXPECT_EQ(surface.property("tint").value<QColor>().isValid(), c.tint.has_value());
    EXPECT_NE(surface.graphicsEffect(), nullptr);
  }
}

}  // namespace
}  // namespace orv
