/*
 * Checks the palette's named colours against fixed component fractions. Each base colour must be
 * an RGB colour whose red, green and blue match the listed fractions within expectColor's
 * tolerance. Each alias must compare equal to the colour it stands for, and the derived colours
 * must carry their opacity.
 */
#include "app/design/BrandPalette.h"
#include "tests/app/design/ExpectColor.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using test::expectColor;

// The cases hold references to the palette's own colours, so each check reads the colour itself
// and not a value written into the test.
TEST(BrandPalette, BaseColoursAreTheBrandValues) {
  const struct {
    const char* name;
    const QColor& color;
    double red, green, blue;
  } cases[] = {
      {"ink", BrandPalette::ink, 0.063, 0.071, 0.078},
      {"inkElevated", BrandPalette::inkElevated, 0.094, 0.104, 0.114},
      {"inkPanel", BrandPalette::inkPanel, 0.118, 0.13, 0.142},
      {"inkField", BrandPalette::inkField, 0.15, 0.163, 0.176},
      {"pewter", BrandPalette::pewter, 0.56, 0.595, 0.58},
      {"pewterLight", BrandPalette::pewterLight, 0.722, 0.752, 0.736},
      {"white", BrandPalette::white, 0.964, 0.965, 0.948},
      {"red", BrandPalette::red, 0.886, 0.118, 0.141},
      {"ember", BrandPalette::ember, 0.957, 0.451, 0.157},
      {"amber", BrandPalette::amber, 0.972, 0.725, 0.31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The spec is checked as well as the fractions: the F accessors convert from any spec, so a
    // colour kept as HSV, for example, could match the fractions and still not be an RGB colour.
    EXPECT_EQ(c.color.spec(), QColor::Rgb);
    expectColor(c.color, c.red, c.green, c.blue);
  }
}

TEST(BrandPalette, AliasesAreTheSameColourAsTheirSource) {
  EXPECT_EQ(BrandPalette::accent, BrandPalette::red);
  EXPECT_EQ(BrandPalette::danger, BrandPalette::ember);
  EXPECT_EQ(BrandPalette::warning, BrandPalette::amber);
  EXPECT_EQ(BrandPalette::success, BrandPalette::pewterLight);
  EXPECT_EQ(BrandPalette::textPrimary, BrandPalette::white);
  EXPECT_EQ(BrandPalette::textTertiary, BrandPalette::pewter);
  EXPECT_EQ(BrandPalette::steel, BrandPalette::pewter);
  // Distinct colours stay distinct: the accent is red and success is not a green.
  EXPECT_NE(BrandPalette::danger, BrandPalette::accent);
  // Warning and danger alias amber and ember, so this holds only while those two base colours
  // differ.
  EXPECT_NE(BrandPalette::warning, BrandPalette::danger);
}

TEST(BrandPalette, DerivedColoursCarryTheirOpacity) {
  // The secondary text colour is light pewter's components at 0.78 opacity.
  expectColor(BrandPalette::textSecondary, 0.722, 0.752, 0.736, 0.78);
  // The hairlines are built from pure white, not from the palette's warm white.
  expectColor(BrandPalette::hairline, 1, 1, 1, 0.07);
  expectColor(BrandPalette::hairlineStrong, 1, 1, 1, 0.12);
}

}  // namespace
}  // namespace orv
