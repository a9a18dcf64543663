/*
 * Builds and fills a fixed-size row of StatTileMini widgets. statTileRow creates blank tiles into
 * the caller's array and returns their layout without a parent. showStatTiles later writes each
 * tile's value, label and tint from a PostureTile array of the same length, so statTileRow must
 * run first to set the pointers.
 */
#pragma once

#include "app/design/BrandPalette.h"
#include "app/design/TextConversion.h"
#include "app/screens/advanced/PostureSectionState.h"
#include "app/screens/common/StatTileMini.h"

#include <QHBoxLayout>

#include <array>
#include <cstddef>

namespace orv {

// A section's row of small figures, 16 apart, each named in order; their contents come with the state.
template <size_t N>
QHBoxLayout* statTileRow(std::array<StatTileMini*, N>& tiles, const std::array<const char*, N>& names) {
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  for (size_t index = 0; index < N; ++index) {
    // Each tile starts with empty texts in pewterLight until showStatTiles fills it.
    tiles[index] = new StatTileMini(QString(), QString(), BrandPalette::pewterLight);
    tiles[index]->setObjectName(QString::fromLatin1(names[index]));
    row->addWidget(tiles[index]);
  }
  return row;
}

template <size_t N>
void showStatTiles(const std::array<StatTileMini*, N>& tiles, const std::array<PostureTile, N>& contents) {
  for (size_t index = 0; index < N; ++index) {
    tiles[index]->setContent(qtext(contents[index].value), qtext(contents[index].label), contents[index].tint);
  }
}

}  // namespace orv
