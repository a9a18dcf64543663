#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/model/FormFields.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv {

// The model's face for apps and their connected accounts: the catalogue, the selected app, the
// connect form and its sheet, linking, health and revocation.
class ConnectionsFace : public ConnectFormFields, public SearchFields {
 public:
  Observable<std::vector<ConnectorSummary>> connectors{*this, "connectors", {}};
  Observable<std::vector<ConnectionSummary>> connections{*this, "connections", {}};
  Observable<std::optional<std::string>> selectedConnectorID{*this, "selectedConnectorID", std::nullopt};
  Observable<std::optional<ConnectionHealth>> selectedHealth{*this, "selectedHealth", std::nullopt};
  Observable<std::optional<std::string>> connectorConnectSheetID{*this, "connectorConnectSheetID", std::nullopt};
  // Empty: no error.
  Observable<std::string> connectError{*this, "connectError", ""};
  // The last submission of `linkAPIKey`.
  Observable<std::string> apiKeyAccountID{*this, "apiKeyAccountID", "default"};
  Observable<std::string> apiKeyAlias{*this, "apiKeyAlias", ""};
  Observable<SecretBytes> apiKeyValue{*this, "apiKeyValue", {}};

  // --- Commands.
  // Makes the app the selected one.
  virtual void selectConnector(std::string id) = 0;
  // The connect sheet: `beginConnect` fills and opens it for a connector, `closeConnectSheet` closes
  // it and forgets the typed key.
  virtual void beginConnect(const ConnectorSummary& connector) = 0;
  virtual void closeConnectSheet() = 0;
  // Opens the connect form over an account of a catalogued app to replace its key: the form names the
  // account and its alias, and the app becomes the selected one. Nothing for an app not in the
  // catalogue; true when the form was opened.
  virtual bool beginRotation(const ConnectionSummary& connection) = 0;
  // Links the sheet's key to the sheet's connector; a successful link closes the sheet.
  virtual QCoro::Task<void> linkSheetAPIKey() = 0;
  // The connect form's submission for one app: names the app's form as the sheet's, then links it.
  virtual QCoro::Task<void> submitConnectForm(std::string connectorID) = 0;
  // Links an API key to the selected connector; true when the broker accepted it. An absent
  // argument falls back to the last submission (`apiKeyValue`, `apiKeyAccountID`, `apiKeyAlias`);
  // an empty account or alias falls back too, an empty token does not; an absent or empty auth
  // option sends none.
  virtual QCoro::Task<bool> linkAPIKey(std::optional<std::string> accountId = std::nullopt,
                                       std::optional<std::string> alias = std::nullopt,
                                       std::optional<SecretBytes> token = std::nullopt,
                                       std::optional<std::string> authModeId = std::nullopt) = 0;
  // Asks the broker for the health of one account of the selected connector: the given one, else its
  // first connection's, else the last submitted, else "default".
  virtual QCoro::Task<void> checkSelectedHealth(std::optional<std::string> accountId = std::nullopt) = 0;
  virtual QCoro::Task<void> revoke(ConnectionSummary connection) = 0;

  // --- Accessors: connector lists and counts, computed afresh on every read.
  virtual std::vector<ConnectorSummary> filteredConnectors() const = 0;
  virtual std::optional<ConnectorSummary> selectedConnector() const = 0;
  virtual std::vector<ConnectionSummary> selectedConnections() const = 0;
  virtual std::set<std::string> connectedConnectorIDs() const = 0;
  virtual int64_t connectedCount(const ConnectorSummary& connector) const = 0;
  virtual int64_t connectedAccountsCount() const = 0;
  // The connector whose connect sheet is open, while it is in the catalogue.
  virtual std::optional<ConnectorSummary> connectSheetConnector() const = 0;
  // The app to suggest connecting next.
  virtual std::optional<ConnectorSummary> recommendedUnconnectedConnector() const = 0;

 protected:
  ~ConnectionsFace() = default;
};

}  // namespace orv
