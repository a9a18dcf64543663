// The start-up splash: its mark, its text and what it reads as to assistive technology.
#include "app/design/SymbolImage.h"
#include "app/screens/root/SplashView.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(SplashView, TheMarkIsTheApplicationsIconElseTheKeySymbol) {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::red);
  const struct {
    const char* name;
    QIcon icon;
  } cases[] = {{"splash", QIcon()}, {"splash-app-icon", QIcon(pixmap)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool hasIcon = !c.icon.isNull();
    EXPECT_EQ(SplashViewState::make(hasIcon).markSymbol.has_value(), !hasIcon);

    SplashView splash(c.icon);
    splash.resize(720, 560);
    test::saveScreenshot(splash, QString::fromLatin1(c.name));
    EXPECT_EQ(splash.accessibleName(), u"Orvane is starting"_s);
    const auto* text = splash.findChild<QLabel*>(u"orv-splash-text"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), u"Starting\u2026"_s);
    const auto* symbol = splash.findChild<SymbolImage*>(u"orv-splash-symbol"_s);
    EXPECT_EQ(symbol != nullptr, !hasIcon);
    if (symbol) {
      EXPECT_EQ(symbol->symbol(), u"key.fill"_s);
    }
    const auto* mark = splash.findChild<QWidget*>(u"orv-splash-mark"_s);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->size(), QSize(88, 88));
  }
  // With no icon set for the application, the running application's splash shows the symbol.
  if (QApplication::windowIcon().isNull()) {
    EXPECT_EQ(SplashView().state().markSymbol, std::optional<std::string>("key.fill"));
  }
}

}  // namespace
}  // namespace orv
