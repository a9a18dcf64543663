/*
 * Checks the symbol registry against the font it bundles. Every required name must resolve, and
 * every registered name must map to characters the font supports and differ from the fallback. An
 * unknown or empty name must fall back to a placeholder that still paints visible pixels when
 * drawn through SymbolImage.
 */
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QRawFont>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// The symbol names the start-up decisions, the service texts and the brand mark use.
const QString kRequiredSymbols[] = {u"touchid"_s,
                                    u"lock.shield"_s,
                                    u"hourglass"_s,
                                    u"arrow.clockwise"_s,
                                    u"stethoscope"_s,
                                    u"wrench.adjustable.fill"_s,
                                    u"arrow.forward.circle"_s,
                                    u"play.fill"_s,
                                    u"arrow.down.app.fill"_s,
                                    u"key.shield.fill"_s,
                                    u"info.circle.fill"_s,
                                    u"checkmark.circle.fill"_s,
                                    u"exclamationmark.triangle.fill"_s,
                                    u"xmark"_s,
                                    u"power"_s};

// The required list is checked first; then each registered name is walked, so an added entry whose
// code point the font lacks also fails here.
TEST(SymbolRegistry, EveryNameMapsToAGlyphTheBundledFontHas) {
  const QRawFont font = QRawFont::fromFont(SymbolRegistry::font(24));
  // An invalid font would make every supportsCharacter call fail, so the test stops here instead
  // of reporting each glyph.
  ASSERT_TRUE(font.isValid());
  for (const QString& name : kRequiredSymbols) EXPECT_TRUE(SymbolRegistry::lookup(name)) << name.toStdString();
  for (const QString& name : SymbolRegistry::names()) {
    SCOPED_TRACE(name.toStdString());
    const SymbolGlyph glyph = SymbolRegistry::glyph(name);
    // A registered name that resolved to the fallback would silently draw the placeholder.
    EXPECT_NE(glyph, SymbolRegistry::fallback());
    EXPECT_TRUE(font.supportsCharacter(glyph.base));
    // An emblem of 0 means the glyph has no overlay character, so only a nonzero emblem is checked
    // against the font.
    if (glyph.emblem != 0) {
      EXPECT_TRUE(font.supportsCharacter(glyph.emblem));
    }
  }
}

// Draws the symbol in white at 24 px and counts pixels whose gray value exceeds 128; for example,
// a pixel with gray 200 counts and one with gray 128 does not, so zero means nothing visible was
// drawn.
int paintedPixels(const QString& symbol) {
  SymbolImage image(symbol, {.pixelSize = 24, .tint = Qt::white});
  // The widget is sized to its own hint before grabbing, so the capture covers the symbol at that
  // size.
  image.resize(image.sizeHint());
  // Converting to ARGB32 gives pixel() values in one known format for qGray, whatever format grab
  // returns.
  const QImage drawn = image.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  int painted = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) painted += qGray(drawn.pixel(x, y)) > 128 ? 1 : 0;
  }
  return painted;
}

// lookup reports no match for unknown and empty names, while glyph substitutes the fallback, and
// drawing both an unknown and a known name must leave lit pixels.
TEST(SymbolRegistry, AnUnknownNameDrawsTheNeutralPlaceholderNotNothing) {
  EXPECT_EQ(SymbolRegistry::lookup(u"no.such.symbol"), std::nullopt);
  EXPECT_EQ(SymbolRegistry::glyph(u"no.such.symbol"), SymbolRegistry::fallback());
  EXPECT_EQ(SymbolRegistry::lookup(u""), std::nullopt);
  EXPECT_TRUE(QRawFont::fromFont(SymbolRegistry::font(24)).supportsCharacter(SymbolRegistry::fallback().base));
  EXPECT_GT(paintedPixels(u"no.such.symbol"_s), 0);
  EXPECT_GT(paintedPixels(u"touchid"_s), 0);
}

}  // namespace
}  // namespace orv
