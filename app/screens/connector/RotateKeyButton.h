#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/design/LabelButton.h"

#include <QString>

namespace orv {

class ConnectionsFace;

// "Rotate key" on one linked account: reopens the connect form for that same account, so a new provider
// key replaces the old one while every agent key keeps working. Usable only while the account's status is
// exactly "connected".
class RotateKeyButton : public LabelButton {
  Q_OBJECT
 public:
  RotateKeyButton(ConnectionsFace& model, ConnectionSummary connection, QWidget* parent = nullptr);

  const ConnectionSummary& connection() const { return connection_; }
  void setConnection(ConnectionSummary connection);

  // Prepares the form with the app's defaults, then puts back the account's own id and label. Nothing
  // happens when the app is no longer in the catalogue.
  void rotateKey();

 signals:
  // The form was prepared for the account of the app `connectorId`; the host shows it.
  void rotated(const QString& connectorId);

 private:
  ConnectionsFace& model_;
  ConnectionSummary connection_;
};

}  // namespace orv
