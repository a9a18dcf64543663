#pragma once

#include <QAccessible>

class QWidget;

namespace orv {

// Gives `widget` the role `role` for assistive technology, where its class would report a plain group
// (an overlay drawn inside the window that acts as a dialog). Call it before the widget is first shown:
// the role is read once.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

}  // namespace orv
