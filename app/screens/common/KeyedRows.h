#pragma once

#include "app/screens/common/Slot.h"

#include <QBoxLayout>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace orv {

// Brings a list's rows to `count` items, in their order: afterwards `rows[index]` is the row of item
// `index`. A row whose `id()` equals an item's id (`idAt(index)`) is kept and handed the item's newer
// values (`update(row, index)`), so its open dialog and its own state stay; an item without a row gets
// `make(index)`, which may be null for a row made later (one not yet near the visible part of a long
// list); a row whose item went is retired, not deleted, since it may be the sender of the click that led
// here.
template <class Row, class IdAt, class Make, class Update>
void keepKeyedRows(std::vector<Row*>& rows, size_t count, IdAt idAt, Make make, Update update) {
  std::vector<Row*> kept;
  kept.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](Row* row) { return row && row->id() == idAt(index); });
    Row* row = nullptr;
    if (found != rows.end()) {
      row = std::exchange(*found, nullptr);
      update(*row, index);
    } else {
      row = make(index);
    }
    kept.push_back(row);
  }
  for (Row* gone : rows) Slot::retire(gone);
  rows = std::move(kept);
}

// `keepKeyedRows`, every row made at once and standing in `layout` in the items' order.
template <class Row, class IdAt, class Make, class Update>
void placeKeyedRows(std::vector<Row*>& rows, QBoxLayout& layout, size_t count, IdAt idAt, Make make, Update update) {
  keepKeyedRows(rows, count, idAt, make, update);
  for (Row* row : rows) {
    layout.removeWidget(row);
    layout.addWidget(row);
    row->show();
  }
}

}  // namespace orv
