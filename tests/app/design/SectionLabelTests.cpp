#include "app/design/SectionLabel.h"
#include "app/design/TextStyle.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(SectionLabel, PullsTheNextContentCloserWithoutCuttingItsGlyphs) {
  QFont font = textFont(TextStyle::caption2, QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
  const QFontMetrics metrics(font);
  const struct {
    QString text;
    bool hasDescenders;
  } cases[] = {{u"APPS"_s, false}, {u"Agent keys, guarded"_s, true}};
  for (const auto& [text, hasDescenders] : cases) {
    SCOPED_TRACE(text.toStdString());
    const SectionLabel label(text);
    const int height = label.sizeHint().height();
    // 6 points above the line, and up to 4 taken off below it where no glyph reaches.
    EXPECT_GE(height, 6 + metrics.height() - 4);
    if (!hasDescenders) {
      EXPECT_LT(height, 6 + metrics.height());
    }
    // The glyphs stay whole: the label reaches the lowest ink of its text.
    EXPECT_GT(height, 6 + metrics.ascent() + metrics.tightBoundingRect(text).bottom());
    EXPECT_EQ(label.sizeHint().width(), metrics.horizontalAdvance(text) + 4);
  }
}

}  // namespace
}  // namespace orv
