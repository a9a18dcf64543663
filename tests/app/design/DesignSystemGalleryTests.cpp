/*
 * Builds one screen that holds every design component in its variants and saves a screenshot of it
 * for people to look at. The helpers each return a new widget with no parent, or add a row to a
 * given layout, and the test puts what they make into the scaffold's content layout one section at
 * a time. The order of the final steps matters. The scaffold is shown, layouts are settled, the
 * window is resized to the content's height for its width, one highlight is switched on, and then
 * the image is saved.
 */
#include "app/design/BrandMark.h"
#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/ORVCard.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/SectionHeader.h"
#include "app/design/SectionLabel.h"
#include "app/design/StatusDot.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextStyle.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Lays the widgets out left to right, each centred vertically, and ends with a stretch so spare
// width gathers on the right instead of spreading the widgets apart. The layout has no margins, so
// the row lines up with whatever holds it, and it spaces widgets 14 pixels apart unless told
// otherwise.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 14) {
  auto* container = new QWidget;
  auto* layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // The layout is already installed on the container, so adding a widget here gives it the
  // container as its parent.
  for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return container;
}

// A headline title above a detail line in secondary text, 4 pixels apart, with no margins of its
// own.
QWidget* cardContent(const QString& title, const QString& text) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(styledLabel(title, textFont(TextStyle::headline), BrandPalette::textPrimary));
  auto* detail = styledLabel(text, textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  // Word wrap lets the detail break over several lines when the card's column is narrow, instead
  // of widening the card.
  detail->setWordWrap(true);
  layout->addWidget(detail);
  return content;
}

// Adds a row holding a status dot and a label to the given layout, attaches a hover highlight to
// that row, and returns the highlight so the caller can set it hovering. Reduced motion makes any
// later change of hover state show at once, so no fade is still under way when the screenshot is
// taken.
HoverHighlight* hoverRow(QVBoxLayout* layoutInto, const QString& text) {
  auto* rowWidget = new QWidget;
  auto* layout = new QHBoxLayout(rowWidget);
  layout->setContentsMargins(10, 7, 10, 7);
  layout->addWidget(new StatusDot({.tint = BrandPalette::success, .size = 8}));
  layout->addWidget(styledLabel(text, textFont(TextStyle::body), BrandPalette::textPrimary));
  layout->addStretch(1);
  HoverHighlight* highlight = hoverHighlight(rowWidget, {.cornerRadius = 8, .strength = 0.06});
  highlight->setReduceMotion(true);
  layoutInto->addWidget(rowWidget);
  return highlight;
}

// One button of each style in each control size, with and without a tint, as the screens use them.
QWidget* buttonStyles() {
  // Each grid row is one control size, from mini down to large. Columns 0 to 4 are plain, plain in
  // danger, prominent in accent, prominent in danger, and borderless in warning.
  auto* box = new QWidget;
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(10);
  const std::pair<const char*, ControlSize> sizes[] = {{"Mini", ControlSize::mini},
                                                       {"Small", ControlSize::small},
                                                       {"Regular", ControlSize::regular},
                                                       {"Large", ControlSize::large}};
  // Counts grid rows. After the loop it is 4, the row that takes the extra prominent buttons.
  int line = 0;
  for (const auto& [name, size] : sizes) {
    const QString title = QString::fromLatin1(name);
    grid->addWidget(new LabelButton(title, {.systemImage = u"arrow.clockwise"_s, .size = size}), line, 0);
    grid->addWidget(
        new LabelButton(title, {.systemImage = u"minus.circle"_s, .tint = BrandPalette::danger, .size = size}), line,
        1);
    grid->addWidget(new LabelButton(title, {.systemImage = u"lock.open.fill"_s,
                                            .style = LabelButtonStyle::borderedProminent,
                                            .tint = BrandPalette::accent,
                                            .size = size}),
                    line, 2);
    grid->addWidget(new LabelButton(title, {.systemImage = u"power"_s,
                                            .style = LabelButtonStyle::borderedProminent,
                                            .tint = BrandPalette::danger,
                                            .size = size}),
                    line, 3);
    grid->addWidget(new LabelButton(title, {.systemImage = u"arrow.counterclockwise.circle"_s,
                                            .style = LabelButtonStyle::borderless,
                                            .tint = BrandPalette::warning,
                                            .size = size}),
                    line, 4);
    ++line;
  }
  // Prominent buttons with no tint show three more states at the large size: disabled, busy (in
  // flight) and, for the last, a headline font.
  auto* disabledProminent = new LabelButton(
      u"Disabled"_s,
      {.systemImage = u"power"_s, .style = LabelButtonStyle::borderedProminent, .size = ControlSize::large});
  disabledProminent->setEnabled(false);
  auto* busyProminent = new LabelButton(
      u"Busy"_s,
      {.systemImage = u"lock.open.fill"_s, .style = LabelButtonStyle::borderedProminent, .size = ControlSize::large});
  busyProminent->setInFlight(true);
  auto* headline = new LabelButton(u"Turn on Orvane"_s, {.systemImage = u"arrow.down.app.fill"_s,
                                                         .style = LabelButtonStyle::borderedProminent,
                                                         .size = ControlSize::large,
                                                         .font = textFont(TextStyle::headline)});
  // This row spans all five button columns. The stretch on the empty sixth column keeps the button
  // columns at their natural width and sends spare width to the right.
  grid->addWidget(row({disabledProminent, busyProminent, headline}), line, 0, 1, 5);
  grid->setColumnStretch(5, 1);
  return box;
}

// Every component in its variants on one screen, saved for people to look at.
TEST(DesignSystemGallery, DrawsEveryComponentAndSavesAScreenshot) {
  // The named-asset path is empty, and the bundle and resource paths are an empty temporary
  // folder. A brand mark given these locations finds no image and draws its symbol fallback.
  test::TemporaryFolder noAssets;
  const BrandAssetLocations missing{QString(), noAssets.path(), noAssets.path()};
  auto* scaffold = new ScreenScaffold(880);
  // Set on the scaffold so that the widgets placed inside it inherit the brand palette.
  scaffold->setPalette(brandPalette());
  // The height here is only a start; once layout has settled, it is replaced by the content's
  // height for the 1000-pixel width.
  scaffold->resize(1000, 1500);
  QVBoxLayout* content = scaffold->contentLayout();

  content->addWidget(new ORVCard(
      {.padding = 18, .emphasized = true, .tint = BrandPalette::accent, .radius = 16},
      new SectionHeader(u"Design system"_s, {.subtitle = u"Every component of the native screens, offscreen."_s,
                                             .systemImage = u"sparkles"_s,
                                             .tint = BrandPalette::accent})));

  content->addWidget(new SectionLabel(u"BRAND MARK"_s));
  // Each size appears twice, once looking in the application's own places and once with the
  // missing locations, so the image and the fallback sit side by side.
  content->addWidget(
      row({new BrandMark({.size = 72, .cornerRadius = 16}), new BrandMark({.size = 72, .cornerRadius = 16}, missing),
           new BrandMark({.size = 36, .cornerRadius = 9}), new BrandMark({.size = 36, .cornerRadius = 9}, missing)},
          24));

  content->addWidget(new SectionLabel(u"GLASS SURFACES AND CARDS"_s));
  // Three rows of two cards. The left column is plain and the right emphasized; the first row is
  // untinted and the other rows are tinted.
  auto* cards = new QWidget;
  auto* grid = new QGridLayout(cards);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(18);
  grid->addWidget(new ORVCard({.padding = 18, .radius = 12}, cardContent(u"Plain card"_s, u"padding 18, radius 12"_s)),
                  0, 0);
  grid->addWidget(new ORVCard({.padding = 18, .emphasized = true, .radius = 16},
                              cardContent(u"Emphasized"_s, u"inkElevated, larger shadow"_s)),
                  0, 1);
  grid->addWidget(new ORVCard({.padding = 18, .tint = BrandPalette::amber, .radius = 12},
                              cardContent(u"Tinted amber"_s, u"warning card"_s)),
                  1, 0);
  grid->addWidget(new ORVCard({.padding = 18, .emphasized = true, .tint = BrandPalette::pewter, .radius = 16},
                              cardContent(u"Emphasized pewter"_s, u"section header"_s)),
                  1, 1);
  grid->addWidget(new ORVCard({.padding = 14, .tint = BrandPalette::danger, .radius = 12},
                              cardContent(u"Tinted danger"_s, u"recovery card"_s)),
                  2, 0);
  grid->addWidget(new ORVCard({.padding = 18, .emphasized = true, .tint = BrandPalette::accent, .radius = 16},
                              cardContent(u"Emphasized accent"_s, u"hero"_s)),
                  2, 1);
  content->addWidget(cards);

  content->addWidget(new SectionLabel(u"BADGES AND DOTS"_s));
  // The last two badges cover the edge cases: one with no symbol at all and one whose symbol name
  // is unknown.
  content->addWidget(
      row({new ORVBadge(u"Ready"_s, {.systemImage = u"checkmark.seal.fill"_s, .tint = BrandPalette::success}),
           new ORVBadge(u"Needs unlock"_s, {.systemImage = u"lock.fill"_s, .tint = BrandPalette::amber}),
           new ORVBadge(u"Repair"_s, {.systemImage = u"exclamationmark.triangle.fill"_s, .tint = BrandPalette::danger}),
           new ORVBadge(u"No symbol"_s, {.tint = BrandPalette::accent}),
           new ORVBadge(u"Unknown symbol"_s, {.systemImage = u"no.such.symbol"_s, .tint = BrandPalette::pewter})}));
  // The 12-pixel accent dot stands beside three 8-pixel dots to show a second size.
  content->addWidget(row({new StatusDot({.tint = BrandPalette::success, .size = 8}),
                          new StatusDot({.tint = BrandPalette::amber, .size = 8}),
                          new StatusDot({.tint = BrandPalette::danger, .size = 8}),
                          new StatusDot({.tint = BrandPalette::accent, .size = 12})}));

  content->addWidget(new SectionLabel(u"SECTION HEADERS"_s));
  content->addWidget(new SectionHeader(u"Title only"_s, {.tint = BrandPalette::accent}));
  // The long subtitle shows how a subtitle wraps within the column's width.
  content->addWidget(new SectionHeader(
      u"With symbol and subtitle"_s,
      {.subtitle = u"A subtitle wraps at its natural height while its width follows the column, so long explanations "
                   u"stay readable in narrow windows and wide ones alike."_s,
       .systemImage = u"lock.shield"_s,
       .tint = BrandPalette::pewterLight}));

  content->addWidget(new SectionLabel(u"HOVER HIGHLIGHT AND BUTTONS"_s));
  // Two identical rows. Only the second is set hovering later, so a resting and a hovered
  // highlight appear next to each other.
  hoverRow(content, u"Resting row"_s);
  HoverHighlight* hovered = hoverRow(content, u"Hovered row"_s);
  // A busy button and a disabled one sit among ordinary buttons and one button with no symbol.
  auto* busy = new LabelButton(u"Repair & Restart"_s, {.systemImage = u"wrench.adjustable.fill"_s});
  busy->setInFlight(true);
  auto* disabled = new LabelButton(u"Copy run"_s, {.systemImage = u"terminal"_s});
  disabled->setEnabled(false);
  content->addWidget(
      row({new LabelButton(u"Turn on Orvane"_s, {.systemImage = u"arrow.down.app.fill"_s}), busy, disabled,
           new LabelButton(u"Check Again"_s, {.systemImage = u"arrow.clockwise"_s}), new LabelButton(u"No symbol"_s)}));

  // Effects inside a card, whose shadow is an effect too.
  auto* nested = new QWidget;
  auto* nestedLayout = new QVBoxLayout(nested);
  nestedLayout->setContentsMargins(0, 0, 0, 0);
  hoverRow(nestedLayout, u"Row in a card"_s);
  // Turned on and straight off, this button should draw like one that was never busy. The button
  // beside it stays busy.
  auto* doneInCard = new LabelButton(u"Spinner came and went"_s, {.systemImage = u"arrow.clockwise"_s});
  doneInCard->setInFlight(true);
  doneInCard->setInFlight(false);
  auto* busyInCard = new LabelButton(u"Busy in a card"_s, {.systemImage = u"arrow.clockwise"_s});
  busyInCard->setInFlight(true);
  nestedLayout->addWidget(row({doneInCard, busyInCard, new BrandMark({.size = 36, .cornerRadius = 9})}));
  content->addWidget(new ORVCard({.padding = 18, .radius = 12}, nested));

  content->addWidget(new SectionLabel(u"BUTTON STYLES AND SIZES"_s));
  content->addWidget(buttonStyles());

  content->addWidget(new SectionLabel(u"TEXT STYLES"_s));
  // Every text style gets its own grid row: column 0 holds a key symbol sized for that style, and
  // column 1 a sample line in its font.
  const std::pair<const char*, TextStyle> styles[] = {
      {"largeTitle", TextStyle::largeTitle}, {"title", TextStyle::title},
      {"title2", TextStyle::title2},         {"title3", TextStyle::title3},
      {"headline", TextStyle::headline},     {"body", TextStyle::body},
      {"callout", TextStyle::callout},       {"subheadline", TextStyle::subheadline},
      {"footnote", TextStyle::footnote},     {"caption", TextStyle::caption},
      {"caption2", TextStyle::caption2}};
  auto* stylesBox = new QWidget;
  auto* stylesLayout = new QGridLayout(stylesBox);
  stylesLayout->setContentsMargins(0, 0, 0, 0);
  int index = 0;
  for (const auto& [name, style] : styles) {
    stylesLayout->addWidget(new SymbolImage(u"key.fill"_s, {.pixelSize = SymbolImage::pixelSizeFor(style),
                                                            .tint = BrandPalette::pewterLight}),
                            index, 0);
    stylesLayout->addWidget(styledLabel(u"%1 — Orvane keeps keys on this Mac"_s.arg(QString::fromLatin1(name)),
                                        textFont(style), BrandPalette::textPrimary),
                            index, 1);
    ++index;
  }
  content->addWidget(stylesBox);

  content->addWidget(new SectionLabel(u"SYMBOLS"_s));
  auto* symbols = new QWidget;
  auto* symbolGrid = new QGridLayout(symbols);
  symbolGrid->setContentsMargins(0, 0, 0, 0);
  symbolGrid->setHorizontalSpacing(10);
  symbolGrid->setVerticalSpacing(6);
  // The registry's names plus one unknown name, tinted amber so that the unknown symbol's drawing
  // stands out from the rest.
  QStringList names = SymbolRegistry::names();
  names.append(u"no.such.symbol"_s);
  for (int i = 0; i < names.size(); ++i) {
    const QColor tint = names[i] == u"no.such.symbol"_s ? BrandPalette::amber : BrandPalette::pewterLight;
    auto* cell = row({new SymbolImage(names[i], {.pixelSize = 18, .tint = tint}),
                      styledLabel(names[i], textFont(TextStyle::caption2), BrandPalette::textSecondary)},
                     6);
    // Three cells per grid row, with name i at row i / 3 and column i % 3. For example, index 7
    // lands in row 2, column 1.
    symbolGrid->addWidget(cell, i / 3, i % 3);
  }
  content->addWidget(symbols);

  // Lay everything out, then make the window tall enough to show the whole page.
  scaffold->show();
  // Layouts are settled first, so the height read next reflects the content's final arrangement.
  test::settleLayouts();
  // Resizing to the content's height for the 1000-pixel width lets the screenshot show the whole
  // page instead of a scrolled part of it.
  scaffold->resize(1000, scaffold->widget()->heightForWidth(1000));
  hovered->setHovering(true);  // after showing, which starts every highlight at rest
  // An empty path counts as a failed save, so the file's existence is checked only after a path
  // comes back.
  const QString file = test::saveScreenshot(*scaffold, u"design-system-gallery"_s);
  ASSERT_FALSE(file.isEmpty());
  EXPECT_TRUE(std::filesystem::exists(file.toStdString()));
  // The scaffold was created with new and given no parent, so the test deletes it itself.
  delete scaffold;
}

}  // namespace
}  // namespace orv
