/*
 * Checks that each spinning widget ticks only while it and its window are shown: a
 * ProgressSpinner, a LabelButton in flight and a busy SettingsButton. TimerEventCounter is an
 * application-wide event filter that counts timer events delivered to the row or any descendant,
 * whoever started the timer. Each case builds its widget into a row and returns a probe for its
 * ticking state. The loop then hides and shows the row and the window in turn, checking both the
 * probe and the counted events.
 */
#include "app/design/InFlightSpinner.h"
#include "app/design/LabelButton.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/SettingsButton.h"
#include "app/design/ShownTimer.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Counts the timer events that reach `subtree` or anything under it, whoever started the timer.
class TimerEventCounter : public QObject {
 public:
  explicit TimerEventCounter(const QObject* subtree) : subtree_(subtree) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      // Walks up the parent chain, so an event for the row or anything under it counts once.
      for (const QObject* object = watched; object; object = object->parent()) {
        if (object == subtree_) {
          ++count;
          break;
        }
      }
    }
    // Never consumes the event, so counting does not stop the timers it sees.
    return QObject::eventFilter(watched, event);
  }

 private:
  const QObject* subtree_;
};

// A spinning widget of the design system, put into `row` with its spinner wanted; answers whether it ticks.
struct SpinningCase {
  std::string name;
  // make builds the widget into the row and returns the closure that reports whether its spinner
  // ticks.
  std::function<std::function<bool()>(QWidget* row)> make;
};

// Long enough for several turns of a spinner that were running.
constexpr int kQuietMilliseconds = 4 * InFlightSpinner::kTurnInterval.count();

TEST(ShownTimer, ASpinnerTurnsOnlyWhileItsRowIsShown) {
  const SpinningCase cases[] = {
      {"progress spinner",
       [](QWidget* row) -> std::function<bool()> {
         auto* spinner = new ProgressSpinner(row);
         row->layout()->addWidget(spinner);
         // The spinner turns through its graphics effect, so the probe reads that effect's turning
         // state.
         const auto* effect = qobject_cast<InFlightSpinner*>(spinner->graphicsEffect());
         return [effect] { return effect->turning().isTicking(); };
       }},
      {"label button in flight",
       [](QWidget* row) -> std::function<bool()> {
         auto* button = new LabelButton(u"Refresh"_s, {.systemImage = u"arrow.clockwise"_s}, row);
         row->layout()->addWidget(button);
         button->setInFlight(true);
         // For a LabelButton the effect sits on its label, not on the button itself.
         const auto* effect = qobject_cast<InFlightSpinner*>(button->label()->graphicsEffect());
         return [effect] { return effect->turning().isTicking(); };
       }},
      {"busy settings button",
       [](QWidget* row) -> std::function<bool()> {
         auto* button = new SettingsButton(u"Enable"_s, u"lock.fill"_s, row);
         row->layout()->addWidget(button);
         button->setBusy(true);
         return [button] { return button->turning().isTicking(); };
       }},
  };
  for (const SpinningCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QWidget;
    new QHBoxLayout(row);
    layout->addWidget(row);
    const std::function<bool()> ticking = testCase.make(row);
    // The row is hidden before the window is first shown, so the spinner is never visible before
    // the quiet check.
    row->hide();
    window.show();
    // Counting starts only after this setup, so anything from construction is not counted.
    const TimerEventCounter timers(row);

    QTest::qWait(kQuietMilliseconds);
    EXPECT_FALSE(ticking());
    // No timer event may reach the hidden row during a wait of four turn intervals.
    EXPECT_EQ(timers.count, 0);

    row->show();
    EXPECT_TRUE(ticking());
    // Two real timer events, waited for up to 5000 ms, show the timer fires and not only reports
    // ticking.
    EXPECT_TRUE(test::waitUntil([&] { return timers.count >= 2; }, 5000));

    // Hidden with its window (as when the window closes or is minimised), then with its row.
    window.hide();
    EXPECT_FALSE(ticking());
    window.show();
    EXPECT_TRUE(ticking());
    row->hide();
    EXPECT_FALSE(ticking());
    // The count is snapshotted after hiding; it must not rise over another quiet wait.
    const int turned = timers.count;
    QTest::qWait(kQuietMilliseconds);
    EXPECT_EQ(timers.count, turned);
  }
}

}  // namespace
}  // namespace orv
