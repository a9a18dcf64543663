/*
 * Drives a hover highlight on a shown 200-by-30 widget with enter and leave events sent straight
 * to it. With reduced motion, progress must switch between 0 and 1 at once. Otherwise a 120 ms
 * ease-in-out animation must carry it. Hiding and showing the widget again must reset it to rest.
 */
#include "app/design/HoverHighlight.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace orv {
namespace {

class HoverHighlightTest : public testing::Test {
 protected:
  void SetUp() override {
    row_ = std::make_unique<QWidget>();
    row_->resize(200, 30);
    // Shown before the highlight is attached, so the show that resets a highlight to rest has
    // already happened before any test sends events.
    row_->show();
    highlight_ = hoverHighlight(row_.get(), {.cornerRadius = 8, .strength = 0.06});
  }
  void enter() {
    // Sent directly, with no real pointer, so the highlight sees the enter at once. The local,
    // window and screen positions are all (5, 5), which lies inside the row.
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
  EXPECT_EQ(animation->duration(), 120);
  EXPECT_LT(highlight_->progress(), 1);
  // Ease in and out: slow at both ends, half way at half time.
  const QEasingCurve curve = animation->easingCurve();
  EXPECT_LT(curve.valueForProgress(0.2), 0.2);
  EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 0.01);
  EXPECT_GT(curve.valueForProgress(0.8), 0.8);
  // Jumping to the full 120 ms ends the animation and puts progress at 1 without waiting in real
  // time.
  const_cast<QVariantAnimation*>(animation)->setCurrentTime(120);
  EXPECT_EQ(highlight_->progress(), 1);

  // Leaving mid-way fades back from where it stands.
  leave();
  ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
  // The fade back starts from the progress at the moment of leaving, which is 1 here because the
  // animation was already moved to its end.
  EXPECT_EQ(animation->startValue().toReal(), 1);
  EXPECT_EQ(animation->endValue().toReal(), 0);
}

TEST_F(HoverHighlightTest, ShowingAgainStartsAtRest) {
  highlight_->setReduceMotion(true);
  enter();
  // Hiding and showing after an enter clears hover and progress but keeps the radius and strength
  // the highlight was made with.
  row_->hide();
  row_->show();
  EXPECT_FALSE(highlight_->hovering());
  EXPECT_EQ(highlight_->progress(), 0);
  EXPECT_EQ(highlight_->cornerRadius(), 8);
  EXPECT_EQ(highlight_->strength(), 0.06);
}

}  // namespace
}  // namespace orv
