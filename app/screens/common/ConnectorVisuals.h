#pragma once

#include "app/broker/ConnectorRecords.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The system symbol that stands for a connector when the application has no logo for it.
namespace ConnectorVisuals {

// Every id not in the table, the empty one included.
inline constexpr std::string_view genericIcon = "app.connected.to.app.below.fill";

// The table's symbol for `connectorId`, compared exactly (case included); else `genericIcon`.
std::string_view fallbackIcon(std::string_view connectorId);

// The apps this version can connect and that count as proof-backed, in display order. Ids are
// compared exactly, case included.
inline constexpr std::array<std::string_view, 3> proofBackedConnectorIDs{"github", "telegram", "gmail"};

bool isProofBacked(std::string_view connectorId);

// The catalogue's name for the id (its first entry of that id), else the id's dash-separated pieces, each
// with its first character upper-cased, joined by blanks.
std::string displayName(const std::vector<ConnectorSummary>& connectors, std::string_view connectorId);

}  // namespace ConnectorVisuals

}  // namespace orv
