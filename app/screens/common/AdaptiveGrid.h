#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;

namespace orv {

// A grid of one adaptive column kind: as many columns of at least `minimumColumnWidth` as the width
// allows (one at least), `columnSpacing` apart, rows `rowSpacing` apart, cells leading-aligned. The
// cells are laid out again whenever the width changes the number of columns, and the grid asks for the
// height of the rows that gives at the columns' width, again whenever a cell's height changes (a cell whose
// text wraps, one that shows more).
class AdaptiveGrid : public QWidget {
  Q_OBJECT
 public:
  AdaptiveGrid(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);

  void addCell(QWidget* cell);
  int columns() const { return columns_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columnsFor(int width) const;
  int heightFor(int columns) const;
  int cellHeight(const QWidget& cell, int columns) const;
  void place(int columns);

  int minimumColumnWidth_;
  int columnSpacing_;
  QGridLayout* grid_;
  std::vector<QWidget*> cells_;
  int columns_ = 1;
};

}  // namespace orv
