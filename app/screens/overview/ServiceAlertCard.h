#pragma once

#include "app/screens/overview/OverviewScreenState.h"

#include <functional>

class QWidget;

namespace orv {

// The card below the hero that names a problem of the local service ("orv-overview-alert"): its symbol,
// title and message, and the button that reads the service's status again (`onAction`).
QWidget* serviceAlertCard(const ServiceAlert& alert, std::function<void()> onAction);

}  // namespace orv
