/*
 * Checks LabelButton from outside: the font and symbol size each ControlSize picks, a given font
 * overriding them, and the label colour, fill and flatness each style and tint choose. It also
 * checks how setTint recolours a button that is already built. The helpers textOf and symbolOf
 * reach the label's child widgets by the object names "text" and "symbol", so every check depends
 * on those names. bevelColour draws a real button in a shown window on black and samples one
 * pixel, so what the platform style actually paints is tested, not only the colours the button
 * reports.
 */
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Yields null when the label has no QLabel child named "text", and callers dereference the result
// without checking.
const QLabel* textOf(const LabelButton& button) { return button.label()->findChild<QLabel*>(u"text"_s); }
const SymbolImage* symbolOf(const LabelButton& button) { return button.label()->findChild<SymbolImage*>(u"symbol"_s); }

TEST(LabelButton, EachControlSizeHasItsFontAndRoom) {
  const struct {
    ControlSize size;
    int fontPixelSize;
  } cases[] = {{ControlSize::mini, 10}, {ControlSize::small, 11}, {ControlSize::regular, 13}, {ControlSize::large, 13}};
  QSize previous;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.size));
    const LabelButton button(u"Health"_s, {.systemImage = u"waveform.path.ecg"_s, .size = c.size});
    EXPECT_EQ(textOf(button)->font().pixelSize(), c.fontPixelSize);
    // The symbol scales with the text beside it.
    EXPECT_EQ(symbolOf(button)->pixelSize(), SymbolRegistry::glyphPixelSize(c.fontPixelSize));
    // Each size is at least as large as the one before it.
    if (previous.isValid()) {
      EXPECT_GE(button.sizeHint().width(), previous.width());
      EXPECT_GE(button.sizeHint().height(), previous.height());
    }
    // previous starts invalid, so the first case has nothing to compare against. Each later size
    // must not shrink in either dimension.
    previous = button.sizeHint();
  }
  // A large button is the regular one with room around its label.
  const LabelButton regular(u"Try again"_s, {.size = ControlSize::regular});
  const LabelButton large(u"Try again"_s, {.size = ControlSize::large});
  // Regular and large share font size 13 in the table above, so this difference can only come from
  // padding: 16 more in width and 8 more in height.
  EXPECT_EQ(large.sizeHint() - regular.sizeHint(), QSize(16, 8));
}

TEST(LabelButton, AFontGivenOverridesTheControlSizes) {
  // mini alone would give 10 pixels, so seeing headline's pixel size and DemiBold weight shows
  // that the font option wins over the size.
  const LabelButton button(u"Approve"_s, {.size = ControlSize::mini, .font = textFont(TextStyle::headline)});
  EXPECT_EQ(textOf(button)->font().pixelSize(), textPixelSize(TextStyle::headline));
  EXPECT_EQ(textOf(button)->font().weight(), QFont::DemiBold);
}

// Draws a button on a black window and returns the colour just inside its leading edge, beside the label.
QColor bevelColour(const LabelButtonOptions& options) {
  QWidget window;
  QPalette palette = brandPalette();
  // A black window lets a borderless button, which draws nothing beside its label, read as pure
  // black at the sample point.
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(&window);
  // The layout reparents the button into window, so it is destroyed with window when the function
  // returns.
  auto* button = new LabelButton(u"Revoke all"_s, options);
  layout->addWidget(button);
  window.show();
  // Layouts must settle first so the button has its final geometry before it is grabbed.
  test::settleLayouts();
  const QImage drawn = button->grab().toImage();
  // x = 3 is just inside the leading edge, and half the height is beside the label rather than on
  // it.
  return drawn.pixelColor(3, drawn.height() / 2);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  // Sums the absolute RGB differences and ignores alpha. For example, (10,20,30) against
  // (14,20,25) gives 4 + 0 + 5 = 9, which is near under a tolerance of 12.
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < tolerance;
}

TEST(LabelButton, StylesAndTintChooseTheLabelColourAndTheBevel) {
  const struct {
    const char* name;
    LabelButtonStyle style;
    std::optional<QColor> tint;
    QColor label;
    std::optional<QColor> fill;
  } cases[] = {
      {"bordered", LabelButtonStyle::bordered, std::nullopt, BrandPalette::textPrimary, std::nullopt},
      {"bordered, tinted", LabelButtonStyle::bordered, BrandPalette::amber, BrandPalette::amber, std::nullopt},
      {"prominent", LabelButtonStyle::borderedProminent, std::nullopt, BrandPalette::textPrimary, BrandPalette::accent},
      {"prominent, tinted", LabelButtonStyle::borderedProminent, BrandPalette::danger, BrandPalette::textPrimary,
       BrandPalette::danger},
      {"borderless, tinted", LabelButtonStyle::borderless, BrandPalette::warning, BrandPalette::warning, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelButtonOptions options{.systemImage = u"power"_s, .style = c.style, .tint = c.tint};
    const LabelButton button(u"Revoke all"_s, options);
    EXPECT_EQ(button.labelColor(), c.label);
    // The label colour is read from the text label's own foreground role, so the palette must be
    // set on the child and not only reported by the button.
    EXPECT_EQ(textOf(button)->palette().color(textOf(button)->foregroundRole()), c.label);
    EXPECT_EQ(symbolOf(button)->tint(), c.label);
    EXPECT_EQ(button.fillColor(), c.fill);
    // Only borderless is flat; both bordered styles are not.
    EXPECT_EQ(button.isFlat(), c.style == LabelButtonStyle::borderless);

    // What is drawn beside the label: the fill, the platform's grey bevel, or nothing at all.
    const QColor bevel = bevelColour(options);
    // A fill must match within 12 summed units. The bordered grey only has to be within 60 of
    // inkField because the platform draws that bevel.
    if (c.fill) {
      EXPECT_TRUE(near(bevel, *c.fill, 12)) << bevel.name().toStdString();
    } else if (c.style == LabelButtonStyle::borderless) {
      EXPECT_EQ(bevel.rgb(), QColor(Qt::black).rgb());
    } else {
      EXPECT_TRUE(near(bevel, BrandPalette::inkField, 60)) << bevel.name().toStdString();
    }
  }
}

TEST(LabelButton, ANewTintRecoloursTheLabelAndTheFill) {
  LabelButton bordered(u"Check"_s, {.systemImage = u"arrow.clockwise"_s, .tint = BrandPalette::amber});
  bordered.setTint(BrandPalette::danger);
  EXPECT_EQ(bordered.property("tint").value<QColor>(), BrandPalette::danger);
  // On a bordered button the tint colours the text through its WindowText role.
  EXPECT_EQ(textOf(bordered)->palette().color(QPalette::WindowText), BrandPalette::danger);
  EXPECT_EQ(symbolOf(bordered)->tint(), BrandPalette::danger);
  // Clearing the tint leaves the property an invalid QColor and returns the text to textPrimary.
  bordered.setTint(std::nullopt);
  EXPECT_FALSE(bordered.property("tint").value<QColor>().isValid());
  EXPECT_EQ(textOf(bordered)->palette().color(QPalette::WindowText), BrandPalette::textPrimary);

  LabelButton prominent(u"Enable"_s, {.style = LabelButtonStyle::borderedProminent});
  // On a prominent button a tint becomes the fill while the text stays textPrimary, the opposite
  // of bordered.
  prominent.setTint(BrandPalette::amber);
  EXPECT_EQ(prominent.fillColor(), BrandPalette::amber);
  EXPECT_EQ(textOf(prominent)->palette().color(QPalette::WindowText), BrandPalette::textPrimary);
}

}  // namespace
}  // namespace orv
