#include "app/model/AppModel.h"

#include "app/model/ConnectorLists.h"
#include "app/model/Outcome.h"
#include "support/JSON.h"
#include "support/Text.h"

#include <utility>

namespace orv {

namespace {

namespace Key {
constexpr std::string_view connect = "connect";
constexpr std::string_view health = "health";
constexpr std::string_view revokeConnectionPrefix = "revokeConnection:";
}  // namespace Key

constexpr std::string_view defaultAccount = "default";

// The argument when it is there and not empty.
std::optional<std::string> given(const std::optional<std::string>& argument) {
  if (!argument || argument->empty()) return std::nullopt;
  return argument;
}

QString segment(const std::string& text) { return QString::fromStdString(text); }

// How the running key and the status line name one connection.
std::string connectionName(const ConnectionSummary& connection) {
  return connection.connectorId + "/" + connection.accountId;
}

}  // namespace

// --- Lists and counts

std::vector<ConnectorSummary> AppModel::filteredConnectors() const {
  return ConnectorLists::filtered(connectors(), providerSearch());
}

std::optional<ConnectorSummary> AppModel::selectedConnector() const {
  return ConnectorLists::selected(connectors(), selectedConnectorID());
}

std::vector<ConnectionSummary> AppModel::selectedConnections() const {
  const std::optional<ConnectorSummary> connector = selectedConnector();
  if (!connector) return {};
  return ConnectorLists::connectionsOf(connections(), connector->id);
}

std::set<std::string> AppModel::connectedConnectorIDs() const {
  return ConnectorLists::connectedConnectorIDs(connections());
}

int64_t AppModel::connectedCount(const ConnectorSummary& connector) const {
  return ConnectorLists::connectedCount(connections(), connector.id);
}

int64_t AppModel::connectedAccountsCount() const { return ConnectorLists::connectedAccountsCount(connections()); }

std::optional<ConnectorSummary> AppModel::connectSheetConnector() const {
  if (!connectorConnectSheetID()) return std::nullopt;
  return ConnectorLists::withID(connectors(), *connectorConnectSheetID());
}

// --- Connect sheet

void AppModel::beginConnect(const ConnectorSummary& connector) {
  const std::string label = connector.displayName + " " + std::string(defaultAccount);
  selectedConnectorID = connector.id;
  connectorConnectSheetID = connector.id;
  connectAccountID = std::string(defaultAccount);
  connectAlias = label;
  connectSecret = "";
  connectAuthModeID = connector.defaultAuthMode().id;
  connectError = "";
  selectedHealth = std::nullopt;
  apiKeyAccountID = std::string(defaultAccount);
  apiKeyAlias = label;
  apiKeyValue = "";
}

void AppModel::closeConnectSheet() {
  connectorConnectSheetID = std::nullopt;
  connectSecret = "";
  connectAuthModeID = "";
  connectError = "";
}

QCoro::Task<void> AppModel::linkSheetAPIKey() { return asCommand(linkSheetSteps()); }

QCoro::Task<void> AppModel::linkSheetSteps() {
  const std::optional<ConnectorSummary> connector = connectSheetConnector();
  if (!connector) co_return;
  const Alive alive(*this);
  const std::string key(Key::connect);
  insertRunningAction(key);
  selectedConnectorID = connector->id;
  apiKeyAccountID = connectAccountID();
  apiKeyAlias = connectAlias();
  apiKeyValue = connectSecret();
  // The sheet's fields go as they are, empty ones included: the link's own fallbacks decide.
  QCoro::Task<bool> link = linkAPIKey(connectAccountID(), connectAlias(), connectSecret(), connectAuthModeID());
  const bool linked = co_await std::move(link);
  if (!alive) co_return;
  // The answer may come after the user opened another app's form: that form and its typed key stay.
  if (linked && connectorConnectSheetID() == connector->id) closeConnectSheet();
  removeRunningAction(key);
}

// --- Link, health, revocation

QCoro::Task<bool> AppModel::linkAPIKey(std::optional<std::string> accountId, std::optional<std::string> alias,
                                       std::optional<std::string> token, std::optional<std::string> authModeId) {
  return asCommand(linkSteps(std::move(accountId), std::move(alias), std::move(token), std::move(authModeId)));
}

QCoro::Task<bool> AppModel::linkSteps(std::optional<std::string> accountId, std::optional<std::string> alias,
                                      std::optional<std::string> token, std::optional<std::string> authModeId) {
  const Alive alive(*this);
  // An empty token argument stays empty; only an absent one falls back.
  const std::string key = token ? *token : apiKeyValue();
  const std::optional<ConnectorSummary> connector = selectedConnector();
  if (!connector) co_return false;
  // Blanks only are no key; a key with blanks around it is still sent exactly as typed.
  if (trimmedView(key).empty()) co_return false;

  statusMessage = "Linking " + connector->displayName + " API key";
  connectError = "";
  std::string account;
  if (const auto argument = given(accountId)) {
    account = *argument;
  } else {
    account = apiKeyAccountID().empty() ? std::string(defaultAccount) : apiKeyAccountID();
  }
  std::string label;
  if (const auto argument = given(alias)) {
    label = *argument;
  } else {
    label = apiKeyAlias().empty() ? connector->displayName + " " + account : apiKeyAlias();
  }
  JSONObject body{{"token", key}, {"accountId", account}, {"alias", label}, {"source", "mac-app"}};
  if (const auto mode = given(authModeId)) body.emplace("authModeId", *mode);

  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("credentials"), segment(connector->id)};
  QCoro::Task<QByteArray> request = client.postJSON(brokerURL(), path, std::move(body), operatorHeaders());
  std::optional<std::string> failure;
  try {
    co_await std::move(request);
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return false;
  if (failure) {
    // Shown in the form only while the form is still this connector's; the status line always.
    if (connectorConnectSheetID() == connector->id) connectError = *failure;
    fail(*failure);
    co_return false;
  }

  apiKeyValue = "";
  co_await refresh();
  if (!alive) co_return false;
  // The check acts on the selected connector: once another app is selected it would ask that app
  // about this account, so the account's check is left out then.
  if (selectedConnectorID() == connector->id) co_await checkSelectedHealth(account);
  co_return true;
}

QCoro::Task<void> AppModel::checkSelectedHealth(std::optional<std::string> accountId) {
  return asCommand(checkHealthSteps(std::move(accountId)));
}

QCoro::Task<void> AppModel::checkHealthSteps(std::optional<std::string> accountId) {
  const std::optional<ConnectorSummary> connector = selectedConnector();
  if (!connector) co_return;
  const Alive alive(*this);
  const std::string key(Key::health);
  insertRunningAction(key);

  std::string account;
  if (const auto argument = given(accountId)) {
    account = *argument;
  } else if (const std::vector<ConnectionSummary> linked = selectedConnections(); !linked.empty()) {
    account = linked.front().accountId;
  } else {
    account = apiKeyAccountID().empty() ? std::string(defaultAccount) : apiKeyAccountID();
  }
  statusMessage = "Checking " + connector->displayName + " health";

  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("connections"), segment(connector->id),
                                        segment(account), QStringLiteral("health")};
  QCoro::Task<ConnectionHealth> request = client.get<ConnectionHealth>(brokerURL(), path, operatorHeaders());
  Outcome<ConnectionHealth> answer = co_await outcomeOf(std::move(request));
  if (!alive) co_return;
  if (answer) {
    selectedHealth = *answer;
    statusMessage = "Health: " + answer->status;
  } else {
    // The last good answer stays on show.
    fail(answer.failure());
  }
  removeRunningAction(key);
}

QCoro::Task<void> AppModel::revoke(ConnectionSummary connection) {
  return asCommand(revokeSteps(std::move(connection)));
}

QCoro::Task<void> AppModel::revokeSteps(ConnectionSummary connection) {
  const Alive alive(*this);
  // Two accounts of one connector revoke side by side: their keys differ after the "/".
  const std::string key = std::string(Key::revokeConnectionPrefix) + connectionName(connection);
  insertRunningAction(key);
  statusMessage = "Revoking " + connectionName(connection);

  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("connections"),
                                        segment(connection.connectorId), segment(connection.accountId),
                                        QStringLiteral("revoke")};
  QCoro::Task<QByteArray> request = client.postJSON(brokerURL(), path, JSONObject{}, operatorHeaders());
  Outcome<QByteArray> sent = co_await outcomeOf(std::move(request));
  if (!alive) co_return;
  if (sent) {
    co_await refresh();
    if (!alive) co_return;
  } else {
    fail(sent.failure());
  }
  removeRunningAction(key);
}

}  // namespace orv
