/*
 * Lays out every design-system component in its variants on one ScreenScaffold and saves the
 * window as a PNG in the build directory's screenshots folder for people to review. The components
 * are cards, brand marks with and without assets, badges, dots, section headers, hover rows,
 * buttons that are busy or disabled, every text style and every registered symbol plus an unknown
 * one. The helpers create parentless widgets that the layouts reparent into the scaffold, so
 * deleting the scaffold at the end frees them all. The only assertions are that the folder and the
 * file could be written.
 */
#include "app/shell/BrandMark.h"
#include "app/shell/BrandPalette.h"
#include "app/shell/DesignSystem.h"
#include "app/shell/ScreenScaffold.h"
#include "app/shell/SymbolRegistry.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>

namespace orv {
namespace {

// Holds the widgets at their natural widths, vertically centred. The trailing stretch keeps them
// at the leading edge instead of spreading them across the row. The caller owns the returned
// container until it is added to a layout.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 14) {
  auto* container = new QWidget;
  auto* layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return container;
}

// The detail label wraps, so long card descriptions grow downward rather than widening the grid
// column.
QWidget* cardContent(const QString& title, const QString& text) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(styledLabel(title, textFont(TextStyle::headline), BrandPalette::textPrimary));
  auto* detail = styledLabel(text, textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  detail->setWordWrap(true);
  layout->addWidget(detail);
  return content;
}

// Adds the row to `layoutInto` itself and returns its highlight so the caller can force it on.
// Reduced motion makes a state change take effect at once rather than animate, which is what a
// still screenshot needs.
HoverHighlight* hoverRow(QVBoxLayout* layoutInto, const QString& text) {
  auto* rowWidget = new QWidget;
  auto* layout = new QHBoxLayout(rowWidget);
  layout->setContentsMargins(10, 7, 10, 7);
  layout->addWidget(new StatusDot(BrandPalette::success, 8));
  layout->addWidget(styledLabel(text, textFont(TextStyle::body), BrandPalette::textPrimary));
  layout->addStretch(1);
  HoverHighlight* highlight = hoverHighlight(rowWidget, 8, 0.06);
  highlight->setReduceMotion(true);
  layoutInto->addWidget(rowWidget);
  return highlight;
}

// Every component in its variants on one screen, saved for people to look at.
TEST(DesignSystemGallery, DrawsEveryComponentAndSavesAScreenshot) {
  // An empty folder used as asset locations, so two of the brand marks are drawn beside copies
  // that find no assets there.
  test::TemporaryFolder noAssets;
  // 880 is the column's maximum width; the window is wider, so the column is centred.
  auto* scaffold = new ScreenScaffold(880);
  scaffold->setPalette(brandPalette());
  scaffold->resize(1000, 1500);
  QVBoxLayout* content = scaffold->contentLayout();

  // The header is built in a lambda called on the spot, because the card takes its content in the
  // constructor.
  content->addWidget(new ORVCard(18, true, BrandPalette::accent, 16, [] {
    auto* header = new SectionHeader("Design system", QString("Every component of the native screens, offscreen."),
                                     QString("sparkles"), BrandPalette::accent);
    return header;
  }()));

  content->addWidget(new SectionLabel("BRAND MARK"));
  content->addWidget(row(
      {new BrandMark(72, 16), new BrandMark(72, 16, BrandAssetLocations{QString(), noAssets.path(), noAssets.path()}),
       new BrandMark(36, 9), new BrandMark(36, 9, BrandAssetLocations{QString(), noAssets.path(), noAssets.path()})},
      24));

  content->addWidget(new SectionLabel("GLASS SURFACES AND CARDS"));
  auto* cards = new QWidget;
  auto* grid = new QGridLayout(cards);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(18);
  // The arguments are padding, emphasized, optional tint, corner radius and content, giving a
  // two-column grid of plain and emphasized cards with and without a tint.
  grid->addWidget(new ORVCard(18, false, std::nullopt, 12, cardContent("Plain card", "padding 18, radius 12")), 0, 0);
  grid->addWidget(new ORVCard(18, true, std::nullopt, 16, cardContent("Emphasized", "inkElevated, larger shadow")), 0,
                  1);
  grid->addWidget(new ORVCard(18, false, BrandPalette::amber, 12, cardContent("Tinted amber", "warning card")), 1, 0);
  grid->addWidget(new ORVCard(18, true, BrandPalette::pewter, 16, cardContent("Emphasized pewter", "section header")),
                  1, 1);
  grid->addWidget(new ORVCard(14, false, BrandPalette::danger, 12, cardContent("Tinted danger", "recovery card")), 2,
                  0);
  grid->addWidget(new ORVCard(18, true, BrandPalette::accent, 16, cardContent("Emphasized accent", "hero")), 2, 1);
  content->addWidget(cards);

  content->addWidget(new SectionLabel("BADGES AND DOTS"));
  // The badge variants include one without a symbol and one with an unregistered symbol name, so
  // the placeholder glyph shows.
  content->addWidget(row({new ORVBadge("Ready", QString("checkmark.seal.fill"), BrandPalette::success),
                          new ORVBadge("Needs unlock", QString("lock.fill"), BrandPalette::amber),
                          new ORVBadge("Repair", QString("exclamationmark.triangle.fill"), BrandPalette::danger),
                          new ORVBadge("No symbol", std::nullopt, BrandPalette::accent),
                          new ORVBadge("Unknown symbol", QString("no.such.symbol"), BrandPalette::pewter)}));
  content->addWidget(row({new StatusDot(BrandPalette::success, 8), new StatusDot(BrandPalette::amber, 8),
                          new StatusDot(BrandPalette::danger, 8), new StatusDot(BrandPalette::accent, 12)}));

  content->addWidget(new SectionLabel("SECTION HEADERS"));
  content->addWidget(new SectionHeader("Title only", std::nullopt, std::nullopt, BrandPalette::accent));
  content->addWidget(new SectionHeader(
      "With symbol and subtitle",
      QString("A subtitle wraps at its natural height while its width follows the column, so long explanations "
              "stay readable in narrow windows and wide ones alike."),
      QString("lock.shield"), BrandPalette::pewterLight));

  content->addWidget(new SectionLabel("HOVER HIGHLIGHT AND BUTTONS"));
  hoverRow(content, "Resting row");
  HoverHighlight* hovered = hoverRow(content, "Hovered row");
  auto* busy = new LabelButton("Repair & Restart", QString("wrench.adjustable.fill"));
  // Left busy so the shot shows the spinner in place of the label.
  busy->setInFlight(true);
  auto* disabled = new LabelButton("Copy run", QString("terminal"));
  disabled->setEnabled(false);
  content->addWidget(
      row({new LabelButton("Turn on Orvane", QString("arrow.down.app.fill")), busy, disabled,
           new LabelButton("Check Again", QString("arrow.clockwise")), new LabelButton("No symbol", std::nullopt)}));

  // Effects inside a card, whose shadow is an effect too.
  auto* nested = new QWidget;
  auto* nestedLayout = new QVBoxLayout(nested);
  nestedLayout->setContentsMargins(0, 0, 0, 0);
  hoverRow(nestedLayout, "Row in a card");
  // Switched on and then off to show that a spinner which has come and gone leaves the button
  // unchanged.
  auto* doneInCard = new LabelButton("Spinner came and went", QString("arrow.clockwise"));
  doneInCard->setInFlight(true);
  doneInCard->setInFlight(false);
  auto* busyInCard = new LabelButton("Busy in a card", QString("arrow.clockwise"));
  busyInCard->setInFlight(true);
  nestedLayout->addWidget(row({doneInCard, busyInCard, new BrandMark(36, 9)}));
  content->addWidget(new ORVCard(18, false, std::nullopt, 12, nested));
  content->addWidget(new SectionLabel("TEXT STYLES"));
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
  // Each row pairs a symbol sized by pixelSizeFor(style) with text in that style, so symbol and
  // text sizes can be compared by eye.
  for (const auto& [name, style] : styles) {
    stylesLayout->addWidget(new SymbolImage("key.fill", SymbolImage::pixelSizeFor(style), BrandPalette::pewterLight),
                            index, 0);
    stylesLayout->addWidget(styledLabel(QString("%1 — Orvane keeps keys on this Mac").arg(name), textFont(style),
                                        BrandPalette::textPrimary),
                            index, 1);
    ++index;
  }
  content->addWidget(stylesBox);

  content->addWidget(new SectionLabel("SYMBOLS"));
  auto* symbols = new QWidget;
  auto* symbolGrid = new QGridLayout(symbols);
  symbolGrid->setContentsMargins(0, 0, 0, 0);
  symbolGrid->setHorizontalSpacing(10);
  symbolGrid->setVerticalSpacing(6);
  QStringList names = SymbolRegistry::names();
  names.append("no.such.symbol");
  for (int i = 0; i < names.size(); ++i) {
    // The unknown name is tinted amber so its placeholder stands out among the registered symbols.
    auto* cell = row(
        {new SymbolImage(names[i], 18, names[i] == "no.such.symbol" ? BrandPalette::amber : BrandPalette::pewterLight),
         styledLabel(names[i], textFont(TextStyle::caption2), BrandPalette::textSecondary)},
        6);
    // Fills three columns row by row: index 7 goes to row 2, column 1.
    symbolGrid->addWidget(cell, i / 3, i % 3);
  }
  content->addWidget(symbols);

  // Lay everything out, then make the window tall enough to show the whole page.
  // Layout requests travel up one level of nested widgets per pass of the event loop, so the page takes
  // several passes to settle; a shot taken earlier shows nested widgets in stale places.
  const auto settleLayouts = [] {
    for (int pass = 0; pass < 8; ++pass) QCoreApplication::processEvents();
  };
  scaffold->show();
  settleLayouts();
  // heightForWidth on the scrolled page gives the height the whole page needs at 1000 wide, so the
  // grab shows everything with no scrolling.
  scaffold->resize(1000, scaffold->widget()->heightForWidth(1000));
  hovered->setHovering(true);  // after showing, which starts every highlight at rest
  settleLayouts();
  const QImage shot = scaffold->grab().toImage();
  // ORV_BUILD_DIR is a compile-time macro, so the screenshot lands beside the build output rather
  // than in the working directory.
  const QString folder = QStringLiteral(ORV_BUILD_DIR) + "/screenshots";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/design-system-gallery.png";
  ASSERT_TRUE(shot.save(file));
  EXPECT_TRUE(std::filesystem::exists(file.toStdString()));
  // Deleting the scaffold frees every widget the layouts reparented into it.
  delete scaffold;
}

}  // namespace
}  // namespace orv
