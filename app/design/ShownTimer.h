#pragma once

#include <QBasicTimer>
#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace orv {

// The periodic tick of a view's looping animation (a spinner), running only while its owner wants it
// and the view is on screen: a spinner in a hidden row, a pane not shown or a minimised window wakes
// nothing. Every looping animation of the screens ticks through one of these.
class ShownTimer : public QObject {
  Q_OBJECT
 public:
  // Ticks every `interval` while wanted and `view` is shown; owned by `parent`, which `view` must
  // outlive (the view itself, or an object it owns).
  ShownTimer(QWidget* view, std::chrono::milliseconds interval, std::function<void()> onTick, QObject* parent);

  bool wanted() const { return wanted_; }
  void setWanted(bool wanted);
  // Whether the timer runs now.
  bool isTicking() const { return timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void follow();

  std::chrono::milliseconds interval_;
  std::function<void()> onTick_;
  bool wanted_ = false;
  // Shown and hidden events, not isVisible(): a minimised window hides its widgets with spontaneous
  // events that leave them "visible".
  bool shown_;
  QBasicTimer timer_;
};

}  // namespace orv
