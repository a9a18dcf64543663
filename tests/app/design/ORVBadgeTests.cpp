/*
 * Checks ORVBadge's properties and size hint. The capsule is its caption DemiBold title plus 9
 * points each side and 4 above and below, and a symbol adds its caption2 glyph size plus 5. The
 * title is never elided at the hint's own width and never wraps.
 */
#include "app/design/BrandPalette.h"
#include "app/design/ORVBadge.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QVariant>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(ORVBadge, WithoutASymbolShowsOnlyTheTitleInTheSameCapsule) {
  const ORVBadge plain(u"Ready"_s, {.tint = BrandPalette::success});
  const ORVBadge symbol(u"Ready"_s, {.systemImage = u"checkmark.seal.fill"_s, .tint = BrandPalette::success});
  // Without a systemImage the symbol property is an empty string.
  EXPECT_EQ(plain.property("symbol").toString(), QString());
  EXPECT_EQ(symbol.property("symbol").toString(), u"checkmark.seal.fill"_s);
  EXPECT_EQ(plain.property("tint").value<QColor>(), BrandPalette::success);
  EXPECT_EQ(plain.accessibleName(), u"Ready"_s);

  const QFontMetrics metrics(textFont(TextStyle::caption, QFont::DemiBold));
  // 9 points either side, 4 above and below.
  EXPECT_EQ(plain.sizeHint().width(),
            qCeil(QFontMetricsF(textFont(TextStyle::caption, QFont::DemiBold)).horizontalAdvance(u"Ready"_s)) + 18);
  EXPECT_EQ(plain.sizeHint().height(), metrics.height() + 8);
  // The symbol adds its glyph size, ceiled, plus a 5-point gap before the title.
  EXPECT_EQ(symbol.sizeHint().width() - plain.sizeHint().width(),
            qCeil(SymbolImage::pixelSizeFor(TextStyle::caption2)) + 5);

  // At its own size a badge shows its whole title, never an elided one.
  for (const QString& title :
       {u"Ready"_s, u"Badge"_s, u"Needs unlock"_s, u"Repair"_s, u"Locked"_s, u"Hardware-sealed"_s}) {
    SCOPED_TRACE(title.toStdString());
    for (const std::optional<QString>& symbolName :
         {std::optional<QString>(), std::optional<QString>(u"lock.fill"_s)}) {
      const ORVBadge badge(title, {.systemImage = symbolName, .tint = BrandPalette::amber});
      // Taking the padding, and the symbol's share when present, off the hint leaves the title's
      // room. elidedText returns the title unchanged only if it fits there.
      int room = badge.sizeHint().width() - 18;
      if (symbolName) room -= qCeil(SymbolImage::pixelSizeFor(TextStyle::caption2)) + 5;
      EXPECT_EQ(metrics.elidedText(title, Qt::ElideRight, room), title);
    }
  }

  // A long title stays on one line.
  const ORVBadge longTitle(u"A very long badge title that would wrap anywhere else"_s, {.tint = BrandPalette::amber});
  // The same height as the short title shows the long one kept to a single line.
  EXPECT_EQ(longTitle.sizeHint().height(), plain.sizeHint().height());
}

}  // namespace
}  // namespace orv
