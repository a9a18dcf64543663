/*
 * Filters and counts the connector catalogue and the account list with linear scans. Each list
 * function copies the matching records out. The id set and the counts all rely on isConnected's
 * exact status comparison.
 */
#include "app/model/ConnectorLists.h"

#include "support/Text.h"

#include <algorithm>
#include <iterator>

namespace orv::ConnectorLists {

namespace {

bool holds(std::string_view text, std::string_view query) { return text.find(query) != std::string_view::npos; }

// The query arrives already lowercased. The name, id and description are lowercased before the
// search, while the auth text is used as authSearchText returns it. An absent description never
// matches.
bool matches(const ConnectorSummary& connector, std::string_view query) {
  return holds(lowercased(connector.displayName), query) || holds(lowercased(connector.id), query) ||
         holds(connector.authSearchText(), query) ||
         (connector.description && holds(lowercased(*connector.description), query));
}

}  // namespace

bool isConnected(const ConnectionSummary& connection) { return connection.status == connectedStatus; }

std::vector<ConnectorSummary> filtered(const std::vector<ConnectorSummary>& connectors, std::string_view search) {
  const std::string query = lowercased(trimmed(search));
  // A search that is blank after trimming returns a copy of the whole list, so "  " keeps every
  // connector.
  if (query.empty()) return connectors;
  std::vector<ConnectorSummary> kept;
  std::copy_if(connectors.begin(), connectors.end(), std::back_inserter(kept),
               [&](const ConnectorSummary& connector) { return matches(connector, query); });
  return kept;
}

std::optional<ConnectorSummary> selected(const std::vector<ConnectorSummary>& connectors,
                                         const std::optional<std::string>& connectorID) {
  // With no selection, the first connector in catalogue order is chosen. An id that is not in the
  // list gives nothing instead of that fallback.
  if (!connectorID) {
    if (connectors.empty()) return std::nullopt;
    return connectors.front();
  }
  return withID(connectors, *connectorID);
}

std::optional<ConnectorSummary> withID(const std::vector<ConnectorSummary>& connectors, std::string_view connectorID) {
  const auto found = std::find_if(connectors.begin(), connectors.end(),
                                  [&](const ConnectorSummary& connector) { return connector.id == connectorID; });
  if (found == connectors.end()) return std::nullopt;
  return *found;
}

std::vector<ConnectionSummary> connectionsOf(const std::vector<ConnectionSummary>& connections,
                                             std::string_view connectorID) {
  std::vector<ConnectionSummary> kept;
  std::copy_if(connections.begin(), connections.end(), std::back_inserter(kept),
               [&](const ConnectionSummary& connection) { return connection.connectorId == connectorID; });
  return kept;
}

// A set drops repeats, so two connected accounts of one connector give one id, and the ids come
// out in set order.
std::set<std::string> connectedConnectorIDs(const std::vector<ConnectionSummary>& connections) {
  std::set<std::string> ids;
  for (const ConnectionSummary& connection : connections) {
    if (isConnected(connection)) ids.insert(connection.connectorId);
  }
  return ids;
}

int64_t connectedCount(const std::vector<ConnectionSummary>& connections, std::string_view connectorID) {
  // For example, the connections a/connected, a/revoked and b/connected give 1 for a.
  return std::count_if(connections.begin(), connections.end(), [&](const ConnectionSummary& connection) {
    return connection.connectorId == connectorID && isConnected(connection);
  });
}

int64_t connectedAccountsCount(const std::vector<ConnectionSummary>& connections) {
  return std::count_if(connections.begin(), connections.end(), isConnected);
}

}  // namespace orv::ConnectorLists
