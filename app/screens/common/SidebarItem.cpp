/*
 * Holds the shared sidebar selection and signals only on real change.
 */
#include "app/screens/common/SidebarItem.h"

namespace orv {

void SidebarSelection::set(std::optional<SidebarItem> value) {
  if (value == value_) return;
  value_ = std::move(value);
  emit changed();
}

}  // namespace orv
