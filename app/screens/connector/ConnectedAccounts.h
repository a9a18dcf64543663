#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/design/ORVCard.h"
#include "app/design/RowFrame.h"
#include "app/screens/common/StateView.h"
#include "app/screens/connector/ConnectedAccountsState.h"
#include "app/screens/connector/ConnectorScreenState.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orv {

class ConnectionsFace;
class LabelButton;
class RotateKeyButton;
class RowLead;
class Slot;

// One linked account: its state dot, name and "<account> · <status>" line, and the Health, Rotate key and
// Disconnect buttons. Disconnect asks first in a window-modal dialog; nothing is sent before the user
// confirms. The row is named "orv-account-row-<connectorId>:<accountId>"; its parts "orv-account-name",
// "-detail", "-health", "-rotate", "-disconnect"; the dialog "orv-disconnect-confirmation" with the buttons
// "orv-disconnect-confirm" and "orv-disconnect-cancel".
class ConnectedAccountRow : public RowFrame, public StatePresenter<ConnectedAccountRowState> {
  Q_OBJECT
 public:
  ConnectedAccountRow(ConnectionsFace& model, ConnectionSummary connection, const ConnectedAccountRowState& state,
                      QWidget* parent = nullptr);

  // The same account with newer values.
  void update(ConnectionSummary connection, const ConnectedAccountRowState& state);
  RotateKeyButton* rotateButton() const { return rotate_; }
  // The account's list identity.
  const std::string& id() const { return state().id; }
  QMessageBox* confirmation() const { return confirmation_; }

 private:
  void apply(const ConnectedAccountRowState& state) override;
  void askToDisconnect();

  ConnectionsFace& model_;
  ConnectionSummary connection_;
  QPointer<QMessageBox> confirmation_;
  RowLead* lead_;
  LabelButton* health_;
  RotateKeyButton* rotate_;
  LabelButton* disconnect_;
};

// The card "Connected accounts" with one row per account of the app, whatever its status, in the model's
// order. Rows are kept by the connection's identity while the list refreshes, so an open dialog stays.
// Named "orv-connected-accounts".
class ConnectedAccountsList : public ORVCard, public StateView<ConnectedAccountsState> {
  Q_OBJECT
 public:
  ConnectedAccountsList(ConnectionsFace& model, ConnectorSummary connector, QWidget* parent = nullptr);

  const std::vector<ConnectedAccountRow*>& rows() const { return rows_; }

 signals:
  // A row's "Rotate key" prepared the form for its account.
  void rotated();

 private:
  ConnectedAccountsState makeState() const override;
  void apply(const ConnectedAccountsState& state) override;

  ConnectionsFace& model_;
  ConnectorSummary connector_;
  QVBoxLayout* rowsLayout_;
  std::vector<ConnectedAccountRow*> rows_;
};

// The result of the last health check: a mark, "<provider> / <account>" and the status line. Named
// "orv-health-result"; its parts "orv-health-symbol", "-title", "-detail".
class HealthResultRow : public ORVCard {
  Q_OBJECT
 public:
  explicit HealthResultRow(const HealthResultState& state, QWidget* parent = nullptr);
};

}  // namespace orv
