/*
 * Walks up from a control's parents and gives the keyboard focus to the nearest one that accepts
 * click focus, stopping at the control's window.
 */
#include "app/screens/common/KeyboardHandOff.h"

#include <QWidget>

namespace orv {

void handKeyboardToContainer(QWidget& control) {
  if (!control.hasFocus()) return;
  for (QWidget* container = control.parentWidget(); container != nullptr; container = container->parentWidget()) {
    if (container->focusPolicy() & Qt::ClickFocus) {
      container->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (container->isWindow()) return;
  }
}

}  // namespace orv
