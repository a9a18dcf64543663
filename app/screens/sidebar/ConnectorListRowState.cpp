/*
 * Derives a sidebar row's state from a connector summary and its count of connected accounts.
 */
#include "app/screens/sidebar/ConnectorListRowState.h"

#include "app/design/BrandPalette.h"
#include "app/screens/common/ConnectorVisuals.h"

namespace orv {

using namespace ConnectorListRowText;

ConnectorListRowState ConnectorListRowState::make(const ConnectorSummary& connector, int64_t connectedCount) {
  // A count of one or more counts as connected. Zero or a negative count gives no mark, a pewter
  // tile, no help text and the bare name. With 3, the help reads "3 connected" and the label reads
  // the name followed by ", connected".
  const bool connected = connectedCount >= 1;
  return {
      .connectorId = connector.id,
      .displayName = connector.displayName,
      .fallbackSymbol = std::string(ConnectorVisuals::fallbackIcon(connector.id)),
      .tileTint = connected ? BrandPalette::success : BrandPalette::pewter,
      .showsConnectedMark = connected,
      .connectedHelp = connected ? std::to_string(connectedCount) + std::string(connectedHelpSuffix) : std::string(),
      .accessibilityLabel =
          connected ? connector.displayName + std::string(connectedLabelSuffix) : connector.displayName,
  };
}

}  // namespace orv
