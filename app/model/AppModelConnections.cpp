#include "app/model/ConnectorLists.h"
#include "app/model/ModelOperation.h"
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
  connectSecret = SecretBytes();
  connectAuthModeID = connector.defaultAuthMode().id;
  connectError = "";
  selectedHealth = std::nullopt;
  apiKeyAccountID = std::string(defaultAccount);
  apiKeyAlias = label;
  apiKeyValue = SecretBytes();
}

void AppModel::closeConnectSheet() {
  connectorConnectSheetID = std::nullopt;
  connectSecret = SecretBytes();
  connectAuthModeID = "";
  connectError = "";
}

void AppModel::selectConnector(std::string id) { selectedConnectorID = std::move(id); }

bool AppModel::beginRotation(const ConnectionSummary& connection) {
  const std::optional<ConnectorSummary> connector = ConnectorLists::withID(connectors(), connection.connectorId);
  if (!connector) return false;
  beginConnect(*connector);
  connectAccountID = connection.accountId;
  connectAlias = connection.alias.value_or(std::string());
  selectedConnectorID = connector->id;
  return true;
}

QCoro::Task<void> AppModel::linkSheetAPIKey() { return asCommand(linkSheetSteps()); }

QCoro::Task<void> AppModel::submitConnectForm(std::string connectorID) {
  // The model links whatever form it names: this one, whatever was open before.
  connectorConnectSheetID = std::move(connectorID);
  return linkSheetAPIKey();
}

QCoro::Task<void> AppModel::linkSheetSteps() {
  const std::optional<ConnectorSummary> connector = connectSheetConnector();
  if (!connector) co_return;
  const Alive alive(*this);
  const RunningAction running(*this, std::string(Key::connect));
  selectedConnectorID = connector->id;
  apiKeyAccountID = connectAccountID();
  apiKeyAlias = connectAlias();
  apiKeyValue = SecretBytes(connectSecret().bytes());
  // The sheet's fields go as they are, empty ones included: the link's own fallbacks decide.
  QCoro::Task<bool> link =
      linkAPIKey(connectAccountID(), connectAlias(), SecretBytes(connectSecret().bytes()), connectAuthModeID());
  const bool linked = co_await std::move(link);
  if (!alive) co_return;
  // The answer may come after the user opened another app's form: that form and its typed key stay.
  if (linked && connectorConnectSheetID() == connector->id) closeConnectSheet();
}

// --- Link, health, revocation

QCoro::Task<bool> AppModel::linkAPIKey(std::optional<std::string> accountId, std::optional<std::string> alias,
                                       std::optional<SecretBytes> token, std::optional<std::string> authModeId) {
  return asCommand(linkSteps(std::move(accountId), std::move(alias), std::move(token), std::move(authModeId)));
}

QCoro::Task<bool> AppModel::linkSteps(std::optional<std::string> accountId, std::optional<std::string> alias,
                                      std::optional<SecretBytes> token, std::optional<std::string> authModeId) {
  const Alive alive(*this);
  // An empty token argument stays empty; only an absent one falls back.
  const SecretBytes key = token ? std::move(*token) : SecretBytes(apiKeyValue().bytes());
  const std::optional<ConnectorSummary> connector = selectedConnector();
  if (!connector) co_return false;
  // Blanks only are no key; a key with blanks around it is still sent exactly as typed.
  if (trimmedView(key.text()).empty()) co_return false;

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
  JSONObject body{{"accountId", account}, {"alias", label}, {"source", "mac-app"}};
  if (const auto mode = given(authModeId)) body.emplace("authModeId", *mode);

  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("credentials"), segment(connector->id)};
  // The progress text is already up, before the form's error was cleared.
  // The key's one plain copy, made only as the request goes out.
  auto send = [this, path, body, &key] {
    JSONObject sent = body;
    sent.emplace("token", std::string(key.text()));
    return client.postJSON(brokerURL(), path, std::move(sent), operatorHeaders());
  };
  Request<QByteArray> link{
      .progress = {},
      .send = std::move(send),
      .wording = FailureWording::friendly,
      .onSuccess = [this](QByteArray&) { apiKeyValue = SecretBytes(); },
      // Shown in the form only while the form is still this connector's; the status line always.
      .onFailure =
          [this, id = connector->id](const std::string& failure) {
            if (connectorConnectSheetID() == id) connectError = failure;
          },
  };
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(link));
  const std::optional<QByteArray> linked = co_await std::move(sent);
  if (!alive || !linked) co_return false;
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
  const RunningAction running(*this, std::string(Key::health));
  std::string account;
  if (const auto argument = given(accountId)) {
    account = *argument;
  } else if (const std::vector<ConnectionSummary> linked = selectedConnections(); !linked.empty()) {
    account = linked.front().accountId;
  } else {
    account = apiKeyAccountID().empty() ? std::string(defaultAccount) : apiKeyAccountID();
  }
  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("connections"), segment(connector->id),
                                        segment(account), QStringLiteral("health")};
  // On failure the last good answer stays on show.
  Request<ConnectionHealth> check{
      .progress = "Checking " + connector->displayName + " health",
      .send = [this, path] { return client.get<ConnectionHealth>(brokerURL(), path, operatorHeaders()); },
      .wording = FailureWording::brokerWords,
      .onSuccess =
          [this](ConnectionHealth& answer) {
            selectedHealth = answer;
            statusMessage = "Health: " + answer.status;
          },
      .refreshAfter = false};
  QCoro::Task<std::optional<ConnectionHealth>> answer = runRequest(std::move(check));
  co_await std::move(answer);
}

QCoro::Task<void> AppModel::revoke(ConnectionSummary connection) {
  return asCommand(revokeSteps(std::move(connection)));
}

QCoro::Task<void> AppModel::revokeSteps(ConnectionSummary connection) {
  // Two accounts of one connector revoke side by side: their keys differ after the "/".
  const RunningAction running(*this, std::string(Key::revokeConnectionPrefix) + connectionName(connection));
  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("connections"),
                                        segment(connection.connectorId), segment(connection.accountId),
                                        QStringLiteral("revoke")};
  Request<QByteArray> revocation{
      .progress = "Revoking " + connectionName(connection),
      .send = [this, path] { return client.postJSON(brokerURL(), path, JSONObject{}, operatorHeaders()); },
      .wording = FailureWording::brokerWords};
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(revocation));
  co_await std::move(sent);
}

}  // namespace orv
