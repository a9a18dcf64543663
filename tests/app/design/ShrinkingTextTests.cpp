#include "app/design/BrandPalette.h"
#include "app/design/ShrinkingText.h"
#include "app/design/TextStyle.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

const QString kEllipsis = u"\u2026"_s;

QFont pointFont(qreal points) {
  QFont font = textFont(TextStyle::body);
  font.setPointSizeF(points);
  return font;
}

qreal naturalWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

// Each case gives the width as a share of the text's whole width at full size, so the table holds
// whatever fonts the machine has.
TEST(ShrinkingText, ShrinksToTheFloorBeforeItCuts) {
  const QString name = u"Orvane local broker"_s;
  const QString path = u"~/Library/Application Support/Agent/config/mcp.json"_s;
  const QString sentence = u"Waiting for the local broker to answer on its port"_s;
  const struct {
    const char* why;
    QString text;
    qreal share;
    ShrinkingTextOptions options;
    // The scale used: exactly, or within (low, high] when `low` is set.
    qreal scale;
    qreal low;
    bool elided;
    int lines;
  } cases[] = {
      {"fits at full size", name, 1.02, {.minimumScale = 0.8}, 1.0, 0, false, 1},
      {"fits between the floor and full size", name, 0.9, {.minimumScale = 0.85}, 0, 0.85, false, 1},
      {"needs less than the floor", name, 0.5, {.minimumScale = 0.8}, 0.8, 0, true, 1},
      {"no shrinking allowed", name, 0.9, {}, 1.0, 0, true, 1},
      {"a path cut in the middle", path, 0.4, {.minimumScale = 0.75, .elide = Qt::ElideMiddle}, 0.75, 0, true, 1},
      {"wraps onto two lines at full size", sentence, 0.6, {.maximumLines = 2, .minimumScale = 0.82}, 1.0, 0, false, 2},
      {"shrinks to stay on two lines", sentence, 0.48, {.maximumLines = 2, .minimumScale = 0.72}, 0, 0.72, false, 2},
      {"cut on its second line", sentence, 0.2, {.maximumLines = 2, .minimumScale = 0.82}, 0.82, 0, true, 2},
  };
  const QFont font = pointFont(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const qreal width = std::floor(naturalWidth(c.text, font) * c.share);
    const ShrunkText shrunk = shrinkToFit(c.text, font, width, c.options);
    if (c.low > 0) {
      EXPECT_GT(shrunk.scale, c.low);
      EXPECT_LT(shrunk.scale, 1.0);
    } else {
      EXPECT_DOUBLE_EQ(shrunk.scale, c.scale);
    }
    EXPECT_NEAR(shrunk.font.pointSizeF(), 20 * shrunk.scale, 0.01);
    EXPECT_EQ(shrunk.elided, c.elided);
    ASSERT_EQ(shrunk.lines.size(), c.lines);
    const QString drawn = shrunk.lines.join(u' ');
    if (!c.elided) {
      EXPECT_EQ(drawn, c.text);
    }
    for (const QString& line : shrunk.lines)
      EXPECT_LE(QFontMetricsF(shrunk.font).horizontalAdvance(line), width + 0.01);
    if (c.elided && c.options.elide == Qt::ElideRight) {
      EXPECT_TRUE(drawn.endsWith(kEllipsis)) << drawn.toStdString();
    }
    if (c.elided && c.options.elide == Qt::ElideMiddle) {
      EXPECT_TRUE(drawn.startsWith(u"~/"_s) && drawn.endsWith(u"mcp.json"_s) && drawn.contains(kEllipsis))
          << drawn.toStdString();
    }
  }
}

// A pixel-sized font (the text styles' kind) takes fractional sizes too, and an empty text stays whole.
TEST(ShrinkingText, ShrinksPixelSizedFontsAndKeepsAnEmptyText) {
  const QFont font = textFont(TextStyle::title3, QFont::Bold);
  const QString figure = u"12345678901234567890"_s;
  const ShrunkText shrunk = shrinkToFit(figure, font, naturalWidth(figure, font) * 0.85, {.minimumScale = 0.7});
  EXPECT_FALSE(shrunk.elided);
  EXPECT_GT(shrunk.scale, 0.7);
  EXPECT_LT(shrunk.scale, 1.0);
  EXPECT_LT(QFontMetricsF(shrunk.font).horizontalAdvance(figure), QFontMetricsF(font).horizontalAdvance(figure));

  const ShrunkText empty = shrinkToFit(QString(), font, 10, {.maximumLines = 2, .minimumScale = 0.7});
  EXPECT_DOUBLE_EQ(empty.scale, 1.0);
  EXPECT_FALSE(empty.elided);
}

// The widget fits again on every resize: narrower shrinks and cuts, wider brings the size back. The whole
// text stays its accessible name, and its tool tip while it is cut; a tool tip of the owner's stays.
TEST(ShrinkingText, FitsAgainOnResize) {
  const QString text = u"Click Home to turn it on"_s;
  const QFont font = pointFont(14);
  ShrinkingText line(text, font, BrandPalette::textTertiary, {.minimumScale = 0.8});
  line.show();
  const int whole = static_cast<int>(std::ceil(QFontMetricsF(font, &line).horizontalAdvance(text)));
  EXPECT_GE(line.sizeHint().width(), whole);

  const struct {
    int width;
    bool shrunk, elided;
  } steps[] = {
      {whole + 4, false, false}, {whole * 9 / 10, true, false}, {whole / 2, true, true}, {whole + 4, false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.width);
    line.resize(step.width, line.sizeHint().height());
    EXPECT_EQ(line.scale() < 1.0, step.shrunk);
    EXPECT_EQ(line.isElided(), step.elided);
    EXPECT_EQ(line.toolTip(), step.elided ? text : QString());
    EXPECT_EQ(line.accessibleName(), text);
    if (!step.elided) {
      EXPECT_EQ(line.displayedText(), text);
    }
  }

  line.setToolTip(u"Service status"_s);
  line.resize(whole / 2, line.height());
  EXPECT_EQ(line.toolTip(), u"Service status"_s);
  line.resize(whole + 4, line.height());
  EXPECT_EQ(line.toolTip(), u"Service status"_s);
}

// Two lines take the height of what they draw at the width given.
TEST(ShrinkingText, ManyLinesAskForTheHeightOfTheirLines) {
  const QString text = u"Waiting for the local broker to answer on its port"_s;
  const QFont font = pointFont(14);
  ShrinkingText lines(text, font, BrandPalette::textSecondary, {.maximumLines = 2, .minimumScale = 0.85});
  ASSERT_TRUE(lines.hasHeightForWidth());
  const qreal whole = QFontMetricsF(font, &lines).horizontalAdvance(text);
  const int one = lines.heightForWidth(static_cast<int>(whole) + 4);
  const int two = lines.heightForWidth(static_cast<int>(whole * 0.6));
  EXPECT_GT(two, one * 3 / 2);
  // Cut, it still takes no third line.
  EXPECT_LE(lines.heightForWidth(static_cast<int>(whole * 0.2)), two);
}

}  // namespace
}  // namespace orv
