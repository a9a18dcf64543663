/*
 * Turns a close of a guarded window into a hide. `guard` tags the window with a property that
 * points at this guard, turns off delete-on-close and installs the guard as its event filter. From
 * then on, each close event of a widget goes through `windowShouldClose`, which hides the window
 * and refuses the close.
 */
#include "app/shell/MainWindowCloseGuard.h"

#include <QCloseEvent>
#include <QVariant>
#include <QWidget>

namespace orv {

namespace {
constexpr char kGuardedProperty[] = "orvCloseGuard";
}

bool MainWindowCloseGuard::windowShouldClose(QWidget& window) {
  window.hide();
  return false;
}

void MainWindowCloseGuard::guard(QWidget& window) {
  // The property records which guard already watches this window, so a repeat call returns before
  // changing any attribute or filter.
  if (window.property(kGuardedProperty).value<QObject*>() == this) return;
  window.setProperty(kGuardedProperty, QVariant::fromValue<QObject*>(this));
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.installEventFilter(this);
}

bool MainWindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
  // Other events, and close events of objects that are not widgets, pass to the base filter
  // unchanged.
  if (event->type() != QEvent::Close || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* window = static_cast<QWidget*>(watched);
  if (!windowShouldClose(*window)) event->ignore();
  // Returning true consumes the close event, so the window never handles it; the ignore before it
  // marks the close as refused.
  return true;
}

}  // namespace orv
