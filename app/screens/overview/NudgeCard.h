#pragma once

#include <functional>

class QWidget;

namespace orv {

// The card that stands where the handoff card will once the apps are connected but no agent key exists
// ("orv-overview-nudge"): one step left, and the button that goes to the agent keys (`onAction`).
QWidget* nudgeCard(std::function<void()> onAction);

}  // namespace orv
