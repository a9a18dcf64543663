#include "tests/support/AccessibleControls.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMetaEnum>
#include <QWidget>

namespace orv::test {

namespace {

bool isActionable(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab: return true;
    default: return false;
  }
}

void collect(QAccessibleInterface* node, QList<AccessibleControl>& found) {
  if (node == nullptr || !node->isValid()) return;
  const QAccessible::State state = node->state();
  if (state.invisible) return;
  if (isActionable(node->role())) {
    QObject* object = node->object();
    found.append({.role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
                  .name = node->text(QAccessible::Name),
                  .objectName = object ? object->objectName() : QString()});
  }
  for (int index = 0; index < node->childCount(); ++index) collect(node->child(index), found);
}

}  // namespace

QList<AccessibleControl> accessibleControls(QWidget& root) {
  QList<AccessibleControl> found;
  collect(QAccessible::queryAccessibleInterface(&root), found);
  return found;
}

QStringList unnamedControls(QWidget& root) {
  QStringList unnamed;
  for (const AccessibleControl& control : accessibleControls(root)) {
    if (control.name.trimmed().isEmpty()) unnamed << control.role + QLatin1Char(' ') + control.objectName;
  }
  return unnamed;
}

}  // namespace orv::test
