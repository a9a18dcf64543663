#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace orv::test {

// One control a user can act on (press, tick, type into, pick from), as assistive technology reads it
// through Qt's accessibility interface.
struct AccessibleControl {
  QString role;
  QString name;
  // The widget's object name, to tell a failing control apart.
  QString objectName;
};

// Every visible actionable control under `root`, in the order the accessibility tree lists them.
QList<AccessibleControl> accessibleControls(QWidget& root);

// The visible actionable controls under `root` that have no accessible name, one line each.
QStringList unnamedControls(QWidget& root);

}  // namespace orv::test
