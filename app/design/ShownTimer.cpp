/*
 * Runs a periodic callback only while the owner wants it (setWanted) and the watched view is
 * shown; the view's show and hide events, caught by an event filter, and each setWanted call all
 * go through follow, which starts or stops the one timer.
 */
#include "app/design/ShownTimer.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>

namespace orv {

ShownTimer::ShownTimer(QWidget* view, std::chrono::milliseconds interval, std::function<void()> onTick, QObject* parent)
    : QObject(parent), interval_(interval), onTick_(std::move(onTick)), shown_(view->isVisible()) {
  view->installEventFilter(this);
}

void ShownTimer::setWanted(bool wanted) {
  wanted_ = wanted;
  follow();
}

bool ShownTimer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
    shown_ = event->type() == QEvent::Show;
    follow();
  }
  return QObject::eventFilter(watched, event);
}

void ShownTimer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) {
    QObject::timerEvent(event);
    return;
  }
  onTick_();
}

void ShownTimer::follow() {
  if (!wanted_ || !shown_) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    timer_.start(static_cast<int>(interval_.count()), this);
  }
}

}  // namespace orv
