#pragma once

#include "app/broker/AuditRecords.h"

#include <vector>

class QWidget;

namespace orv {

// The recent activity ("orv-overview-activity"): a row per event, newest first, or the empty state.
QWidget* recentActivityCard(const std::vector<AuditEvent>& events);

}  // namespace orv
