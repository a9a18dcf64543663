/*
 * A small, amber, bordered button for one stored connection. When clicked, it starts the model's
 * connect flow for that connection's connector, fills in the connection's account id and alias,
 * and then emits rotated with the connector's id.
 */
#include "app/screens/RotateKeyButton.h"

#include "app/model/AppModel.h"
#include "app/model/ConnectorLists.h"
#include "app/screens/ConnectedAccountsState.h"
#include "app/shell/BrandPalette.h"
#include "app/shell/ShellText.h"

#include <utility>

namespace orv {

RotateKeyButton::RotateKeyButton(AppModel& model, ConnectionSummary connection, QWidget* parent)
    : LabelButton(qtext(RotateKeyText::title),
                  {.systemImage = qtext(RotateKeyText::symbol),
                   .style = LabelButtonStyle::bordered,
                   .tint = BrandPalette::amber,
                   .size = ControlSize::small},
                  parent),
      model_(model) {
  setToolTip(qtext(RotateKeyText::help));
  setAccessibleDescription(qtext(RotateKeyText::help));
  setConnection(std::move(connection));
  connect(this, &QPushButton::clicked, this, &RotateKeyButton::rotateKey);
}

void RotateKeyButton::setConnection(ConnectionSummary connection) {
  connection_ = std::move(connection);
  // This is checked again for each new connection: the button is clickable only while the row
  // state calls the connection usable.
  setEnabled(ConnectedAccountRowState::usable(connection_));
}

void RotateKeyButton::rotateKey() {
  const std::optional<ConnectorSummary> connector =
      ConnectorLists::withID(model_.connectors(), connection_.connectorId);
  // If the connection's connector id is not in the model's list, the click does nothing and emits
  // no signal.
  if (!connector) return;
  model_.beginConnect(*connector);
  model_.connectAccountID = connection_.accountId;
  model_.connectAlias = connection_.alias.value_or(std::string());
  model_.selectedConnectorID = connector->id;
  emit rotated(qtext(connector->id));
}

}  // namespace orv
