// The sidebar and its status footer drawn offscreen against the model: its buttons set the window's
// selection, its search field writes the model's search text, and it follows the model's lists.
#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/HoverHighlight.h"
#include "app/design/ShrinkingText.h"
#include "app/model/AppModel.h"
#include "app/screens/sidebar/ORVSidebar.h"
#include "app/screens/sidebar/SidebarNavButton.h"
#include "app/screens/sidebar/SidebarStatusFooter.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/BrokerDouble.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

namespace fs = std::filesystem;

using test::app;
using test::key;
using test::link;

// Each test gets a fresh model built on fakes, a temporary folder for assets, and a selection
// shared with the sidebar.
class SidebarTest : public testing::Test {
 protected:
  // A ready service with an open vault and six apps, one of them with a logo among the resources.
  void readyCatalogue() {
    test::writable(model.health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model.brokerIdentityVerified) = true;
    test::writable(model.operatorStatus) = test::operatorStatusRecord(true, "local-file");
    test::writable(model.operatorSessionID) = "session-1";
    test::writable(model.connectors) = {app("slack", "Slack"),   app("telegram", "Telegram"), app("notion", "Notion"),
                                        app("github", "GitHub"), app("linear", "Linear"),     app("gmail", "Gmail")};
    // GitHub's two links count as connected, while Telegram's only link is revoked.
    test::writable(model.connections) = {link("github", "work"), link("github", "home"),
                                         link("telegram", "bot", "revoked")};
    // Three of the four keys are active, which gives the count of 3 shown on the Agent Keys
    // button.
    test::writable(model.masterKeys) = {key("k1", "active"), key("k2", "active"), key("k3", "active"),
                                        key("k4", "revoked")};
    test::writable(model.statusMessage) = "";
  }

  // The sidebar alone, or in `window` when given.
  ORVSidebar& sidebar(QWidget* window = nullptr) {
    // A 32×32 telegram.png is written under Resources/ConnectorLogos before the sidebar is built.
    // The sidebar finds it through the asset locations given below, and no other app gets a logo.
    const fs::path logos = folder / "Orvane.app" / "Contents" / "Resources" / "ConnectorLogos";
    fs::create_directories(logos);
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(QColor(42, 171, 238));
    EXPECT_TRUE(logo.save(QString::fromStdString((logos / "telegram.png").string()), "PNG"));
    sidebar_ = std::make_unique<ORVSidebar>(
        model, selection,
        BrandAssetLocations{QString(), folder / "Orvane.app", folder / "Orvane.app" / "Contents" / "Resources"},
        window);
    // Reduced motion is turned on here, and the hover highlight on each row reports it.
    sidebar_->setReduceMotion(true);
    sidebar_->resize(260, 620);
    sidebar_->show();
    // Layout is settled so sizes and visibility are final before any test reads them.
    test::settleLayouts();
    return *sidebar_;
  }

  // The sidebar in a window, with a control of the detail beside it after it, as in the main window.
  QWidget& sidebarBesideDetail() {
    // The detail button is added after the sidebar in the same row, so Tab passes from the
    // sidebar's last control on to it.
    window_ = std::make_unique<QWidget>();
    auto* columns = new QHBoxLayout(window_.get());
    columns->addWidget(&sidebar(window_.get()));
    auto* detail = new QPushButton(u"Step 5"_s, window_.get());
    detail->setObjectName(u"detail-step-5"_s);
    columns->addWidget(detail);
    window_->show();
    test::settleLayouts();
    return *window_;
  }

  // The controls Tab reaches in `window`, in order, by object name.
  static std::vector<QString> tabOrder(QWidget& window) {
    std::vector<QString> names;
    // Walks the focus chain from the window until it comes back round, keeping only controls that
    // take Tab focus and are visible and enabled.
    for (QWidget* widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain()) {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window) && widget->isEnabled()) {
        names.push_back(widget->objectName());
      }
    }
    return names;
  }

  template <typename T = QWidget>
  T* control(const QString& name) const {
    // Searches all descendants of the sidebar, so sidebar() must have run first.
    return sidebar_->findChild<T*>(name);
  }
  SidebarNavButton* button(const QString& name) const { return control<SidebarNavButton>(name); }
  bool shown(const QString& name) const {
    const QWidget* widget = control(name);
    // Visibility is judged relative to the sidebar, so a control counts as shown even when the
    // sidebar itself is hidden.
    return widget && widget->isVisibleTo(sidebar_.get());
  }
  // The text a label or a shrinking line shows, when it is shown.
  QString text(const QString& name) const {
    const QWidget* line = control(name);
    // The "text" property covers both QLabel and ShrinkingText. A hidden line reads as an empty
    // string, so an empty result also means hidden.
    return line && line->isVisibleTo(sidebar_.get()) ? line->property("text").toString() : QString();
  }
  // The buttons highlighted now, by object name.
  std::vector<QString> highlighted() const {
    std::vector<QString> names;
    for (const SidebarNavButton* button : sidebar_->findChildren<SidebarNavButton*>()) {
      // Hidden buttons are skipped, so rows left over from a rebuild don't count.
      if (button->highlighted() && button->isVisibleTo(sidebar_.get())) names.push_back(button->objectName());
    }
    return names;
  }
  std::vector<QString> appRows() const {
    std::vector<QString> names;
    for (const SidebarNavButton* button : sidebar_->findChildren<SidebarNavButton*>()) {
      if (button->objectName().startsWith(u"orv-sidebar-app-"_s) && button->isVisibleTo(sidebar_.get())) {
        // mid(16) drops the 16-character prefix "orv-sidebar-app-", leaving only the connector id.
        names.push_back(button->objectName().mid(16));
      }
    }
    return names;
  }

  test::TemporaryFolder folder;
  test::AppModelFakes fakes;
  // The model is declared after the fakes, so it is destroyed before the collaborators it was
  // built from.
  AppModel model{fakes.collaborators()};
  SidebarSelection selection;

 private:
  // Goes after the sidebar, which may be its child.
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<ORVSidebar> sidebar_;
};

TEST_F(SidebarTest, HeaderAndRowsSetTheSelectionAndOnlyAnExactMatchIsHighlighted) {
  readyCatalogue();
  ORVSidebar& shownSidebar = sidebar();
  // Six apps, including both pinned ones, list only github and telegram and show the hint because
  // more apps remain.
  EXPECT_EQ(appRows(), (std::vector<QString>{u"github"_s, u"telegram"_s}));
  EXPECT_EQ(text(u"orv-sidebar-apps-hint"_s), u"Use Home to connect more apps"_s);
  EXPECT_EQ(text(u"orv-sidebar-apps-empty"_s), QString());
  EXPECT_EQ(text(u"orv-sidebar-apps-title"_s), u"APPS"_s);
  // Before any click, only Home is highlighted.
  EXPECT_EQ(highlighted(), std::vector<QString>{u"orv-sidebar-home"_s});

  // Three active keys of four.
  EXPECT_EQ(text(u"orv-sidebar-agent-keys-count"_s), u"3"_s);
  EXPECT_EQ(button(u"orv-sidebar-agent-keys"_s)->accessibleName(), u"Agent Keys, 3 active"_s);
  EXPECT_EQ(button(u"orv-sidebar-agent-keys"_s)->accessibleDescription(),
            u"Agent Keys, 3 active. Shows active agent keys and setup options"_s);
  SidebarNavButton* github = button(u"orv-sidebar-app-github"_s);
  EXPECT_EQ(github->accessibleName(), u"GitHub, connected"_s);
  EXPECT_EQ(github->accessibleDescription(), u"GitHub, connected. Shows GitHub connection details"_s);
  const QWidget* connectedMark = github->findChild<QWidget*>(u"orv-connector-row-connected"_s);
  ASSERT_NE(connectedMark, nullptr);
  // GitHub's connected mark gives its two connected links as a tooltip.
  EXPECT_EQ(connectedMark->toolTip(), u"2 connected"_s);
  SidebarNavButton* telegram = button(u"orv-sidebar-app-telegram"_s);
  EXPECT_EQ(telegram->accessibleName(), u"Telegram"_s);
  // Telegram's only link is revoked, so its row has no connected mark.
  EXPECT_EQ(telegram->findChild<QWidget*>(u"orv-connector-row-connected"_s), nullptr);
  // Telegram's logo is among the resources; GitHub has none and shows its symbol in the connected tint.
  EXPECT_TRUE(telegram->findChild<ConnectorLogoTile*>()->showsLogo());
  const ConnectorLogoTile* githubTile = github->findChild<ConnectorLogoTile*>();
  EXPECT_FALSE(githubTile->showsLogo());
  // The sidebar's logo tiles are 22 pixels.
  EXPECT_EQ(githubTile->tileSize(), 22);
  EXPECT_TRUE(github->hover()->reduceMotion());
  test::saveScreenshot(shownSidebar, u"sidebar"_s);

  // A click on the row's name reaches its button.
  QTest::mouseClick(github->findChild<QLabel*>(u"orv-connector-row-name"_s), Qt::LeftButton);
  // The click lands on the name label inside the row, yet it selects GitHub and moves the
  // highlight to GitHub's row.
  EXPECT_EQ(selection.value(), SidebarItem::connector("github"));
  EXPECT_EQ(highlighted(), std::vector<QString>{u"orv-sidebar-app-github"_s});
  test::saveScreenshot(shownSidebar, u"sidebar-app-selected"_s);

  // Each click sets the selection and leaves exactly one highlight. The header selects Home, so
  // the Home button is highlighted in its place.
  const struct {
    const char* name;
    SidebarItem item;
  } clicks[] = {
      {"orv-sidebar-agent-keys", SidebarItem::agentKeys()},
      {"orv-sidebar-advanced", SidebarItem::advanced()},
      {"orv-sidebar-app-telegram", SidebarItem::connector("telegram")},
      {"orv-sidebar-home", SidebarItem::home()},
      {"orv-sidebar-app-github", SidebarItem::connector("github")},
      {"orv-sidebar-header", SidebarItem::home()},
  };
  for (const auto& c : clicks) {
    QAbstractButton* clicked = control<QAbstractButton>(QString::fromLatin1(c.name));
    ASSERT_NE(clicked, nullptr) << c.name;
    clicked->click();
    EXPECT_EQ(selection.value(), c.item) << c.name;
    const QString expected = c.item == SidebarItem::home() ? u"orv-sidebar-home"_s : QString::fromLatin1(c.name);
    EXPECT_EQ(highlighted(), std::vector<QString>{expected}) << c.name;
  }
  EXPECT_EQ(control<QAbstractButton>(u"orv-sidebar-header"_s)->accessibleName(), u"Go Home"_s);
  EXPECT_EQ(control<QAbstractButton>(u"orv-sidebar-header"_s)->toolTip(), u"Go Home — Orvane overview"_s);

  // No selection, or an id that differs in case, highlights nothing.
  selection.set(std::nullopt);
  // With no selection, no button is highlighted.
  EXPECT_TRUE(highlighted().empty());
  selection.set(SidebarItem::connector("GitHub"));
  // "GitHub" differs from the row's id "github" only in case, and still matches nothing.
  EXPECT_TRUE(highlighted().empty());
  // The sidebar wrote nothing to the model.
  EXPECT_EQ(model.providerSearch(), "");
}

TEST_F(SidebarTest, TheSearchFieldWritesTheModelsSearchTextAndTheRowsFollow) {
  readyCatalogue();
  sidebar();
  auto* search = control<QLineEdit>(u"orv-sidebar-search"_s);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->placeholderText(), u"Search apps"_s);

  // Each key press writes the field's text to the model's search. "li" matches only linear among
  // the six apps.
  QTest::keyClicks(search, u"li"_s);
  EXPECT_EQ(model.providerSearch(), "li");
  test::settleLayouts();
  EXPECT_EQ(appRows(), std::vector<QString>{u"linear"_s});
  // Searching never shows the hint.
  EXPECT_FALSE(shown(u"orv-sidebar-apps-hint"_s));

  // The search becomes "lizz", which matches nothing, so the empty text quotes it.
  QTest::keyClicks(search, u"zz"_s);
  test::settleLayouts();
  EXPECT_TRUE(appRows().empty());
  EXPECT_EQ(text(u"orv-sidebar-apps-empty"_s), u"No apps match \"lizz\""_s);

  // Blanks only count as no search: the pinned apps and the hint are back.
  search->clear();
  // The model keeps the three spaces as typed, but the rows treat blanks only as no search.
  QTest::keyClicks(search, u"   "_s);
  EXPECT_EQ(model.providerSearch(), "   ");
  test::settleLayouts();
  EXPECT_EQ(appRows(), (std::vector<QString>{u"github"_s, u"telegram"_s}));
  EXPECT_TRUE(shown(u"orv-sidebar-apps-hint"_s));

  // A search text set elsewhere shows in the field.
  model.providerSearch = "slack";
  // A search text written to the model directly shows up in the field, and the rows filter by it.
  test::settleLayouts();
  EXPECT_EQ(search->text(), u"slack"_s);
  EXPECT_EQ(appRows(), std::vector<QString>{u"slack"_s});
}

TEST_F(SidebarTest, RebuiltRowsKeepTheirPlaceInTheTabOrder) {
  readyCatalogue();
  QWidget& window = sidebarBesideDetail();
  const std::vector<QString> readingOrder = {
      u"orv-sidebar-header"_s,       u"orv-sidebar-search"_s,   u"orv-sidebar-home"_s,
      u"orv-sidebar-agent-keys"_s,   u"orv-sidebar-advanced"_s, u"orv-sidebar-app-github"_s,
      u"orv-sidebar-app-telegram"_s, u"detail-step-5"_s,
  };
  // Tab follows the reading order: the header, the search, the three destinations, the two rows,
  // and then the detail.
  EXPECT_EQ(tabOrder(window), readingOrder);

  auto* search = control<QLineEdit>(u"orv-sidebar-search"_s);
  // Typing rebuilds the rows. The lone linear row still sits after Advanced and before the detail.
  QTest::keyClicks(search, u"li"_s);
  test::settle();
  EXPECT_EQ(tabOrder(window),
            (std::vector<QString>{u"orv-sidebar-header"_s, u"orv-sidebar-search"_s, u"orv-sidebar-home"_s,
                                  u"orv-sidebar-agent-keys"_s, u"orv-sidebar-advanced"_s, u"orv-sidebar-app-linear"_s,
                                  u"detail-step-5"_s}));

  // Cleared as a user clears it, and again: the rows come back where they were each time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The second round types "g" into the already empty field, so the rows are rebuilt from a
    // non-empty search once more.
    if (round > 0) QTest::keyClicks(search, u"g"_s);
    while (!search->text().isEmpty()) QTest::keyClick(search, Qt::Key_Backspace);
    test::settle();
    // Backspacing the field empty clears the model's search as well.
    EXPECT_EQ(model.providerSearch(), "");
    EXPECT_EQ(tabOrder(window), readingOrder);
  }
}

TEST_F(SidebarTest, TheHintShowsOnlyWhileMoreAppsThanRowsAreInTheCatalogue) {
  readyCatalogue();
  const struct {
    std::vector<ConnectorSummary> catalogue;
    std::vector<QString> rows;
    bool hint;
  } cases[] = {
      {{app("github", "GitHub"), app("telegram", "Telegram")}, {u"github"_s, u"telegram"_s}, false},
      {{app("a", "A"), app("b", "B"), app("c", "C"), app("d", "D")}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, false},
      {{app("a", "A"), app("b", "B"), app("c", "C"), app("d", "D"), app("e", "E")},
       {u"a"_s, u"b"_s, u"c"_s, u"d"_s},
       true},
      {{app("notion", "Notion"), app("telegram", "Telegram")}, {u"telegram"_s}, true},
  };
  // The sidebar is built once; each case replaces the catalogue in the model, and the rows follow
  // it.
  sidebar();
  for (const auto& c : cases) {
    test::writable(model.connectors) = c.catalogue;
    test::settleLayouts();
    EXPECT_EQ(appRows(), c.rows);
    // The hint shows only while the catalogue has more apps than rows: 5 apps give 4 rows and a
    // hint, while Notion and Telegram give one row and a hint.
    EXPECT_EQ(shown(u"orv-sidebar-apps-hint"_s), c.hint) << c.catalogue.size();
  }
}

TEST_F(SidebarTest, ALockedVaultShowsTheEmptyTextAndTheFooterSaysWhy) {
  // The vault word is "locked" and no session id is set, so the operator is enabled but locked.
  test::writable(model.health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "locked");
  test::writable(model.brokerIdentityVerified) = true;
  test::writable(model.operatorStatus) = test::operatorStatusRecord(true, "local-file");
  test::writable(model.statusMessage) = "";
  ORVSidebar& shownSidebar = sidebar();
  EXPECT_TRUE(appRows().empty());
  EXPECT_EQ(text(u"orv-sidebar-apps-empty"_s), u"Unlock the vault to load apps"_s);
  EXPECT_FALSE(shown(u"orv-sidebar-apps-hint"_s));
  // There are no keys, so the count is hidden and the label has no number.
  EXPECT_FALSE(shown(u"orv-sidebar-agent-keys-count"_s));
  EXPECT_EQ(button(u"orv-sidebar-agent-keys"_s)->accessibleName(), u"Agent Keys"_s);

  auto* footer = control<SidebarStatusFooter>(u"orv-sidebar-footer"_s);
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(text(u"orv-sidebar-footer-title"_s), u"Vault locked"_s);
  EXPECT_EQ(text(u"orv-sidebar-footer-detail"_s), u"Unlock the vault on Home"_s);
  // The locked state is tinted amber, and the read-out joins the title and the detail.
  EXPECT_EQ(footer->tint(), BrandPalette::amber);
  EXPECT_EQ(footer->accessibleName(), u"Vault locked, Unlock the vault on Home"_s);
  test::saveScreenshot(shownSidebar, u"sidebar-locked"_s);

  // The status line replaces the guidance; the footer follows the model.
  test::writable(model.statusMessage) = "Checking Orvane unlock";
  test::settleLayouts();
  // A non-blank status line replaces the locked guidance in the detail.
  EXPECT_EQ(text(u"orv-sidebar-footer-detail"_s), u"Checking Orvane unlock"_s);

  // The broker's identity unchecked: the service counts as off.
  test::writable(model.brokerIdentityVerified) = false;
  // An unverified identity makes the service count as not ready, so "Service off" wins over the
  // locked vault. The blank status line brings back the default guidance.
  test::writable(model.statusMessage) = " ";
  test::settleLayouts();
  EXPECT_EQ(text(u"orv-sidebar-footer-title"_s), u"Service off"_s);
  EXPECT_EQ(text(u"orv-sidebar-footer-detail"_s), u"Click Home to turn it on"_s);
  EXPECT_EQ(footer->tint(), BrandPalette::danger);
  // The not-ready service also switches the apps text to the catalog-not-loaded line.
  EXPECT_EQ(text(u"orv-sidebar-apps-empty"_s),
            u"App catalog not loaded. Refresh ORV or use Home to repair the local service."_s);
}

// A long status line in the footer first shrinks, down to 80 %, and only then is cut with "…".
TEST_F(SidebarTest, TheFooterDetailShrinksBeforeItIsCut) {
  test::writable(model.health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  test::writable(model.brokerIdentityVerified) = true;
  const QString message = u"Saved a backup of the local vault to the Documents folder in your home"_s;
  test::writable(model.statusMessage) = message.toStdString();
  ORVSidebar& shownSidebar = sidebar();
  auto* detail = control<ShrinkingText>(u"orv-sidebar-footer-detail"_s);
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->text(), message);
  // What the sidebar keeps besides the detail, so the detail can be given a width of its own.
  const int besides = shownSidebar.width() - detail->width();
  // The full-scale width of the message, from the detail's own font.
  const qreal natural = QFontMetricsF(detail->font(), detail).horizontalAdvance(message);
  const struct {
    qreal share;
    bool shrunk, elided;
  } cases[] = {{1.05, false, false}, {0.88, true, false}, {0.6, true, true}};
  // At 1.05 of that width the text fits as it is. At 0.88 it shrinks without being cut, since 0.88
  // is above the 0.8 floor. At 0.6 even 0.8 is too wide, so the text is cut.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    shownSidebar.resize(besides + static_cast<int>(natural * c.share), shownSidebar.height());
    test::settleLayouts();
    // Truncating to int here matches the width given in the resize, so the share is exact.
    ASSERT_EQ(detail->width(), static_cast<int>(natural * c.share));
    EXPECT_EQ(detail->scale() < 1.0, c.shrunk);
    // Whatever the width, the scale never goes below 0.8.
    EXPECT_GE(detail->scale(), 0.8);
    EXPECT_EQ(detail->isElided(), c.elided);
    if (c.elided) {
      // A cut line always sits at the 0.8 floor and ends with an ellipsis.
      EXPECT_DOUBLE_EQ(detail->scale(), 0.8);
      EXPECT_TRUE(detail->displayedText().endsWith(u"\u2026"_s)) << detail->displayedText().toStdString();
    } else {
      // An uncut line shows the whole message, whatever its scale.
      EXPECT_EQ(detail->displayedText(), message);
    }
  }
  test::saveScreenshot(shownSidebar, u"sidebar-footer-detail-cut"_s);
}

}  // namespace
}  // namespace orv
