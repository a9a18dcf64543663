/*
 * Matches each top-level window, in creation order, to its widget, then raises and activates the
 * plain windows and dialogs, optionally showing hidden plain windows again; the last one handled
 * ends up active.
 */
#include "app/design/WindowFronting.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orv {

void bringWindowsForward(HiddenWindows hidden) {
  // Only a QApplication has widgets; under any other application object there is nothing to bring
  // forward.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  const QWidgetList widgets = QApplication::topLevelWidgets();
  // In the order the windows were made, which the widget list does not keep.
  for (const QWindow* handle : QGuiApplication::topLevelWindows()) {
    const auto found = std::find_if(widgets.begin(), widgets.end(),
                                    [handle](const QWidget* widget) { return widget->windowHandle() == handle; });
    // A window that no top-level widget owns is skipped.
    if (found == widgets.end()) continue;
    QWidget* window = *found;
    if (window->objectName() == QLatin1String("orv.auxiliary.window")) continue;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) continue;
    if (!window->isVisible()) {
      if (hidden == HiddenWindows::stayHidden || type != Qt::Window) continue;
      window->show();
    }
    window->raise();
    window->activateWindow();
  }
}

}  // namespace orv
