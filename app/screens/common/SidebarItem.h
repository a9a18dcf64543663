#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace orv {

// One destination of the main window's native shell: Home, the agent keys screen, the advanced screen
// or the screen of one app. Compared (and hashed) by case and connector id.
struct SidebarItem {
  enum class Kind { connector, home, agentKeys, advanced };

  Kind kind = Kind::home;
  // The app's connector id; empty for every other case.
  std::string connectorID{};

  static SidebarItem home() { return {Kind::home}; }
  static SidebarItem agentKeys() { return {Kind::agentKeys}; }
  static SidebarItem advanced() { return {Kind::advanced}; }
  static SidebarItem connector(std::string id) { return {Kind::connector, std::move(id)}; }

  friend bool operator==(const SidebarItem&, const SidebarItem&) = default;
};

// The window's selection as the views share it: the root view owns one and hands it to the sidebar
// and the screens, which read and set it. No selection is shown like Home but highlights nothing.
class SidebarSelection final : public QObject {
  Q_OBJECT
 public:
  explicit SidebarSelection(std::optional<SidebarItem> initial = SidebarItem::home(), QObject* parent = nullptr)
      : QObject(parent), value_(std::move(initial)) {}

  const std::optional<SidebarItem>& value() const { return value_; }
  // Announces `changed` only when the value differs.
  void set(std::optional<SidebarItem> value);

 signals:
  void changed();

 private:
  std::optional<SidebarItem> value_;
};

}  // namespace orv

template <>
struct std::hash<orv::SidebarItem> {
  std::size_t operator()(const orv::SidebarItem& item) const noexcept {
    return std::hash<std::string>{}(item.connectorID) * 31 + static_cast<std::size_t>(item.kind);
  }
};
