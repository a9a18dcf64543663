#pragma once

#include "app/screens/overview/OverviewScreenState.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace orv {

// The setup strip ("orv-overview-strip"): a marker per step ("orv-overview-step-<id>"), joined by
// hairlines; a press on a marker hands its step's id to `onStep`.
QWidget* setupStripCard(const std::vector<SetupStripStep>& steps, std::function<void(const std::string&)> onStep);

}  // namespace orv
