/*
 * Builds a horizontal row of four stat tiles that start blank and pewter-tinted, and refreshes all
 * four from a state array in one pass.
 */
#include "app/screens/overview/StatsRow.h"

#include "app/design/BrandPalette.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/StatTile.h"

#include <QHBoxLayout>

namespace orv {

namespace {
constexpr std::array<const char*, 4> kTileNames{"orv-overview-stat-apps", "orv-overview-stat-keys",
                                                "orv-overview-stat-approvals", "orv-overview-stat-audit"};
}

StatsRow::StatsRow() : layout_(new QHBoxLayout) {
  layout_->setSpacing(16);
  // Each tile gets stretch 1, so the four share the row's width equally, and the i-th name in
  // kTileNames tags the i-th tile.
  for (size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i] = new StatTile(QString(), QString(), QString(), BrandPalette::pewter);
    tiles_[i]->setObjectName(QString::fromLatin1(kTileNames[i]));
    layout_->addWidget(tiles_[i], 1);
  }
}

void StatsRow::apply(const std::array<StatTileState, 4>& stats) {
  // Entry i of the array feeds tile i, so the array's order must match kTileNames.
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const StatTileState& tile = stats[i];
    tiles_[i]->setContent(qtext(tile.value), qtext(tile.label), qtext(tile.systemImage), tile.tint);
  }
}

}  // namespace orv
