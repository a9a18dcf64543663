/*
 * Checks StatusDot's geometry and drawing. Its widget size is its diameter rounded to whole pixels
 * (7.5 gives 8), while its halo is drawn beyond that box. This is shown by sampling a 12-point
 * amber dot on a black 40 by 40 parent.
 */
#include "app/design/BrandPalette.h"
#include "app/design/StatusDot.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace orv {
namespace {

TEST(StatusDot, TakesItsDiameterInLayoutsWhileItsHaloReachesBeyond) {
  QWidget parent;
  parent.setFixedSize(40, 40);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::black);
  parent.setPalette(palette);
  parent.setAutoFillBackground(true);
  auto* dot = new StatusDot({.tint = BrandPalette::amber, .size = 12}, &parent);
  // At (14, 14) the dot covers 14 to 25, so (20, 20) is inside it, (20, 13) is one point above its
  // top edge, and (20, 8) is six points above.
  dot->move(14, 14);
  parent.show();
  test::settleLayouts();
  EXPECT_EQ(dot->size(), QSize(12, 12));
  EXPECT_EQ(StatusDot({.tint = BrandPalette::amber, .size = 7.5}).size(), QSize(8, 8));
  const QImage drawn = parent.grab().toImage();
  EXPECT_GT(drawn.pixelColor(20, 20).red(), 200);  // the dot
  EXPECT_GT(drawn.pixelColor(20, 13).red(), 20);   // its halo, one point past its edge
  // The black background's red channel is exactly 0, so any halo reaching this point would fail.
  EXPECT_EQ(drawn.pixelColor(20, 8).red(), 0);     // well clear of it
}

}  // namespace
}  // namespace orv
