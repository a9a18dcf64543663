/*
 * Checks that putting a label button in flight draws a spinner through a graphics effect on its
 * label. The button's size, size hint and label geometry must stay exactly as they were. Turning
 * it off must stop the spinner and restore the resting image pixel for pixel.
 */
#include "app/design/InFlightSpinner.h"
#include "app/design/LabelButton.h"
#include "app/design/ShownTimer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

TEST(InFlightSpinner, HidesTheLabelButKeepsItsSize) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new LabelButton(u"Repair & Restart"_s, {.systemImage = u"wrench.adjustable.fill"_s});
  layout->addWidget(button);
  window.show();
  // Layouts settle before the sizes and the resting image are taken, so every later comparison
  // starts from final geometry.
  test::settleLayouts();
  const QSize buttonSize = button->size();
  const QSize hint = button->sizeHint();
  const QRect labelGeometry = button->label()->geometry();
  const QImage resting = button->grab().toImage();

  button->setInFlight(true);
  test::settleLayouts();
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
  EXPECT_TRUE(spinner->turning().isTicking());

  // The same spinner serves every later change; turning it off shows the label again.
  EXPECT_EQ(inFlightSpinner(button->label(), false), spinner);
  test::settleLayouts();
  EXPECT_FALSE(button->inFlight());
  EXPECT_FALSE(spinner->turning().isTicking());
  EXPECT_EQ(button->label()->geometry(), labelGeometry);
  EXPECT_EQ(button->grab().toImage(), resting);
}

}  // namespace
}  // namespace orv
