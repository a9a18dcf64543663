/*
 * Derives what each linked-account row shows and allows, from a connection record and the set of
 * running action keys. It also gathers those rows for one connector, in the order the accounts are
 * kept.
 */
#include "app/screens/connector/ConnectedAccountsState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ConnectorLists.h"

#include <utility>

namespace orv {

using namespace ConnectedAccountsText;

std::string ConnectedAccountRowState::revokeKey(const ConnectionSummary& connection) {
  return std::string(revokeKeyPrefix) + connection.connectorId + "/" + connection.accountId;
}

// The match is exact, so "Connected" or "connected " is not usable.
bool ConnectedAccountRowState::usable(const ConnectionSummary& connection) { return connection.status == "connected"; }

ConnectedAccountRowState ConnectedAccountRowState::make(const ConnectionSummary& connection,
                                                        const std::set<std::string>& running) {
  const bool connected = usable(connection);
  // The health key is one shared key, not one per account. While any check runs, every row shows
  // it in flight and disables Health.
  const bool checking = running.contains(std::string(healthKey));
  // Revoking is tracked per account, so only that row's Disconnect is busy.
  const bool revoking = running.contains(revokeKey(connection));
  std::string name = connection.alias.value_or(connection.accountId);
  // An account with no alias, id "a1" and status "expired" shows the name "a1", the detail "a1 ·
  // expired", a pewter dot, and every button disabled.
  return {
      .id = connection.id(),
      .name = name,
      .detail = connection.accountId + " \u00B7 " + connection.status,
      .dotTint = connected ? BrandPalette::success : BrandPalette::pewter,
      .healthEnabled = connected && !checking,
      .healthInFlight = checking,
      .rotateEnabled = connected,
      .disconnectEnabled = connected && !revoking,
      .disconnectInFlight = revoking,
      .confirmationMessage = name + std::string(confirmationMessageSuffix),
  };
}

ConnectedAccountsState ConnectedAccountsState::make(const std::vector<ConnectionSummary>& connections,
                                                    std::string_view connectorId,
                                                    const std::set<std::string>& running) {
  ConnectedAccountsState state;
  state.connections = ConnectorLists::connectionsOf(connections, connectorId);
  // Rows are made in the same order as connections, so index i refers to the same account in both.
  for (const ConnectionSummary& connection : state.connections) {
    state.rows.push_back(ConnectedAccountRowState::make(connection, running));
  }
  return state;
}

ConnectedAccountsInputs ConnectedAccountsInputs::read(const ConnectionsFace& model, std::string connectorId) {
  return {.connections = model.connections(), .connectorId = std::move(connectorId), .running = model.runningActions()};
}

ConnectedAccountsState ConnectedAccountsState::make(const ConnectedAccountsInputs& inputs) {
  return make(inputs.connections, inputs.connectorId, inputs.running);
}

}  // namespace orv
