#pragma once

#include "app/screens/overview/OverviewScreenState.h"

#include <array>

class QHBoxLayout;

namespace orv {

class StatTile;

// The "At a glance" row: four stat tiles side by side, connected apps, agent keys, pending approvals
// and audit events ("orv-overview-stat-apps", "-keys", "-approvals", "-audit").
class StatsRow {
 public:
  StatsRow();

  // The row, to be placed in the screen's column (which then owns it).
  QHBoxLayout* layout() const { return layout_; }
  void apply(const std::array<StatTileState, 4>& stats);

 private:
  QHBoxLayout* layout_;
  std::array<StatTile*, 4> tiles_{};
};

}  // namespace orv
