/*
 * Checks ScreenScaffold as a scroll area. Its page widget spans the window, and a column capped at
 * the given maximum width is centred on it, kPadding below the top. Tall content scrolls while the
 * viewport, an ORVWindowBackground, stays still.
 */
#include "app/design/ORVWindowBackground.h"
#include "app/design/ScreenScaffold.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(ScreenScaffold, CentresAColumnOfAtMostTheMaximumWidth) {
  const struct {
    int windowWidth;
    int expectedColumnWidth;
  } cases[] = {
      {1200, 880},          // wider than 880 + 2 × 28: the column is capped and centred
      {600, 600 - 2 * 28},  // narrower: the column shrinks with the window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowWidth);
    ScreenScaffold scaffold(880);
    auto* short_ = new QLabel(u"Home"_s);
    scaffold.contentLayout()->addWidget(short_);
    scaffold.resize(c.windowWidth, 400);
    scaffold.show();
    test::settleLayouts();
    const int pageWidth = scaffold.widget()->width();
    EXPECT_EQ(pageWidth, c.windowWidth);
    EXPECT_EQ(scaffold.column()->width(), c.expectedColumnWidth);
    // For 1200 the column is centred at (1200 − 880)/2 = 160. For 600 it is 544 wide, at (600 −
    // 544)/2 = 28, the side padding.
    EXPECT_EQ(scaffold.column()->x(), (pageWidth - c.expectedColumnWidth) / 2);
    EXPECT_EQ(scaffold.column()->y(), ScreenScaffold::kPadding);
    // Content stays at the column's leading edge.
    EXPECT_EQ(short_->x(), 0);
  }
}

TEST(ScreenScaffold, TallContentScrollsOverAFixedBackground) {
  ScreenScaffold scaffold(880);
  for (int i = 0; i < 12; ++i) {
    auto* block = new QWidget;
    block->setFixedHeight(100);
    scaffold.contentLayout()->addWidget(block);
  }
  scaffold.resize(800, 500);
  scaffold.show();
  test::settleLayouts();
  EXPECT_TRUE(scaffold.verticalScrollBar()->isVisible());
  // The scroll range is the content height minus the viewport height. The content is twelve
  // 100-point blocks, eleven kSpacing gaps and kPadding above and below.
  EXPECT_EQ(scaffold.verticalScrollBar()->maximum(),
            12 * 100 + 11 * ScreenScaffold::kSpacing + 2 * ScreenScaffold::kPadding - scaffold.viewport()->height());
  EXPECT_NE(qobject_cast<ORVWindowBackground*>(scaffold.viewport()), nullptr);
  // Scrolling moves the page widget up by the value while the viewport, which draws the
  // background, stays at the origin.
  scaffold.verticalScrollBar()->setValue(300);
  EXPECT_EQ(scaffold.viewport()->pos(), QPoint(0, 0));
  EXPECT_EQ(scaffold.widget()->y(), -300);
}

}  // namespace
}  // namespace orv
