/*
 * Walks Qt's accessibility tree to list the visible controls a user can act on under a widget, and
 * records focus events. The control list comes from a recursive walk down from the widget's
 * interface, and the unnamed list filters it. FocusEventRecorder installs a global update handler
 * that writes into the file-level `heard` vector and turns on platform accessibility so Qt sends
 * events. Its destructor undoes both, which is why only one recorder may exist at a time.
 */
#include "tests/support/AccessibleControls.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QMenu>
#include <QMetaEnum>
#include <QWidget>

#include <ostream>
#include <utility>

namespace orv::test {

namespace {

// Nodes with other roles are left out of the list, but their children are still searched.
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
  // A null or invalid interface ends this branch of the walk.
  if (node == nullptr || !node->isValid()) return;
  const QAccessible::State state = node->state();
  // An invisible node is skipped together with its whole subtree, so controls inside a hidden
  // container are not listed.
  if (state.invisible) return;
  if (isActionable(node->role())) {
    QObject* object = node->object();
    // The role is stored as its enum key name, such as "PushButton". The object name is empty when
    // the interface has no QObject.
    found.append({.role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
                  .name = node->text(QAccessible::Name),
                  .objectName = object ? object->objectName() : QString()});
  }
  for (int index = 0; index < node->childCount(); ++index) collect(node->child(index), found);
}

// Null whenever no recorder exists; events that arrive then are dropped.
std::vector<FocusEventRecorder::Focus>* heard = nullptr;

// A menu is read by its title, which its interface does not give as its name.
QString containerName(QAccessibleInterface& container) {
  const QString name = container.text(QAccessible::Name);
  const auto* menu = qobject_cast<const QMenu*>(container.object());
  // The menu's title is used only when the name is empty and the container is a QMenu.
  return name.isEmpty() && menu != nullptr ? menu->title() : name;
}

void recordFocus(QAccessibleEvent* event) {
  // The handler receives every accessibility update, but only Focus events are kept.
  if (heard == nullptr || event->type() != QAccessible::Focus) return;
  QAccessibleInterface* focus = event->accessibleInterface();
  if (focus == nullptr) return;
  // The parent of an invalid interface is never asked. Such an entry is recorded as "(nowhere)"
  // and not focused.
  QAccessibleInterface* container = focus->isValid() ? focus->parent() : nullptr;
  heard->push_back({.name = focus->text(QAccessible::Name),
                    .within = container != nullptr ? containerName(*container) : QStringLiteral("(nowhere)"),
                    .focused = focus->isValid() && focus->state().focused});
}

// The platform's accessibility, which says whether assistive technology listens.
QPlatformAccessibility* platformAccessibility() {
  // With no platform integration there is nothing to switch on or off.
  QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
  return integration != nullptr ? integration->accessibility() : nullptr;
}

}  // namespace

FocusEventRecorder::FocusEventRecorder() {
  // The vector exists before the handler is installed, so the first event already has somewhere to
  // go.
  heard = new std::vector<Focus>();
  QAccessible::installUpdateHandler(recordFocus);
  if (QPlatformAccessibility* accessibility = platformAccessibility()) accessibility->setActive(true);
}

FocusEventRecorder::~FocusEventRecorder() {
  // The handler is removed before the vector is deleted, so no late event writes into freed
  // memory.
  if (QPlatformAccessibility* accessibility = platformAccessibility()) accessibility->setActive(false);
  QAccessible::installUpdateHandler(nullptr);
  delete std::exchange(heard, nullptr);
}

// Leaves an empty vector behind, so the next take returns only newer events.
std::vector<FocusEventRecorder::Focus> FocusEventRecorder::take() { return std::exchange(*heard, {}); }

void PrintTo(const FocusEventRecorder::Focus& focus, std::ostream* out) {
  *out << focus.within.toStdString() << ": " << focus.name.toStdString() << (focus.focused ? "" : " (not focused)");
}

QList<AccessibleControl> accessibleControls(QWidget& root) {
  QList<AccessibleControl> found;
  collect(QAccessible::queryAccessibleInterface(&root), found);
  return found;
}

QStringList unnamedControls(QWidget& root) {
  QStringList unnamed;
  for (const AccessibleControl& control : accessibleControls(root)) {
    // A name of only whitespace counts as missing. Each line is the role, a space, then the object
    // name.
    if (control.name.trimmed().isEmpty()) unnamed << control.role + QLatin1Char(' ') + control.objectName;
  }
  return unnamed;
}

}  // namespace orv::test
