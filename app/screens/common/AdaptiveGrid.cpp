/*
 * Lays a list of cells into a QGridLayout row by row, with as many equally stretched columns as
 * the width fits, and keeps the grid's minimum height at the sum of each row's tallest cell plus
 * the row spacing. Adding a cell, or a resize that changes the column count, goes through place,
 * which puts every cell back in its position. A resize at the same count, or a layout request from
 * a child, only works out the minimum height again, because wrapping cells take another height at
 * another column width.
 */
#include "app/screens/common/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace orv {

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), columnSpacing_(columnSpacing) {
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(columnSpacing);
  grid_->setVerticalSpacing(rowSpacing);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AdaptiveGrid::addCell(QWidget* cell) {
  cells_.push_back(cell);
  place(columns_);
}

int AdaptiveGrid::columnsFor(int width) const {
  // n columns need n*minimum + (n-1)*spacing, so adding one spacing to both sides solves for n:
  // width 530, minimum 170, spacing 8 gives 538/178 = 3 columns; any width below the minimum gives
  // 0, raised to 1.
  return std::max(1, (width + columnSpacing_) / (minimumColumnWidth_ + columnSpacing_));
}

int AdaptiveGrid::heightFor(int columns) const {
  // Ceiling division, so 5 cells in 2 columns make 3 rows; columns is never below 1 here.
  const int rows = (static_cast<int>(cells_.size()) + columns - 1) / columns;
  int height = 0;
  for (int row = 0; row < rows; ++row) {
    int rowHeight = 0;
    for (int column = 0; column < columns; ++column) {
      const size_t index = static_cast<size_t>(row * columns + column);
      // The last row may be only partly filled; positions past the last cell are skipped.
      if (index < cells_.size()) rowHeight = std::max(rowHeight, cellHeight(*cells_[index], columns));
    }
    height += rowHeight;
  }
  return height + std::max(0, rows - 1) * grid_->verticalSpacing();
}

int AdaptiveGrid::cellHeight(const QWidget& cell, int columns) const {
  // Uses the grid's current width; before it has one the column width can be zero or negative, and
  // the cell's size hint is used instead.
  const int columnWidth = (width() - (columns - 1) * columnSpacing_) / columns;
  if (cell.hasHeightForWidth() && columnWidth > 0) return cell.heightForWidth(columnWidth);
  return cell.sizeHint().height();
}

bool AdaptiveGrid::event(QEvent* event) {
  // A cell whose size changed asks its parent, this grid, to lay out again.
  if (event->type() == QEvent::LayoutRequest) setMinimumHeight(heightFor(columns_));
  return QWidget::event(event);
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = columnsFor(event->size().width());
  if (columns != columns_) {
    place(columns);
  } else {
    // Wrapping cells take another height at another width.
    setMinimumHeight(heightFor(columns));
  }
}

void AdaptiveGrid::place(int columns) {
  columns_ = columns;
  // Every cell is taken out before any is put back, so each one ends up only in its new position.
  for (QWidget* cell : cells_) grid_->removeWidget(cell);
  // Clears the stretch of every existing column, so a smaller count leaves no stretched empty
  // column behind.
  for (int column = 0; column < grid_->columnCount(); ++column) grid_->setColumnStretch(column, 0);
  for (size_t index = 0; index < cells_.size(); ++index) {
    const int position = static_cast<int>(index);
    grid_->addWidget(cells_[index], position / columns, position % columns, Qt::AlignTop);
  }
  for (int column = 0; column < columns; ++column) grid_->setColumnStretch(column, 1);
  setMinimumHeight(heightFor(columns));
  // Tells the enclosing layouts that the minimum height may have changed.
  updateGeometry();
}

}  // namespace orv
