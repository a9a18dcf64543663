// The status banner: its style and accessibility label per kind, and one drawn banner of each kind.
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/SymbolImage.h"
#include "app/screens/root/StatusBannerView.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using Kind = StatusBanner::Kind;

// One expected row per banner kind; an empty symbol means the icon area must hold a spinner
// instead of a symbol image, and label is the prefix put before the message in the accessibility
// label.
struct KindCase {
  Kind kind;
  const char* name;
  std::optional<std::string> symbol;
  QColor iconColor;
  QColor tint;
  const char* label;
};

// Built on first use: the palette's colours are other files' statics.
const std::vector<KindCase>& kinds() {
  // Returned by reference, so both tests loop over the same vector without copying it.
  static const std::vector<KindCase> cases = {
      {Kind::info, "info", "info.circle.fill", BrandPalette::pewterLight, BrandPalette::pewterLight, "Status: "},
      {Kind::working, "working", std::nullopt, BrandPalette::pewterLight, BrandPalette::pewterLight, "Status: "},
      {Kind::success, "success", "checkmark.circle.fill", BrandPalette::success, BrandPalette::success, "Status: "},
      {Kind::error, "error", "exclamationmark.triangle.fill", BrandPalette::danger, BrandPalette::danger, "Error: "},
  };
  return cases;
}

TEST(StatusBannerViewState, EachKindHasItsIconColourAndLabelAndTheMessageStaysAsWritten) {
  for (const auto& k : kinds()) {
    // These messages hold format placeholders, a key-like string, markup and an empty string, and
    // each must come back unchanged. For example, the error kind with "" must give an
    // accessibility label of exactly "Error: ".
    for (const char* message : {"Vault unlocked", "%@ %d", "orv.status.key", "<b>not bold</b>", ""}) {
      const StatusBannerViewState state = StatusBannerViewState::make({message, k.kind, 7});
      SCOPED_TRACE(std::string(k.name) + " " + message);
      EXPECT_EQ(state.symbol, k.symbol);
      EXPECT_EQ(state.iconColor, k.iconColor);
      EXPECT_EQ(state.tint, k.tint);
      EXPECT_EQ(state.message, message);
      EXPECT_EQ(state.accessibilityLabel, std::string(k.label) + message);
    }
  }
}

TEST(StatusBannerView, OneOfEachKindDrawnAndDismissOnlyCallsBack) {
  for (const auto& k : kinds()) {
    SCOPED_TRACE(k.name);
    int dismissals = 0;
    // The message mixes placeholders and markup and is long enough to wrap at width 520, so each
    // screenshot shows wrapped, literal text.
    const StatusBanner banner{std::string("Broker said %@ %d <b>twice</b> and this message is long enough to wrap "
                                          "onto a second line of the banner"),
                              k.kind, 3};
    StatusBannerView view(banner);
    QObject::connect(&view, &StatusBannerView::dismissed, [&] { ++dismissals; });
    // Width is fixed at 520, and the height is taken from the view's own size hint.
    view.resize(520, view.sizeHint().height());
    view.show();
    // Layouts are settled before children are looked up and the screenshot is taken, so the
    // geometry is final.
    test::settleLayouts();

    auto* message = view.findChild<QLabel*>(u"orv-status-banner-message"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().toStdString(), banner.message);
    // With plain text, "<b>twice</b>" must appear literally rather than as bold.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->wordWrap());
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(message->accessibleName().toStdString(), std::string(k.label) + banner.message);
    EXPECT_EQ(view.tint(), k.tint);
    EXPECT_TRUE(view.emphasized());

    const auto* icon = view.findChild<QWidget*>(u"orv-status-banner-icon"_s);
    ASSERT_NE(icon, nullptr);
    const auto* symbol = icon->findChild<SymbolImage*>();
    // Exactly one of spinner or symbol must exist. The working kind has no symbol, so it must show
    // a spinner.
    EXPECT_EQ(icon->findChild<ProgressSpinner*>() != nullptr, !k.symbol.has_value());
    EXPECT_EQ(symbol != nullptr, k.symbol.has_value());
    if (symbol) {
      EXPECT_EQ(symbol->symbol().toStdString(), *k.symbol);
      EXPECT_EQ(symbol->tint(), k.iconColor);
    }

    auto* dismiss = view.findChild<LabelButton*>(u"orv-status-banner-dismiss"_s);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->toolTip(), u"Dismiss"_s);
    EXPECT_EQ(dismiss->accessibleName(), u"Dismiss status message"_s);
    test::saveScreenshot(view, u"status-banner-"_s + QString::fromLatin1(k.name));
    // Clicking must emit dismissed once and nothing more: the view keeps the same banner and does
    // not hide itself.
    dismiss->click();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(view.banner(), banner);
    EXPECT_TRUE(view.isVisible());
  }
}

}  // namespace
}  // namespace orv
