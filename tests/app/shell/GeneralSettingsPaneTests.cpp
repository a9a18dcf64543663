// The General tab and the shared settings components it shows, on a model over the fakes.
#include "app/design/BrandPalette.h"
#include "app/design/SettingsCard.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsKeyValueGrid.h"
#include "app/design/SettingsStatusLine.h"
#include "app/design/SettingsText.h"
#include "app/screens/settings/GeneralSettingsPane.h"
#include "app/shell/SettingsWindowRoot.h"
#include "tests/app/shell/SettingsAppearances.h"
#include "tests/app/shell/SettingsFixture.h"
#include "tests/support/RuntimeIdentities.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orv {
namespace {

using Pane = test::SettingsFixture<test::WithFakes>;

class GeneralPane : public Pane {
 protected:
  void useLane(ORVRuntimeLane lane) {
    fakes.identity = test::identityFor(lane, fakes.home);
    if (lane == ORVRuntimeLane::production) fakes.infoDictionary = test::productionInfo();
  }
  GeneralSettingsPane* makePane() {
    auto* pane = new GeneralSettingsPane(model(), fakes.preferences, services().appMetadata);
    window.reset(pane);
    pane->resize(620, 640);
    return pane;
  }
  // Types `typed` over the whole field while it has the focus, then moves the focus away; `stored` is
  // the address the model then holds, empty when it keeps its own.
  void typeBrokerURL(const QString& typed, const QString& stored) {
    QWidget host;
    auto* pane = new GeneralSettingsPane(model(), fakes.preferences, services().appMetadata, &host);
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &host);
    elsewhere->move(0, 600);
    host.resize(620, 640);
    pane->resize(620, 560);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto* field = pane->findChild<QLineEdit*>(QStringLiteral("orv-settings-broker-url"));
    auto* rule = pane->findChild<SettingsHelpText*>(QStringLiteral("orv-settings-broker-rule"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(rule, nullptr);
    const QString original = QString::fromStdString(fakes.identity.brokerURL);
    const QString ruleText = rule->text();
    EXPECT_EQ(field->text(), original);

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, typed);
    EXPECT_EQ(model().brokerURL(), stored.isEmpty() ? QUrl(original) : QUrl(stored));
    EXPECT_EQ(field->text(), typed) << "never rewritten while focused";
    EXPECT_EQ(rule->text(), ruleText) << "a refused address is dropped without a word";

    elsewhere->setFocus();
    EXPECT_EQ(field->text(), model().brokerURL().toString()) << "the model's address once editing ends";
    // A change of the model shows at once while the field is not being edited.
    model().setBrokerURL(QUrl(original));
    test::settleLayouts();
    EXPECT_EQ(field->text(), original);
  }

  std::unique_ptr<QWidget> window;
};

TEST(SettingsStatusLine, OnlyTheWarningAndDangerTintsAskForAttention) {
  const struct {
    const char* name;
    QColor tint;
    QString hint;
  } cases[] = {
      {"success", BrandPalette::success, QString()},
      {"pewter", BrandPalette::pewter, QString()},
      {"pewterLight", BrandPalette::pewterLight, QString()},
      {"warning", BrandPalette::warning, QStringLiteral("Needs attention")},
      {"amber", BrandPalette::amber, QStringLiteral("Needs attention")},
      {"danger", BrandPalette::danger, QStringLiteral("Needs attention")},
  };
  for (const auto& c : cases) {
    SettingsStatusLine line(QStringLiteral("Operator trust"), QStringLiteral("Owner-only local vault state"),
                            QStringLiteral("key.fill"), c.tint);
    EXPECT_EQ(line.accessibleDescription(), c.hint) << c.name;
    EXPECT_EQ(line.accessibleName(), QStringLiteral("Operator trust: Owner-only local vault state")) << c.name;
  }
}

TEST(SettingsCard, PaletteTintsAreShadedOnlyWhereTheyWouldNotReadOnTheCard) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const auto contrast = [&](const QColor& a, const QColor& b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  const QPalette light = QApplication::style()->standardPalette();
  const QPalette forcedDark = brandPalette();
  for (const QColor& tint : {BrandPalette::amber, BrandPalette::success, BrandPalette::danger}) {
    for (const QPalette& palette : {light, forcedDark, test::desktopDarkPalette()}) {
      const QColor shown = SettingsCard::legibleTint(tint, palette, 3.0);
      EXPECT_GE(contrast(shown, SettingsCard::background(palette)), 3.0) << tint.name().toStdString();
      // A tint that already reads stays the palette's own colour.
      if (contrast(tint, SettingsCard::background(palette)) >= 3.0) {
        EXPECT_EQ(shown, tint);
      }
    }
  }
  EXPECT_NE(SettingsCard::legibleTint(BrandPalette::amber, light, 3.0), BrandPalette::amber)
      << "amber alone all but vanishes on a light card";
}

TEST_F(GeneralPane, TheSwitchStoresTheNegationAndTheWindowTurnsDarkAtOnce) {
  SettingsWindowRoot root(model(), services());
  QObject::connect(&root, &SettingsWindowRoot::appearanceChanged, &AppAppearance::apply);
  root.show();
  auto* toggle = root.findChild<QCheckBox*>(QStringLiteral("orv-settings-follow-system-appearance"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), QStringLiteral("Follow system appearance"));
  EXPECT_TRUE(toggle->isChecked()) << "nothing stored follows the system";

  toggle->click();
  EXPECT_EQ(fakes.preferences->value(QStringLiteral("orvForceDarkAppearance")), QVariant(true));
  EXPECT_TRUE(AppAppearance::isForcedDark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), BrandPalette::ink);

  toggle->click();
  EXPECT_EQ(fakes.preferences->value(QStringLiteral("orvForceDarkAppearance")), QVariant(false));
  EXPECT_FALSE(AppAppearance::isForcedDark());

  // A value stored elsewhere shows at the next render.
  fakes.preferences->setValue(QStringLiteral("orvForceDarkAppearance"), true);
  model().showStatusMessage("Something else changed");
  test::settleLayouts();
  EXPECT_FALSE(toggle->isChecked());
}

TEST(GeneralSettingsPaneState, TheBrokerAddressNamesNothingBeyondSchemeHostAndPort) {
  const ORVRuntimeIdentity identity = test::identityFor(ORVRuntimeLane::production, "/Users/tester");
  const struct {
    const char* typed;
    const char* stored;  // null: refused
  } cases[] = {
      {"http://127.0.0.1:47381", "http://127.0.0.1:47381"},
      {"http://127.0.0.1:47381/", "http://127.0.0.1:47381/"},
      {"HTTP://LocalHost:47381", "http://localhost:47381"},
      {"http://[::1]:47381/", "http://[::1]:47381/"},
      {"http://user:secret@127.0.0.1:47381", nullptr},
      {"http://user@127.0.0.1:47381", nullptr},
      {"http://@127.0.0.1:47381", nullptr},
      {"http://127.0.0.1:47381/v1", nullptr},
      {"http://127.0.0.1:47381//", nullptr},
      {"http://127.0.0.1:47381/%00", nullptr},
      {"http://127.0.0.1%00:47381", nullptr},
      {"http://127.0.0.1:47381?next=/v1", nullptr},
      {"http://127.0.0.1:47381/?", nullptr},
      {"http://127.0.0.1:47381#top", nullptr},
      {"http://127.0.0.1:47381/#", nullptr},
      {"http://[::1]:47382", nullptr},
      {"http://localhost", nullptr},
      {"https://127.0.0.1:47381", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<QUrl> accepted =
        GeneralSettingsPaneState::acceptedBrokerURL(QString::fromLatin1(c.typed), identity);
    EXPECT_EQ(accepted.has_value(), c.stored != nullptr) << c.typed;
    if (accepted && c.stored) {
      EXPECT_EQ(accepted->toString(), QString::fromLatin1(c.stored)) << c.typed;
    }
  }
}

TEST_F(GeneralPane, TheBrokerFieldStoresOnlyTheLanesLoopbackAddressAndLeavesTheTypingAlone) {
  const struct {
    ORVRuntimeLane lane;
    const char* typed;
    const char* stored;  // null: the model keeps its own
  } cases[] = {
      {ORVRuntimeLane::production, "http://localhost:47381", "http://localhost:47381"},
      {ORVRuntimeLane::production, "http://[::1]:47381", "http://[::1]:47381"},
      {ORVRuntimeLane::production, "http://127.0.0.1:47381/", "http://127.0.0.1:47381/"},
      {ORVRuntimeLane::production, "https://127.0.0.1:47381", nullptr},
      {ORVRuntimeLane::production, "http://192.168.1.20:47381", nullptr},
      {ORVRuntimeLane::production, "http://127.0.0.1:8080", nullptr},
      {ORVRuntimeLane::production, "http://127.0.0.1:4738", nullptr},
      {ORVRuntimeLane::production, "127.0.0.1:47381", nullptr},
      {ORVRuntimeLane::production, "http://user:secret@127.0.0.1:47381", nullptr},
      // On the way to a path the model keeps the last address it took, "/" and all.
      {ORVRuntimeLane::production, "http://127.0.0.1:47381/v1", "http://127.0.0.1:47381/"},
      {ORVRuntimeLane::development, "http://localhost:47382", "http://localhost:47382"},
      {ORVRuntimeLane::development, "http://localhost:47381", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fakes = test::AppModelFakes{};
    useLane(c.lane);
    resetModel();
    typeBrokerURL(QString::fromLatin1(c.typed), c.stored ? QString::fromLatin1(c.stored) : QString());
  }
}

TEST_F(GeneralPane, TheHelpNamesTheLanesOwnBrokerAddress) {
  for (const auto& [lane, address] : {std::pair{ORVRuntimeLane::production, "http://127.0.0.1:47381"},
                                      std::pair{ORVRuntimeLane::development, "http://127.0.0.1:47382"}}) {
    window.reset();
    useLane(lane);
    resetModel();
    GeneralSettingsPane* pane = makePane();
    auto* rule = pane->findChild<SettingsHelpText*>(QStringLiteral("orv-settings-broker-rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->text(), QStringLiteral("ORV only trusts this app's local loopback broker at ") +
                                QString::fromLatin1(address) +
                                QStringLiteral(" or the equivalent localhost address. Remote and tunnel URLs are "
                                               "rejected here."));
  }
}

TEST_F(GeneralPane, IdentityRowsFollowTheBuildAndEachValueCopiesWhole) {
  useLane(ORVRuntimeLane::production);
  fakes.infoDictionary["CFBundleShortVersionString"] = std::string("1.4.0");
  fakes.infoDictionary["CFBundleVersion"] = std::string("52");
  GeneralSettingsPane* pane = makePane();
  auto* grid = pane->findChild<SettingsKeyValueGrid*>(QStringLiteral("orv-settings-identity"));
  ASSERT_NE(grid, nullptr);
  const SettingsKeyValueGrid::Rows expected = {
      {QStringLiteral("App"), QStringLiteral("Orvane")},
      {QStringLiteral("Version"), QStringLiteral("v1.4.0 (") +
                                      QString::fromStdString(services().appMetadata.channel()) +
                                      QStringLiteral(", build 52)")},
      {QStringLiteral("Bundle ID"), QStringLiteral("com.orvane.mac")},
      {QStringLiteral("Build ID"), QStringLiteral("1.4.0+52")},
      {QStringLiteral("Source SHA"), QStringLiteral("unknown")},
  };
  EXPECT_EQ(grid->rows(), expected);
  EXPECT_EQ(grid->valueText(4)->accessibleName(), QStringLiteral("Source SHA: unknown"));

  // A value longer than two lines shows its start and its end; the copy takes all of it.
  const QString longBuild =
      QStringLiteral("build-start-") + QString(180, QLatin1Char('x')) + QStringLiteral("-build-end");
  fakes.infoDictionary["ORVBuildId"] = longBuild.toStdString();
  window.reset();
  resetModel();
  pane = makePane();
  pane->show();
  test::settleLayouts();
  grid = pane->findChild<SettingsKeyValueGrid*>(QStringLiteral("orv-settings-identity"));
  SettingsText* value = grid->valueText(3);
  const QStringList lines = value->displayedText().split(QLatin1Char('\n'));
  EXPECT_EQ(lines.size(), 2);
  const QString shown = lines.join(QString());
  EXPECT_TRUE(shown.startsWith(QStringLiteral("build-start-"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("-build-end"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(shown.size(), longBuild.size());
  EXPECT_EQ(value->height(), value->heightForWidth(value->width())) << "both lines have their room";

  QMenu* menu = value->makeContextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Copy Value"));
  menu->actions().front()->trigger();
  EXPECT_EQ(fakes.clipboard->texts, QStringList{longBuild});
  delete menu;
}

TEST_F(GeneralPane, ReadsInEveryAppearance) {
  useLane(ORVRuntimeLane::production);
  fakes.infoDictionary["ORVSourceSha"] = std::string("3f9c2a71be04d5e6f7a8");
  SettingsWindowRoot root(model(), services());
  QObject::connect(&root, &SettingsWindowRoot::appearanceChanged, &AppAppearance::apply);
  root.resize(680, 720);
  test::shootInEveryAppearance(root, QStringLiteral("shell-settings-general"));
}

}  // namespace
}  // namespace orv
