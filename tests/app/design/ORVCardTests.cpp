/*
 * Checks that ORVCard spans its layout's full width, insets its content by the padding on both
 * sides, and exposes padding, radius, emphasized and tint as properties.
 */
#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(ORVCard, InsetsItsContentByThePaddingAcrossTheFullWidth) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // With zero margins the card's width equals the window's 500, so the content starts at 18 and
  // spans 500 − 2 × 18 = 464.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new QLabel(u"Content"_s);
  auto* card = new ORVCard({.padding = 18, .emphasized = true, .tint = BrandPalette::pewter, .radius = 16}, content);
  layout->addWidget(card);
  window.resize(500, 200);
  window.show();
  test::settleLayouts();
  EXPECT_EQ(card->width(), 500);
  EXPECT_EQ(content->x(), 18);
  EXPECT_EQ(content->width(), 500 - 36);
  EXPECT_EQ(card->property("padding").toReal(), 18);
  EXPECT_EQ(card->property("radius").toReal(), 16);
  EXPECT_TRUE(card->property("emphasized").toBool());
  EXPECT_EQ(card->property("tint").value<QColor>(), BrandPalette::pewter);
}

}  // namespace
}  // namespace orv
