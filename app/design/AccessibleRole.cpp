/*
 * Stores a role as a widget property, and a factory installed on first use turns any widget
 * carrying that property into a QAccessibleWidget that reports it.
 */
#include "app/design/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace orv {

namespace {

constexpr const char* kRoleProperty = "orvAccessibleRole";

QAccessibleInterface* roleFromProperty(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QVariant role = widget->property(kRoleProperty);
  // Returning null for widgets without the property lets Qt fall back to its usual interface for
  // them.
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  // The static's initializer runs once, so the factory is installed exactly once.
  static const bool installed = [] {
    QAccessible::installFactory(roleFromProperty);
    return true;
  }();
  (void)installed;
  widget->setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace orv
