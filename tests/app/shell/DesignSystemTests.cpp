/*
 * Checks the shell's design system piece by piece: the palette's values and aliases, the window
 * background's glows, the glass surface variants, the sizing of cards, badges and section labels,
 * the status dot's halo, the in-flight spinner, effects nested inside a card, the hover
 * highlight's animation, the parsing of desktop motion settings, the symbol registry and the
 * screen scaffold's column and scrolling. Widgets are shown and given a few event-loop passes
 * before geometry is read. Pixel checks read grabbed images against values computed in the test,
 * with small tolerances for rounding.
 */
#include "app/shell/BrandPalette.h"
#include "app/shell/DesignSystem.h"
#include "app/shell/MotionPreference.h"
#include "app/shell/ScreenScaffold.h"
#include "app/shell/SymbolRegistry.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orv {
namespace {

// Layout requests travel up one level of nested widgets per pass of the event loop.
void settleLayouts() {
  // Four passes cover the nesting depth of these tests; the gallery, which is deeper, uses eight.
  for (int pass = 0; pass < 4; ++pass) QCoreApplication::processEvents();
}

// Within the 16-bit precision a colour keeps its components in.
void expectColor(const QColor& color, double red, double green, double blue, double alpha = 1) {
  // A tolerance of 1e-4 is far below one 8-bit step, so each expected component must match to
  // about three decimals.
  EXPECT_NEAR(color.redF(), red, 1e-4);
  EXPECT_NEAR(color.greenF(), green, 1e-4);
  EXPECT_NEAR(color.blueF(), blue, 1e-4);
  EXPECT_NEAR(color.alphaF(), alpha, 1e-4);
}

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
    // The Rgb spec also means redF() and the others read the stored components directly, with no
    // conversion.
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
  EXPECT_NE(BrandPalette::warning, BrandPalette::danger);
}

TEST(BrandPalette, DerivedColoursCarryTheirOpacity) {
  // These are pewterLight's components at 0.78 opacity.
  expectColor(BrandPalette::textSecondary, 0.722, 0.752, 0.736, 0.78);
  // The hairlines are built from pure white, not from the palette's warm white.
  expectColor(BrandPalette::hairline, 1, 1, 1, 0.07);
  expectColor(BrandPalette::hairlineStrong, 1, 1, 1, 0.12);
}

// The glows fade to clear without darkening: each is its colour at the gradient's opacity over what lies
// below, and the radii stay 560 points whatever the window's size.
TEST(ORVWindowBackground, GlowsFadeOverInkWithoutDarkening) {
  // The expected colour composites each glow over ink in turn, with alpha equal to opacity times a
  // linear falloff that reaches zero at 560. For the point (24, 208) the red glow's centre is (24,
  // -72), 280 away, so its alpha is 0.12 × 0.5 = 0.06. The pewter glow's centre, (1260, 972), is
  // more than 560 away, so it adds nothing.
  ORVWindowBackground background;
  background.resize(1200, 900);
  const QImage drawn = background.grab().toImage();
  const struct {
    QPointF unitCentre;
    QColor color;
    double opacity;
  } glows[] = {{{0.02, -0.08}, BrandPalette::red, 0.12}, {{1.05, 1.08}, BrandPalette::pewter, 0.06}};
  for (const QPoint point : {QPoint(24, 208), QPoint(300, 100), QPoint(1000, 700), QPoint(600, 450)}) {
    SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
    double expected[3] = {BrandPalette::ink.redF(), BrandPalette::ink.greenF(), BrandPalette::ink.blueF()};
    for (const auto& glow : glows) {
      const QPointF centre(1200 * glow.unitCentre.x(), 900 * glow.unitCentre.y());
      const double distance = std::hypot(point.x() - centre.x(), point.y() - centre.y());
      const double alpha = glow.opacity * std::max(0.0, 1 - distance / 560);
      const double source[3] = {glow.color.redF(), glow.color.greenF(), glow.color.blueF()};
      for (int channel = 0; channel < 3; ++channel)
        expected[channel] = source[channel] * alpha + expected[channel] * (1 - alpha);
    }
    const QColor pixel = drawn.pixelColor(point);
    // A tolerance of 2/255 allows for the gradient's 8-bit rounding.
    EXPECT_NEAR(pixel.redF(), expected[0], 2.0 / 255);
    EXPECT_NEAR(pixel.greenF(), expected[1], 2.0 / 255);
    EXPECT_NEAR(pixel.blueF(), expected[2], 2.0 / 255);
  }
}

TEST(GlassSurface, VariantsChooseFillBorderWashAndShadow) {
  const struct {
    bool emphasized;
    std::optional<QColor> tint;
    QColor fill;
    QColor borderBase;
    double borderOpacity;
    qreal shadowRadius, shadowOffsetY;
  } cases[] = {
      {false, std::nullopt, BrandPalette::inkPanel, Qt::white, 0.3, 12, 6},
      {true, std::nullopt, BrandPalette::inkElevated, Qt::white, 0.42, 18, 9},
      {false, BrandPalette::amber, BrandPalette::inkPanel, BrandPalette::amber, 0.3, 12, 6},
      {true, BrandPalette::accent, BrandPalette::inkElevated, BrandPalette::accent, 0.42, 18, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "emphasized " << c.emphasized << ", tinted " << c.tint.has_value());
    const GlassSurface surface(c.emphasized, c.tint, 16);
    const GlassSurfaceStyle& style = surface.surfaceStyle();
    EXPECT_EQ(style.fill, c.fill);
    expectColor(style.borderTop, c.borderBase.redF(), c.borderBase.greenF(), c.borderBase.blueF(), c.borderOpacity);
    EXPECT_EQ(style.tintWash.has_value(), c.tint.has_value());
    if (c.tint) expectColor(*style.tintWash, c.tint->redF(), c.tint->greenF(), c.tint->blueF(), 0.16);
    EXPECT_EQ(style.shadowRadius, c.shadowRadius);
    EXPECT_EQ(style.shadowOffsetY, c.shadowOffsetY);
    EXPECT_EQ(surface.property("emphasized").toBool(), c.emphasized);
    EXPECT_EQ(surface.property("tint").value<QColor>().isValid(), c.tint.has_value());
    // The shadow is carried as a graphics effect, so every surface has one.
    EXPECT_NE(surface.graphicsEffect(), nullptr);
  }
}

TEST(ORVCard, InsetsItsContentByThePaddingAcrossTheFullWidth) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new QLabel("Content");
  auto* card = new ORVCard(18, true, BrandPalette::pewter, 16, content);
  layout->addWidget(card);
  window.resize(500, 200);
  window.show();
  settleLayouts();
  // The card fills the window's width, and the content sits 18 in from each side: x = 18, width =
  // 500 − 2 × 18.
  EXPECT_EQ(card->width(), 500);
  EXPECT_EQ(content->x(), 18);
  EXPECT_EQ(content->width(), 500 - 36);
  EXPECT_EQ(card->property("padding").toReal(), 18);
  EXPECT_EQ(card->property("radius").toReal(), 16);
  EXPECT_TRUE(card->property("emphasized").toBool());
  EXPECT_EQ(card->property("tint").value<QColor>(), BrandPalette::pewter);
}

TEST(ORVBadge, WithoutASymbolShowsOnlyTheTitleInTheSameCapsule) {
  const ORVBadge plain("Ready", std::nullopt, BrandPalette::success);
  const ORVBadge symbol("Ready", QString("checkmark.seal.fill"), BrandPalette::success);
  EXPECT_EQ(plain.property("symbol").toString(), QString());
  EXPECT_EQ(symbol.property("symbol").toString(), "checkmark.seal.fill");
  EXPECT_EQ(plain.property("tint").value<QColor>(), BrandPalette::success);
  EXPECT_EQ(plain.accessibleName(), "Ready");

  const QFontMetrics metrics(textFont(TextStyle::caption, QFont::DemiBold));
  // 9 points either side, 4 above and below.
  EXPECT_EQ(plain.sizeHint().width(),
            qCeil(QFontMetricsF(textFont(TextStyle::caption, QFont::DemiBold)).horizontalAdvance("Ready")) + 18);
  EXPECT_EQ(plain.sizeHint().height(), metrics.height() + 8);
  // A symbol adds its rounded-up caption2 pixel size plus a 5-point gap.
  EXPECT_EQ(symbol.sizeHint().width() - plain.sizeHint().width(),
            qCeil(SymbolImage::pixelSizeFor(TextStyle::caption2)) + 5);

  // At its own size a badge shows its whole title, never an elided one.
  for (const char* title : {"Ready", "Badge", "Needs unlock", "Repair", "Locked", "Hardware-sealed"}) {
    SCOPED_TRACE(title);
    for (const std::optional<QString>& symbolName : {std::optional<QString>(), std::optional<QString>("lock.fill")}) {
      const ORVBadge badge(title, symbolName, BrandPalette::amber);
      // The width left for the title after removing the padding, and the symbol with its gap where
      // there is one. elidedText returns the title unchanged only if it fits in that width.
      int room = badge.sizeHint().width() - 18;
      if (symbolName) room -= qCeil(SymbolImage::pixelSizeFor(TextStyle::caption2)) + 5;
      EXPECT_EQ(metrics.elidedText(title, Qt::ElideRight, room), QString(title));
    }
  }

  // A long title stays on one line.
  const ORVBadge longTitle("A very long badge title that would wrap anywhere else", std::nullopt, BrandPalette::amber);
  EXPECT_EQ(longTitle.sizeHint().height(), plain.sizeHint().height());
}

TEST(SectionHeader, ShowsOnlyThePartsItIsGiven) {
  const SectionHeader bare("Service", std::nullopt, std::nullopt, BrandPalette::accent);
  EXPECT_NE(bare.findChild<QLabel*>("title"), nullptr);
  EXPECT_EQ(bare.findChild<QLabel*>("subtitle"), nullptr);
  EXPECT_EQ(bare.findChild<SymbolImage*>("symbol"), nullptr);
  EXPECT_EQ(bare.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  const SectionHeader full("Service", QString("Local broker"), QString("network"), BrandPalette::pewter);
  EXPECT_EQ(full.findChild<QLabel*>("title")->text(), "Service");
  EXPECT_TRUE(full.findChild<QLabel*>("subtitle")->wordWrap());
  const auto* symbol = full.findChild<SymbolImage*>("symbol");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->property("symbol").toString(), "network");
  EXPECT_EQ(symbol->property("tint").value<QColor>(), BrandPalette::pewter);
}

TEST(SectionLabel, PullsTheNextContentCloserWithoutCuttingItsGlyphs) {
  // The test rebuilds the label's font, caption2 bold with 1.3 letter spacing, so its metrics
  // match what the label measures.
  QFont font = textFont(TextStyle::caption2, QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
  const QFontMetrics metrics(font);
  const struct {
    const char* text;
    bool hasDescenders;
  } cases[] = {{"APPS", false}, {"Agent keys, guarded", true}};
  for (const auto& [text, hasDescenders] : cases) {
    SCOPED_TRACE(text);
    const SectionLabel label(text);
    const int height = label.sizeHint().height();
    // 6 points above the line, and up to 4 taken off below it where no glyph reaches.
    EXPECT_GE(height, 6 + metrics.height() - 4);
    if (!hasDescenders) {
      EXPECT_LT(height, 6 + metrics.height());
    }
    // The glyphs stay whole: the label reaches the lowest ink of its text.
    EXPECT_GT(height, 6 + metrics.ascent() + metrics.tightBoundingRect(text).bottom());
    // 4 points of width beyond the text's advance.
    EXPECT_EQ(label.sizeHint().width(), metrics.horizontalAdvance(text) + 4);
  }
}

TEST(StatusDot, TakesItsDiameterInLayoutsWhileItsHaloReachesBeyond) {
  QWidget parent;
  parent.setFixedSize(40, 40);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::black);
  parent.setPalette(palette);
  // A black, filled background makes any red reading come from the dot or its halo.
  parent.setAutoFillBackground(true);
  auto* dot = new StatusDot(BrandPalette::amber, 12, &parent);
  // The dot spans 14 to 26 on each axis, centred at (20, 20). Row 13 is just above its top edge,
  // and row 8 is six points above.
  dot->move(14, 14);
  parent.show();
  settleLayouts();
  EXPECT_EQ(dot->size(), QSize(12, 12));
  // A diameter of 7.5 rounds up to an 8 × 8 widget.
  EXPECT_EQ(StatusDot(BrandPalette::amber, 7.5).size(), QSize(8, 8));
  const QImage drawn = parent.grab().toImage();
  EXPECT_GT(drawn.pixelColor(20, 20).red(), 200);  // the dot
  EXPECT_GT(drawn.pixelColor(20, 13).red(), 20);   // its halo, one point past its edge
  EXPECT_EQ(drawn.pixelColor(20, 8).red(), 0);     // well clear of it
}

TEST(InFlightSpinner, HidesTheLabelButKeepsItsSize) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new LabelButton("Repair & Restart", QString("wrench.adjustable.fill"));
  layout->addWidget(button);
  window.show();
  settleLayouts();
  const QSize buttonSize = button->size();
  const QSize hint = button->sizeHint();
  const QRect labelGeometry = button->label()->geometry();
  const QImage resting = button->grab().toImage();

  button->setInFlight(true);
  settleLayouts();
  EXPECT_TRUE(button->inFlight());
  EXPECT_EQ(button->size(), buttonSize);
  EXPECT_EQ(button->sizeHint(), hint);
  EXPECT_EQ(button->label()->geometry(), labelGeometry);
  const auto* spinner = qobject_cast<InFlightSpinner*>(button->label()->graphicsEffect());
  ASSERT_NE(spinner, nullptr);
  // The spinner is centred on the label and at least the small control size.
  const QRectF spinnerArea = spinner->boundingRectFor(QRectF(0, 0, 10, 4));
  EXPECT_EQ(spinnerArea.center(), QPointF(5, 2));
  EXPECT_GE(spinnerArea.width(), InFlightSpinner::kSpinnerSize);
  EXPECT_NE(button->grab().toImage(), resting);

  // The same spinner serves every later change; turning it off shows the label again.
  EXPECT_EQ(inFlightSpinner(button->label(), false), spinner);
  settleLayouts();
  EXPECT_FALSE(button->inFlight());
  EXPECT_EQ(button->label()->geometry(), labelGeometry);
  EXPECT_EQ(button->grab().toImage(), resting);
}

// A card whose content holds a row with the hover highlight at rest and a button whose spinner has come
// and gone; with `effects` false, the same widgets without either effect.
QImage cardWithRowAndButton(bool effects) {
  QWidget window;
  window.setPalette(brandPalette());
  auto* layout = new QVBoxLayout(&window);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->addWidget(styledLabel("Row in a card", textFont(TextStyle::title), BrandPalette::amber));
  contentLayout->addWidget(row);
  auto* button = new LabelButton("Check Again", QString("arrow.clockwise"));
  contentLayout->addWidget(button);
  if (effects) {
    hoverHighlight(row, 8, 0.06);
    button->setInFlight(true);
    button->setInFlight(false);
  }
  layout->addWidget(new ORVCard(18, false, std::nullopt, 12, content));
  window.resize(400, 240);
  window.show();
  settleLayouts();
  // Converting to ARGB32 gives both images the same format, so pixel() returns comparable values.
  return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Effects inside a card (whose shadow is an effect too) draw their widgets where they are.
TEST(NestedEffects, DrawTheirWidgetsInPlaceInsideACard) {
  const QImage plain = cardWithRowAndButton(false);
  const QImage withEffects = cardWithRowAndButton(true);
  ASSERT_EQ(plain.size(), withEffects.size());
  int differing = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb a = plain.pixel(x, y);
      const QRgb b = withEffects.pixel(x, y);
      // A pixel counts as different when its summed channel difference is over 48. Fewer than 20
      // such pixels allow for antialiasing while catching content drawn out of place.
      differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
    }
  }
  EXPECT_LT(differing, 20);
}

class HoverHighlightTest : public testing::Test {
 protected:
  // The row is shown before the highlight is installed, as in real screens, and is owned by the
  // fixture so it lives across each test.
  void SetUp() override {
    row_ = std::make_unique<QWidget>();
    row_->resize(200, 30);
    row_->show();
    highlight_ = hoverHighlight(row_.get(), 8, 0.06);
  }
  void enter() {
    // sendEvent delivers synchronously, so the highlight's state can be read on the very next
    // line.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row_.get(), &event);
  }
  void leave() {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(row_.get(), &event);
  }

  std::unique_ptr<QWidget> row_;
  HoverHighlight* highlight_ = nullptr;
};

TEST_F(HoverHighlightTest, WithReducedMotionSwitchesAtOnce) {
  highlight_->setReduceMotion(true);
  enter();
  EXPECT_TRUE(highlight_->hovering());
  EXPECT_EQ(highlight_->progress(), 1);
  EXPECT_EQ(highlight_->animation()->state(), QAbstractAnimation::Stopped);
  leave();
  EXPECT_FALSE(highlight_->hovering());
  EXPECT_EQ(highlight_->progress(), 0);
}

TEST_F(HoverHighlightTest, OtherwiseEasesInAndOutOverAnEighthOfASecond) {
  highlight_->setReduceMotion(false);
  enter();
  EXPECT_TRUE(highlight_->hovering());
  const QVariantAnimation* animation = highlight_->animation();
  ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
  // 120 ms is close to an eighth of a second.
  EXPECT_EQ(animation->duration(), 120);
  EXPECT_LT(highlight_->progress(), 1);
  // Ease in and out: slow at both ends, half way at half time.
  const QEasingCurve curve = animation->easingCurve();
  EXPECT_LT(curve.valueForProgress(0.2), 0.2);
  EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 0.01);
  EXPECT_GT(curve.valueForProgress(0.8), 0.8);
  // The const is cast away only to jump the animation to its end, so the test need not wait in
  // real time.
  const_cast<QVariantAnimation*>(animation)->setCurrentTime(120);
  EXPECT_EQ(highlight_->progress(), 1);

  // Leaving mid-way fades back from where it stands.
  leave();
  ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
  // The fade starts from 1, where the jump left it, and ends at 0.
  EXPECT_EQ(animation->startValue().toReal(), 1);
  EXPECT_EQ(animation->endValue().toReal(), 0);
}

TEST_F(HoverHighlightTest, ShowingAgainStartsAtRest) {
  highlight_->setReduceMotion(true);
  enter();
  // Hiding and showing again drops the hover state even without a leave event.
  row_->hide();
  row_->show();
  EXPECT_FALSE(highlight_->hovering());
  EXPECT_EQ(highlight_->progress(), 0);
  EXPECT_EQ(highlight_->cornerRadius(), 8);
  EXPECT_EQ(highlight_->strength(), 0.06);
}

TEST(MotionPreference, ReadsTheDesktopsAnimationSwitches) {
  // The GNOME reader counts the text "false" as animations disabled; "true" and empty input do not
  // count.
  EXPECT_TRUE(gnomeAnimationsDisabled("false\n"));
  EXPECT_FALSE(gnomeAnimationsDisabled("true\n"));
  EXPECT_FALSE(gnomeAnimationsDisabled(""));

  test::TemporaryFolder folder;
  const struct {
    const char* contents;
    bool disabled;
  } cases[] = {
      {"[KDE]\nAnimationDurationFactor=0\n", true},
      {"[KDE]\nAnimationDurationFactor=0.5\n", false},
      {"[KDE]\nAnimationDurationFactor=fast\n", false},
      {"[General]\nAnimationDurationFactor=0\n", false},
  };
  // Only AnimationDurationFactor=0 in the [KDE] group counts as disabled. A fractional factor, a
  // non-number, another group and a missing file all read as enabled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    test::writeFile(folder / "kdeglobals", c.contents);
    EXPECT_EQ(kdeAnimationsDisabled(QString::fromStdString((folder / "kdeglobals").string())), c.disabled);
  }
  EXPECT_FALSE(kdeAnimationsDisabled(QString::fromStdString((folder / "missing").string())));
}

// The symbol names the start-up decisions, the service texts and the brand mark use.
const char* const kRequiredSymbols[] = {"touchid",
                                        "lock.shield",
                                        "hourglass",
                                        "arrow.clockwise",
                                        "stethoscope",
                                        "wrench.adjustable.fill",
                                        "arrow.forward.circle",
                                        "play.fill",
                                        "arrow.down.app.fill",
                                        "key.shield.fill",
                                        "info.circle.fill",
                                        "checkmark.circle.fill",
                                        "exclamationmark.triangle.fill",
                                        "xmark",
                                        "power"};

TEST(SymbolRegistry, EveryNameMapsToAGlyphTheBundledFontHas) {
  const QRawFont font = QRawFont::fromFont(SymbolRegistry::font(24));
  ASSERT_TRUE(font.isValid());
  // Each required name must resolve, so the screens that use these names never fall back to the
  // placeholder.
  for (const char* name : kRequiredSymbols) EXPECT_TRUE(SymbolRegistry::lookup(QString(name))) << name;
  for (const QString& name : SymbolRegistry::names()) {
    SCOPED_TRACE(name.toStdString());
    const SymbolGlyph glyph = SymbolRegistry::glyph(name);
    EXPECT_NE(glyph, SymbolRegistry::fallback());
    EXPECT_TRUE(font.supportsCharacter(glyph.base));
    // An emblem of 0 means the glyph has none, so only a non-zero emblem is checked against the
    // font.
    if (glyph.emblem != 0) {
      EXPECT_TRUE(font.supportsCharacter(glyph.emblem));
    }
  }
}

// Draws the symbol in white at 24 and counts pixels brighter than mid-grey, so a non-zero count
// means visible ink was drawn.
int paintedPixels(const QString& symbol) {
  SymbolImage image(symbol, 24, Qt::white);
  image.resize(image.sizeHint());
  const QImage drawn = image.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  int painted = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) painted += qGray(drawn.pixel(x, y)) > 128 ? 1 : 0;
  }
  return painted;
}

TEST(SymbolRegistry, AnUnknownNameDrawsTheNeutralPlaceholderNotNothing) {
  EXPECT_EQ(SymbolRegistry::lookup(u"no.such.symbol"), std::nullopt);
  EXPECT_EQ(SymbolRegistry::glyph(u"no.such.symbol"), SymbolRegistry::fallback());
  EXPECT_EQ(SymbolRegistry::lookup(u""), std::nullopt);
  EXPECT_TRUE(QRawFont::fromFont(SymbolRegistry::font(24)).supportsCharacter(SymbolRegistry::fallback().base));
  EXPECT_GT(paintedPixels("no.such.symbol"), 0);
  EXPECT_GT(paintedPixels("touchid"), 0);
}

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
    auto* short_ = new QLabel("Home");
    scaffold.contentLayout()->addWidget(short_);
    scaffold.resize(c.windowWidth, 400);
    scaffold.show();
    settleLayouts();
    const int pageWidth = scaffold.widget()->width();
    EXPECT_EQ(pageWidth, c.windowWidth);
    EXPECT_EQ(scaffold.column()->width(), c.expectedColumnWidth);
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
  settleLayouts();
  EXPECT_TRUE(scaffold.verticalScrollBar()->isVisible());
  // The page is 12 blocks, 11 gaps, and padding above and below; the scroll range is that height
  // minus the viewport's.
  EXPECT_EQ(scaffold.verticalScrollBar()->maximum(),
            12 * 100 + 11 * ScreenScaffold::kSpacing + 2 * ScreenScaffold::kPadding - scaffold.viewport()->height());
  // The background is the viewport itself, so it stays at the origin while scrolling moves the
  // page widget to y = −300.
  EXPECT_NE(qobject_cast<ORVWindowBackground*>(scaffold.viewport()), nullptr);
  scaffold.verticalScrollBar()->setValue(300);
  EXPECT_EQ(scaffold.viewport()->pos(), QPoint(0, 0));
  EXPECT_EQ(scaffold.widget()->y(), -300);
}

}  // namespace
}  // namespace orv
