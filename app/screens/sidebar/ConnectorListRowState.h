#pragma once

#include "app/broker/ConnectorRecords.h"

#include <QColor>

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

namespace ConnectorListRowText {
inline constexpr std::string_view connectedSymbol = "checkmark.circle.fill";
// "<n> connected", the connected mark's help.
inline constexpr std::string_view connectedHelpSuffix = " connected";
// "<name>, connected", how a connected app is read out.
inline constexpr std::string_view connectedLabelSuffix = ", connected";
}  // namespace ConnectorListRowText

// What the sidebar row of one app shows: its tile, its name and, while at least one of its accounts is
// connected, the connected mark.
struct ConnectorListRowState {
  std::string connectorId;
  std::string displayName;
  std::string fallbackSymbol;
  QColor tileTint;
  bool showsConnectedMark = false;
  std::string connectedHelp{};
  std::string accessibilityLabel;

  friend bool operator==(const ConnectorListRowState&, const ConnectorListRowState&) = default;

  // `connectedCount`: the connector's accounts whose status is "connected".
  static ConnectorListRowState make(const ConnectorSummary& connector, int64_t connectedCount);
};

}  // namespace orv
