#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/sidebar/ConnectorListRowState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Every text of the sidebar besides its rows' own and the status footer's.
namespace ORVSidebarText {
inline constexpr std::string_view brandTitle = "Orvane";
inline constexpr std::string_view brandSubtitle = "Local-first agent keys";
inline constexpr std::string_view brandHelp = "Go Home — Orvane overview";
inline constexpr std::string_view brandAccessibilityLabel = "Go Home";
inline constexpr std::string_view searchPrompt = "Search apps";

inline constexpr std::string_view homeTitle = "Home";
inline constexpr std::string_view homeSymbol = "house.fill";
inline constexpr std::string_view homeHint = "Home. Shows the Orvane overview";
inline constexpr std::string_view agentKeysTitle = "Agent Keys";
inline constexpr std::string_view agentKeysSymbol = "key.fill";
inline constexpr std::string_view agentKeysHintSuffix = ". Shows active agent keys and setup options";
inline constexpr std::string_view advancedTitle = "Advanced";
inline constexpr std::string_view advancedSymbol = "slider.horizontal.3";
inline constexpr std::string_view advancedHint = "Advanced. Shows advanced controls and recovery tools";

inline constexpr std::string_view appsSectionTitle = "Apps";
inline constexpr std::string_view moreAppsHint = "Use Home to connect more apps";
inline constexpr std::string_view appHintShows = ". Shows ";
inline constexpr std::string_view appHintDetails = " connection details";

inline constexpr std::string_view catalogNotLoaded =
    "App catalog not loaded. Refresh ORV or use Home to repair the local service.";
inline constexpr std::string_view unlockToLoad = "Unlock the vault to load apps";
inline constexpr std::string_view loadingApps = "Loading apps from the local service...";
inline constexpr std::string_view searchingApps = "Searching apps...";

// The apps the sidebar lists with no search, in this order, as far as the catalogue has them.
inline constexpr std::string_view pinnedConnectorIDs[] = {"github", "telegram"};
}  // namespace ORVSidebarText

// What the sidebar reads of the model, and the window's selection.
struct ORVSidebarInputs {
  std::vector<ConnectorSummary> connectors{};
  std::vector<ConnectorSummary> filteredConnectors{};
  std::vector<ConnectionSummary> connections{};
  std::string providerSearch{};
  bool serviceHealthyAndVerified = false;
  bool operatorLocked = false;
  bool isRefreshing = false;
  int64_t activeMasterKeysCount = 0;
  std::optional<SidebarItem> selection = SidebarItem::home();

  using Faces = ModelFaces<const ServiceFace, const VaultSessionFace, const ConnectionsFace, const AgentKeysFace>;
  static ORVSidebarInputs read(Faces model, const std::optional<SidebarItem>& selection);
};

// One button of the sidebar: highlighted only while the selection equals its item exactly.
struct SidebarNavItemState {
  SidebarItem item;
  std::string accessibilityLabel;
  std::string accessibilityHint;
  bool selected = false;

  friend bool operator==(const SidebarNavItemState&, const SidebarNavItemState&) = default;
};

// A fixed destination: a symbol and a title, and for Agent Keys the number of active keys.
struct SidebarDestinationState {
  SidebarNavItemState nav;
  std::string title;
  std::string symbol;
  // Absent: no number on the right.
  std::optional<std::string> count{};

  friend bool operator==(const SidebarDestinationState&, const SidebarDestinationState&) = default;
};

// An app row; read out as the row's own label.
struct SidebarAppState {
  SidebarNavItemState nav;
  ConnectorListRowState row;

  friend bool operator==(const SidebarAppState&, const SidebarAppState&) = default;
};

// What the sidebar shows: Home, Agent Keys and Advanced, then either the app rows (and perhaps the hint
// to use Home for more) or one line saying why there are none.
struct ORVSidebarState {
  std::vector<SidebarDestinationState> destinations;
  std::vector<SidebarAppState> apps;
  bool showsMoreAppsHint = false;
  // Shown in place of the rows; absent while rows show.
  std::optional<std::string> appsEmptyText{};
  std::string searchText{};
  std::string appsSectionTitle{};

  friend bool operator==(const ORVSidebarState&, const ORVSidebarState&) = default;

  using Inputs = ORVSidebarInputs;
  static ORVSidebarState make(const ORVSidebarInputs& inputs);

  // The app rows as drawn, without their highlight: a new selection alone moves the highlight and
  // keeps the rows.
  std::vector<SidebarAppState> appRows() const;

  // The apps listed: every match while the trimmed search text is not empty; else the pinned apps
  // found, in pinned order; else the first 4 of the catalogue.
  static std::vector<ConnectorSummary> sidebarConnectors(std::string_view providerSearch,
                                                         const std::vector<ConnectorSummary>& filteredConnectors);
  // The line shown when no rows are.
  static std::string sidebarAppsEmptyText(std::string_view providerSearch, bool serviceHealthyAndVerified,
                                          bool operatorLocked, bool isRefreshing);
  static std::string agentKeysAccessibilityLabel(int64_t activeMasterKeysCount);
};

}  // namespace orv
