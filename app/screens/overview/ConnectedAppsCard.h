#pragma once

#include "app/screens/overview/OverviewScreenState.h"

#include <functional>
#include <string>

class QWidget;

namespace orv {

// The connected apps ("orv-overview-connected-apps"): the header, the guidance while no account is
// linked, then the app chips in a grid as wide as the card allows, or the starter hint while the
// catalogue is not loaded. A press on an enabled chip hands its connector id to `onChip`.
QWidget* connectedAppsCard(const ConnectedAppsState& apps, std::function<void(const std::string&)> onChip);

}  // namespace orv
