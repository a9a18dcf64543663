/*
 * Builds the sidebar's view state from one snapshot of the model. read copies the catalogue, the
 * filtered matches, the connections, the search text, the service, vault and key flags and the
 * selection into ORVSidebarInputs. make turns those into the three fixed destinations, then either
 * the app rows or one line saying why there are none, plus the section title. sidebarConnectors
 * picks the apps to list, sidebarAppsEmptyText picks the empty line and
 * agentKeysAccessibilityLabel puts the key count into the Agent Keys label. Apart from read, each
 * works only on its arguments and the text constants.
 */
#include "app/screens/sidebar/ORVSidebarState.h"

#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ConnectorLists.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "support/Text.h"

#include <algorithm>
#include <cctype>

namespace orv {

using namespace ORVSidebarText;

namespace {

// The search text as every sidebar rule reads it; its letter case is kept.
std::string searchOf(std::string_view providerSearch) { return trimmed(providerSearch); }

// Works one byte at a time, so only single-byte characters can change case: "Apps" becomes "APPS".
// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values.
std::string asciiUpper(std::string_view text) {
  std::string upper(text);
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

SidebarNavItemState navItem(SidebarItem item, std::string label, std::string hint,
                            const std::optional<SidebarItem>& selection) {
  // Comparing the optional with a value is false while the selection is empty, so then no button
  // is highlighted.
  const bool selected = selection == item;
  return {std::move(item), std::move(label), std::move(hint), selected};
}

}  // namespace

// Copies each value make needs, so make itself never touches the model.
ORVSidebarInputs ORVSidebarInputs::read(Faces model, const std::optional<SidebarItem>& selection) {
  return {
      .connectors = model.connectionsFace().connectors(),
      .filteredConnectors = model.connectionsFace().filteredConnectors(),
      .connections = model.connectionsFace().connections(),
      .providerSearch = model.connectionsFace().providerSearch(),
      .serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified(),
      .operatorLocked = model.vaultFace().operatorLocked(),
      .isRefreshing = model.serviceFace().isRefreshing(),
      .activeMasterKeysCount = model.keysFace().activeMasterKeysCount(),
      .selection = selection,
  };
}

// Two states that differ only in the selection give equal results here. For example, moving from
// Home to a GitHub row flips apps[i].nav.selected, but appRows() stays the same.
std::vector<SidebarAppState> ORVSidebarState::appRows() const {
  std::vector<SidebarAppState> rows = apps;
  for (SidebarAppState& row : rows) row.nav.selected = false;
  return rows;
}

std::vector<ConnectorSummary> ORVSidebarState::sidebarConnectors(std::string_view providerSearch,
                                                                 const std::vector<ConnectorSummary>& filtered) {
  // Any non-blank search lists every filtered match, with no cap. With a blank search, the pinned
  // ids are looked up in the filtered list.
  if (!searchOf(providerSearch).empty()) return filtered;
  std::vector<ConnectorSummary> pinned;
  for (std::string_view id : pinnedConnectorIDs) {
    // A repeated id gives its first entry.
    if (auto found = ConnectorLists::withID(filtered, id)) pinned.push_back(std::move(*found));
  }
  // This is the fallback when no pinned id is found: the first four filtered entries, or all of
  // them if there are fewer. With 6 entries and neither pinned id, the first 4 are listed; with 3,
  // all 3 are.
  if (!pinned.empty()) return pinned;
  return {filtered.begin(), filtered.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(filtered.size(), 4))};
}

std::string ORVSidebarState::sidebarAppsEmptyText(std::string_view providerSearch, bool serviceHealthyAndVerified,
                                                  bool operatorLocked, bool isRefreshing) {
  const std::string search = searchOf(providerSearch);
  // With a blank search the line explains the empty catalogue, checked in this order: service off,
  // vault locked, still refreshing. A healthy, unlocked, idle service with no apps also reads as
  // catalogNotLoaded.
  if (search.empty()) {
    if (!serviceHealthyAndVerified) return std::string(catalogNotLoaded);
    if (operatorLocked) return std::string(unlockToLoad);
    if (isRefreshing) return std::string(loadingApps);
    return std::string(catalogNotLoaded);
  }
  // The search is trimmed but its case is kept: "  Git " gives No apps match "Git".
  const std::string noMatch = "No apps match \"" + search + "\"";
  if (!serviceHealthyAndVerified) return noMatch + " yet. Turn on the service to load apps.";
  if (operatorLocked) return noMatch + " yet. Unlock the vault to load apps.";
  if (isRefreshing) return std::string(searchingApps);
  return noMatch;
}

std::string ORVSidebarState::agentKeysAccessibilityLabel(int64_t activeMasterKeysCount) {
  // A count of zero or less gives the bare title; 3 gives "Agent Keys, 3 active".
  if (activeMasterKeysCount < 1) return std::string(agentKeysTitle);
  return std::string(agentKeysTitle) + ", " + std::to_string(activeMasterKeysCount) + " active";
}

ORVSidebarState ORVSidebarState::make(const ORVSidebarInputs& inputs) {
  ORVSidebarState state;
  const std::string keysLabel = agentKeysAccessibilityLabel(inputs.activeMasterKeysCount);
  // The order is Home, Agent Keys, Advanced. The Agent Keys label and hint both start from
  // keysLabel, and its count badge appears only for one or more active keys.
  state.destinations = {
      {navItem(SidebarItem::home(), std::string(homeTitle), std::string(homeHint), inputs.selection),
       std::string(homeTitle), std::string(homeSymbol)},
      {navItem(SidebarItem::agentKeys(), keysLabel, keysLabel + std::string(agentKeysHintSuffix), inputs.selection),
       std::string(agentKeysTitle), std::string(agentKeysSymbol),
       inputs.activeMasterKeysCount >= 1 ? std::optional(std::to_string(inputs.activeMasterKeysCount)) : std::nullopt},
      {navItem(SidebarItem::advanced(), std::string(advancedTitle), std::string(advancedHint), inputs.selection),
       std::string(advancedTitle), std::string(advancedSymbol)},
  };

  const std::vector<ConnectorSummary> listed = sidebarConnectors(inputs.providerSearch, inputs.filteredConnectors);
  // Rows need a non-empty catalogue and a non-empty listing. Otherwise apps stays empty,
  // showsMoreAppsHint stays false and the empty line is set instead.
  if (!inputs.connectors.empty() && !listed.empty()) {
    for (const ConnectorSummary& connector : listed) {
      // The row's connected count comes from the connections whose connector matches this
      // connector's id.
      ConnectorListRowState row =
          ConnectorListRowState::make(connector, ConnectorLists::connectedCount(inputs.connections, connector.id));
      // The hint reads as the row label, then ". Shows ", the display name, and " connection
      // details".
      std::string hint =
          row.accessibilityLabel + std::string(appHintShows) + connector.displayName + std::string(appHintDetails);
      state.apps.push_back(
          {navItem(SidebarItem::connector(connector.id), row.accessibilityLabel, std::move(hint), inputs.selection),
           std::move(row)});
    }
    // The more-apps hint appears only with a blank search and a short listing. For example, 2
    // pinned out of 10 filtered shows it. While searching, every match is listed, so it never
    // shows.
    state.showsMoreAppsHint =
        searchOf(inputs.providerSearch).empty() && listed.size() < inputs.filteredConnectors.size();
  } else {
    state.appsEmptyText = sidebarAppsEmptyText(inputs.providerSearch, inputs.serviceHealthyAndVerified,
                                               inputs.operatorLocked, inputs.isRefreshing);
  }
  // The raw search text is kept as typed, untrimmed, unlike the text the listing rules use.
  state.searchText = inputs.providerSearch;
  // The section title is upper-cased here, so the constant "Apps" is drawn as "APPS".
  state.appsSectionTitle = asciiUpper(ORVSidebarText::appsSectionTitle);
  return state;
}

}  // namespace orv
