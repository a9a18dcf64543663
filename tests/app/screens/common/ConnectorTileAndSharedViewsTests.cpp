// The connector tile and its fallback symbols, the key-value block, the locked notice and the empty
// state, drawn offscreen.
#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/KeyValueMono.h"
#include "app/screens/common/LockedNotice.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

namespace fs = std::filesystem;

// Lookup is exact: a different case ("GitHub"), a trailing space or an empty id falls back to the
// generic symbol, while distinct ids such as "x" and "twitter-x", or "discord" and "hubspot", may
// share one symbol.
TEST(ConnectorVisuals, GivesEachKnownIdItsSymbolAndEveryOtherIdTheGenericOne) {
  const struct {
    const char* id;
    const char* symbol;
  } cases[] = {
      {"github", "chevron.left.forwardslash.chevron.right"},
      {"GitHub", "app.connected.to.app.below.fill"},
      {"github ", "app.connected.to.app.below.fill"},
      {"", "app.connected.to.app.below.fill"},
      {"unknown-app", "app.connected.to.app.below.fill"},
      {"x", "bubble.left.and.bubble.right.fill"},
      {"twitter-x", "bubble.left.and.bubble.right.fill"},
      {"discord", "person.2.wave.2.fill"},
      {"hubspot", "person.2.wave.2.fill"},
      {"1password", "lock.square.stack.fill"},
      {"xai", "xmark.seal.fill"},
      {"telegram", "paperplane.fill"},
      {"posthog", "chart.xyaxis.line"},
  };
  // The id is streamed on failure, so a broken row names its connector.
  for (const auto& c : cases) EXPECT_EQ(ConnectorVisuals::fallbackIcon(c.id), c.symbol) << c.id;

  // Only the three proof-backed ids count, compared exactly.
  for (const auto& [id, backed] : std::vector<std::pair<std::string_view, bool>>{{"github", true},
                                                                                 {"telegram", true},
                                                                                 {"gmail", true},
                                                                                 {"GitHub", false},
                                                                                 {"github-copilot", false},
                                                                                 {"", false}})
    EXPECT_EQ(ConnectorVisuals::isProofBacked(id), backed) << id;

  // Every symbol of the table is one the application draws, not the placeholder.
  const char* ids[] = {"github",
                       "github-copilot",
                       "gmail",
                       "google-drive",
                       "google-calendar",
                       "google-sheets",
                       "google-slides",
                       "twitter",
                       "twitter-x",
                       "x",
                       "slack",
                       "discord",
                       "sentry",
                       "notion",
                       "firecrawl",
                       "simple-analytics",
                       "obsidian",
                       "onepassword",
                       "1password",
                       "context7",
                       "cloudflare",
                       "calendly",
                       "claude",
                       "openai",
                       "openrouter",
                       "xai",
                       "gemini",
                       "omi",
                       "jira",
                       "linear",
                       "hubspot",
                       "telegram",
                       "vercel",
                       "render",
                       "posthog"};
  // Guards the list itself: adding or dropping an id without changing the count fails here, before
  // the loop can quietly check fewer ids.
  ASSERT_EQ(std::size(ids), 35u);
  for (const char* id : ids) {
    const std::string_view symbol = ConnectorVisuals::fallbackIcon(id);
    EXPECT_NE(symbol, ConnectorVisuals::genericIcon) << id;
    // The symbol is a string_view, so it is converted with its explicit size rather than read as a
    // null-terminated string.
    EXPECT_TRUE(SymbolRegistry::lookup(QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size()))))
        << symbol;
  }
  // The generic symbol must be registered too, since every unknown id ends up drawing it.
  EXPECT_TRUE(SymbolRegistry::lookup(u"app.connected.to.app.below.fill"_s));
}

// Owns a temporary folder laid out as an application bundle, plus a host window; logos written by
// writeLogo are the only images a tile built here can find.
class ConnectorTileTest : public testing::Test {
 protected:
  // Only the resources folder of a temporary bundle holds images.
  BrandAssetLocations locations() const {
    // The first location is left empty; the other two are the bundle and its Contents/Resources
    // folder, both inside the fixture's temporary folder.
    return {QString(), folder_ / "Orvane.app", folder_ / "Orvane.app" / "Contents" / "Resources"};
  }
  void writeLogo(const std::string& id, const QColor& color) const {
    // Logos are looked up as ConnectorLogos/<id>.png under Resources; the folder is created first
    // because a fresh bundle has none.
    const fs::path path = folder_ / "Orvane.app" / "Contents" / "Resources" / "ConnectorLogos" / (id + ".png");
    fs::create_directories(path.parent_path());
    // A flat image of one colour, so any pixel of the drawn logo, however it is scaled into the
    // tile, can be compared with that colour exactly.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    // ASSERT in a void helper only returns from the helper; the calling test keeps running, so a
    // failed save also shows up later as a showsLogo failure.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  }
  // Made inside a window, so that a grab shows the tile's own drawing and not a window's background.
  std::unique_ptr<ConnectorLogoTile> tile(const QString& id, qreal size, bool background) {
    // The host is shown before the tile is made its child, so the tile is drawn inside a real
    // window.
    host_.show();
    auto made =
        std::make_unique<ConnectorLogoTile>(ConnectorLogoTileOptions{.connectorId = id,
                                                                     .fallbackSystemImage = u"paperplane.fill"_s,
                                                                     .tint = BrandPalette::amber,
                                                                     .size = size,
                                                                     .cornerRadius = 6,
                                                                     .padding = 3,
                                                                     .showsBackground = background},
                                            locations(), &host_);
    made->show();
    // Lets the tile take its final geometry before its size, symbol or pixels are read.
    test::settleLayouts();
    return made;
  }

  test::TemporaryFolder folder_;
  // Parent of every tile; each tile is still deleted through the returned unique_ptr, which
  // removes it from the host.
  QWidget host_;
};

TEST_F(ConnectorTileTest, TheSymbolIsNearlyHalfTheTileButNeverBelowTenPoints) {
  const struct {
    qreal size;
    qreal points;
  } cases[] = {{20, 10}, {40, 18.4}, {10, 10}, {21.7, 10}, {22, 10.12}, {52, 23.92}};
  for (const auto& c : cases) {
    EXPECT_NEAR(ConnectorLogoTile::symbolPointSize(c.size), c.points, 1e-9) << c.size;
    // A fresh tile per case; the previous one is freed at the end of each iteration.
    auto drawn = tile(u"telegram"_s, c.size, true);
    ASSERT_NE(drawn->symbol(), nullptr);
    // Compared through SymbolRegistry::glyphPixelSize, so the test inherits whatever rounding the
    // registry applies instead of repeating it.
    EXPECT_EQ(drawn->symbol()->pixelSize(), SymbolRegistry::glyphPixelSize(c.points));
    EXPECT_EQ(drawn->symbol()->tint(), BrandPalette::amber);
  }
}

TEST_F(ConnectorTileTest, ALogoInTheResourcesIsDrawnUntintedInPlaceOfTheSymbol) {
  const QColor logoColor(20, 200, 60);
  writeLogo("telegram", logoColor);
  auto withLogo = tile(u"telegram"_s, 40, true);
  EXPECT_TRUE(withLogo->showsLogo());
  EXPECT_EQ(withLogo->symbol(), nullptr);
  const QImage drawn = withLogo->grab().toImage();
  // The centre shows the logo's own colour, the padding the tile's background.
  EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), logoColor.rgb());
  // At size 40 with padding 3, the point two pixels from the top lies in the padding band, which
  // must not carry the logo's colour.
  EXPECT_NE(drawn.pixelColor(drawn.width() / 2, 2).rgb(), logoColor.rgb());

  // "slack" has no logo in the bundle, so the tile draws the options' fallbackSystemImage, not the
  // symbol ConnectorVisuals gives slack.
  auto without = tile(u"slack"_s, 40, true);
  EXPECT_FALSE(without->showsLogo());
  ASSERT_NE(without->symbol(), nullptr);
  EXPECT_EQ(without->symbol()->symbol(), u"paperplane.fill"_s);

  // An id that would step out of the logo folder finds nothing, whatever lies there.
  writeLogo("../ConnectorLogos/telegram", logoColor);
  // The written path folds back onto the real ConnectorLogos/telegram.png, so a file does exist
  // there; the tile must reject the id rather than resolve it.
  EXPECT_FALSE(tile(u"../ConnectorLogos/telegram"_s, 40, true)->showsLogo());
}

TEST_F(ConnectorTileTest, WithoutBackgroundTheTileIsClearButKeepsItsSize) {
  // Both variants use the same size, so only the fill differs between them.
  for (const bool background : {true, false}) {
    auto drawn = tile(u"slack"_s, 30, background);
    EXPECT_EQ(drawn->size(), QSize(30, 30));
    // The minimum size equals the requested size, so a layout cannot shrink the tile.
    EXPECT_EQ(drawn->minimumSize(), QSize(30, 30));
    // Drawn onto a clear image without any window background, as over its parent.
    QImage image(drawn->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, without DrawWindowBackground, so every pixel comes from the
    // tile's own painting and its children.
    drawn->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // A point inside the corner's curve would be background: the middle of the top edge.
    const QColor edge = image.pixelColor(image.width() / 2, 1);
    if (background) {
      // Above 200 rather than exactly 255, so an antialiased or slightly translucent fill still
      // passes.
      EXPECT_GT(edge.alpha(), 200);
    } else {
      EXPECT_EQ(edge.alpha(), 0) << "no fill, no border";
    }
  }
}

TEST(KeyValueMono, CutsALongValueInTheMiddleButCopiesItWholeThroughTheModel) {
  const QString value = u"hermes-tolve-orv-0123456789abcdef0123456789abcdef0123456789abcdef-end"_s;
  test::AppModelFakes fakes;
  // Built on the fakes' collaborators, so copies land in fakes.clipboard, which records each text
  // and a sensitive flag per copy.
  AppModel model{fakes.collaborators()};
  KeyValueMono block(model, u"Profile"_s, value);
  // Narrower than the value's full width, which forces the middle cut.
  block.resize(160, 40);
  block.show();
  test::settleLayouts();
  MiddleElidedText* shown = block.findChild<MiddleElidedText*>(u"orv-key-value-value"_s);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(block.findChild<QLabel*>(u"orv-key-value-label"_s)->text(), u"Profile"_s);
  const QString displayed = shown->displayedText();
  EXPECT_NE(displayed, value);
  EXPECT_TRUE(displayed.contains(QChar(0x2026))) << displayed.toStdString();
  EXPECT_TRUE(displayed.startsWith(u"herm"_s)) << displayed.toStdString();
  // Middle elision keeps both ends: the "herm" start and the "end" suffix survive, with the cut
  // mark between them.
  EXPECT_TRUE(displayed.endsWith(u"end"_s)) << displayed.toStdString();
  // The value stays on a single line of its font, whatever its length.
  EXPECT_EQ(shown->height(), shown->fontMetrics().height());

  // Seeds the desktop clipboard with a known text, so the later check can tell whether the copy
  // touched it.
  QApplication::clipboard()->setText(u"before"_s);
  // Nothing is copied before the value is selected.
  shown->setFocus();
  QTest::keySequence(shown, QKeySequence::Copy);
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  // A click selects the value; only after that does the Copy shortcut reach the model.
  QTest::mouseClick(shown, Qt::LeftButton);
  EXPECT_TRUE(shown->selected());
  QTest::keySequence(shown, QKeySequence::Copy);
  // The model's clipboard has the whole value, plain; the desktop's is left alone.
  EXPECT_EQ(fakes.clipboard->texts, QStringList{value});
  // last() is the flag of the copy just made; false means it was not marked sensitive.
  EXPECT_FALSE(fakes.clipboard->sensitiveFlags.last());
  EXPECT_EQ(QApplication::clipboard()->text(), u"before"_s);

  // Wide enough, the value shows whole.
  block.resize(shown->sizeHint().width() + 40, 40);
  test::settleLayouts();
  EXPECT_EQ(shown->displayedText(), value);
  test::saveScreenshot(block, u"key-value-mono"_s);
}

TEST(SharedViews, TheLockedNoticeAndTheEmptyStateShowTheirCallersTexts) {
  const QString longMessage =
      u"Go to Home and turn on the local service, then come back to connect this app. It may take a moment "
      "while the service starts on this Mac."_s;
  QWidget page;
  // The brand palette with auto-fill makes screenshots show the application's background rather
  // than the platform default.
  page.setPalette(brandPalette());
  page.setAutoFillBackground(true);
  // The layout is parented to page, and addWidget reparents the two views into page, so all of
  // them are deleted with page at the end of the test.
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(28, 28, 28, 28);
  auto* notice =
      new LockedNotice(u"exclamationmark.triangle.fill"_s, u"Turn on Orvane first"_s, longMessage, BrandPalette::amber);
  auto* empty = new EmptyState(u"No pending approvals"_s, u"Risky writes that need your approval show up here."_s,
                               u"checkmark.seal"_s, BrandPalette::pewterLight);
  column->addWidget(notice);
  column->addWidget(empty);
  column->addStretch(1);
  // After the 28-pixel margins on each side, 464 pixels remain for the content, narrow enough that
  // the long message must wrap.
  page.resize(520, 420);
  page.show();
  test::settleLayouts();

  // Labels are searched by object name anywhere under page, so the notice and the empty state must
  // use names distinct from each other.
  const auto label = [&](const char* name) { return page.findChild<QLabel*>(QString::fromLatin1(name)); };
  EXPECT_EQ(label("orv-locked-notice-title")->text(), u"Turn on Orvane first"_s);
  EXPECT_EQ(label("orv-locked-notice-message")->text(), longMessage);
  EXPECT_TRUE(label("orv-locked-notice-message")->wordWrap());
  // The long message wraps onto more lines rather than being cut.
  EXPECT_GT(label("orv-locked-notice-message")->height(), 2 * label("orv-locked-notice-title")->fontMetrics().height());
  auto* noticeSymbol = page.findChild<SymbolImage*>(u"orv-locked-notice-symbol"_s);
  EXPECT_EQ(noticeSymbol->symbol(), u"exclamationmark.triangle.fill"_s);
  EXPECT_EQ(noticeSymbol->tint(), BrandPalette::amber);
  // The fixed 30-pixel width belongs to the symbol's parent, not to the symbol itself.
  EXPECT_EQ(noticeSymbol->parentWidget()->width(), 30);

  EXPECT_EQ(label("orv-empty-state-title")->text(), u"No pending approvals"_s);
  EXPECT_EQ(label("orv-empty-state-message")->text(), u"Risky writes that need your approval show up here."_s);
  EXPECT_TRUE(label("orv-empty-state-message")->alignment() & Qt::AlignHCenter);
  auto* emptySymbol = page.findChild<SymbolImage*>(u"orv-empty-state-symbol"_s);
  EXPECT_EQ(emptySymbol->symbol(), u"checkmark.seal"_s);
  // Centred in the full width.
  const int symbolCentre = emptySymbol->mapTo(empty, emptySymbol->rect().center()).x();
  EXPECT_NEAR(symbolCentre, empty->width() / 2, 2);
  // Texts are shown as they are, never as markup.
  EXPECT_EQ(label("orv-locked-notice-title")->textFormat(), Qt::PlainText);
  test::saveScreenshot(page, u"locked-notice-and-empty-state"_s);
  // The whole page is saved first, then each view alone under its own name.
  test::saveScreenshot(*notice, u"locked-notice"_s);
  test::saveScreenshot(*empty, u"empty-state"_s);
}

}  // namespace
}  // namespace orv
