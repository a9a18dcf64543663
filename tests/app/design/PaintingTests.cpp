#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVCard.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdlib>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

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
  rowLayout->addWidget(styledLabel(u"Row in a card"_s, textFont(TextStyle::title), BrandPalette::amber));
  contentLayout->addWidget(row);
  auto* button = new LabelButton(u"Check Again"_s, {.systemImage = u"arrow.clockwise"_s});
  contentLayout->addWidget(button);
  if (effects) {
    hoverHighlight(row, {.cornerRadius = 8, .strength = 0.06});
    button->setInFlight(true);
    button->setInFlight(false);
  }
  layout->addWidget(new ORVCard({.padding = 18, .radius = 12}, content));
  window.resize(400, 240);
  window.show();
  test::settleLayouts();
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
      differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
    }
  }
  EXPECT_LT(differing, 20);
}

}  // namespace
}  // namespace orv
