#pragma once

#include "app/broker/ConnectorRecords.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The connector catalogue and the linked accounts as the sidebar, the connector screen and the counts
// see them. Pure; every list keeps the order it was given and nothing is sorted. Ids and statuses
// compare byte for byte: a status that differs in case or carries blanks is not "connected".
namespace ConnectorLists {

inline constexpr std::string_view connectedStatus = "connected";
bool isConnected(const ConnectionSummary& connection);

// The connectors whose name, id, auth options or description hold the search text (trimmed, lower-
// cased) as one plain substring, without regard to case; all of them for a blank search.
std::vector<ConnectorSummary> filtered(const std::vector<ConnectorSummary>& connectors, std::string_view search);

// With no id, the first connector; with one, the first whose id equals it; nothing when none does.
std::optional<ConnectorSummary> selected(const std::vector<ConnectorSummary>& connectors,
                                         const std::optional<std::string>& connectorID);

// The first connector whose id equals `connectorID`.
std::optional<ConnectorSummary> withID(const std::vector<ConnectorSummary>& connectors, std::string_view connectorID);

// Every connection of the connector, whatever its status.
std::vector<ConnectionSummary> connectionsOf(const std::vector<ConnectionSummary>& connections,
                                             std::string_view connectorID);

std::set<std::string> connectedConnectorIDs(const std::vector<ConnectionSummary>& connections);
int64_t connectedCount(const std::vector<ConnectionSummary>& connections, std::string_view connectorID);
int64_t connectedAccountsCount(const std::vector<ConnectionSummary>& connections);

}  // namespace ConnectorLists

}  // namespace orv
