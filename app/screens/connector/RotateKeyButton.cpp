/*
 * Small button on a linked account that asks the connections model to begin a key rotation. On
 * success it emits the connector id so the host can show the prepared form.
 */
#include "app/screens/connector/RotateKeyButton.h"

#include "app/design/BrandPalette.h"
#include "app/design/TextConversion.h"
#include "app/model/ConnectionsFace.h"
#include "app/screens/connector/ConnectedAccountsState.h"

#include <utility>

namespace orv {

RotateKeyButton::RotateKeyButton(ConnectionsFace& model, ConnectionSummary connection, QWidget* parent)
    : LabelButton(qtext(RotateKeyText::title),
                  {.systemImage = qtext(RotateKeyText::symbol),
                   .style = LabelButtonStyle::bordered,
                   .tint = BrandPalette::amber,
                   .size = ControlSize::small},
                  parent),
      model_(model) {
  setToolTip(qtext(RotateKeyText::help));
  setAccessibleDescription(qtext(RotateKeyText::help));
  // Going through `setConnection` gives the constructor the same enabled rule as later updates.
  setConnection(std::move(connection));
  connect(this, &QPushButton::clicked, this, &RotateKeyButton::rotateKey);
}

void RotateKeyButton::setConnection(ConnectionSummary connection) {
  connection_ = std::move(connection);
  // The enabled state is recomputed on every new summary, so a status change can turn the button
  // on or off.
  setEnabled(ConnectedAccountRowState::usable(connection_));
}

void RotateKeyButton::rotateKey() {
  // The model's answer decides: on false no signal is sent and the host shows nothing.
  if (model_.beginRotation(connection_)) emit rotated(qtext(connection_.connectorId));
}

}  // namespace orv
