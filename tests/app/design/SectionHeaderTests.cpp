/*
 * Checks that SectionHeader builds its subtitle and symbol children only when it is given them,
 * that they are found by the object names title, subtitle and symbol, and that the symbol name and
 * tint reach the SymbolImage.
 */
#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"
#include "app/design/SymbolImage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVariant>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(SectionHeader, ShowsOnlyThePartsItIsGiven) {
  const SectionHeader bare(u"Service"_s, {.tint = BrandPalette::accent});
  EXPECT_NE(bare.findChild<QLabel*>(u"title"_s), nullptr);
  EXPECT_EQ(bare.findChild<QLabel*>(u"subtitle"_s), nullptr);
  EXPECT_EQ(bare.findChild<SymbolImage*>(u"symbol"_s), nullptr);
  // The header expands horizontally to take its row's width.
  EXPECT_EQ(bare.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  const SectionHeader full(u"Service"_s,
                           {.subtitle = u"Local broker"_s, .systemImage = u"network"_s, .tint = BrandPalette::pewter});
  EXPECT_EQ(full.findChild<QLabel*>(u"title"_s)->text(), u"Service"_s);
  EXPECT_TRUE(full.findChild<QLabel*>(u"subtitle"_s)->wordWrap());
  const auto* symbol = full.findChild<SymbolImage*>(u"symbol"_s);
  // ASSERT stops here so a missing symbol fails instead of being dereferenced below.
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->property("symbol").toString(), u"network"_s);
  EXPECT_EQ(symbol->property("tint").value<QColor>(), BrandPalette::pewter);
}

}  // namespace
}  // namespace orv
