/*
 * Lays items out left to right and wraps them onto new lines. One routine, arrange, both measures
 * and places: heightForWidth runs it without placing, and setGeometry runs it placing. sizeHint is
 * the size of a single line of every item, and minimumSize is the widest item. The layout owns its
 * items and deletes them when it is destroyed.
 */
#include "app/design/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace orv {

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

// Lets the parent learn the wrapped height for a width before it assigns geometry.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// One line of every item.
QSize FlowLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // Spacing goes only between visible items: widths 50 and 30 with spacing 8 give 88.
    if (width > 0) width += spacing_;
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

// As narrow as the widest item: the others move to lines of their own.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  int y = rect.y();
  int total = 0;
  int index = 0;
  while (index < items_.size()) {
    // The items of one line: as many as fit, at least one.
    int lineWidth = 0;
    int lineHeight = 0;
    int end = index;
    for (; end < items_.size(); ++end) {
      const QLayoutItem* item = items_[end];
      if (item->isEmpty()) continue;
      const QSize hint = item->sizeHint();
      const int next = lineWidth == 0 ? hint.width() : lineWidth + spacing_ + hint.width();
      // An item wider than the whole rect still takes a line of its own, so the loop always
      // advances.
      if (lineWidth > 0 && next > rect.width()) break;
      lineWidth = next;
      lineHeight = std::max(lineHeight, hint.height());
    }
    // A run of hidden items only has no height; stopping here also ends the outer loop.
    if (lineHeight == 0) break;
    if (place) {
      int x = rect.x();
      for (int at = index; at < end; ++at) {
        QLayoutItem* item = items_[at];
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Items keep their hint size, never stretched, and are centred within the line's height.
        item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
        x += hint.width() + spacing_;
      }
    }
    total += (total > 0 ? lineSpacing_ : 0) + lineHeight;
    y = rect.y() + total + lineSpacing_;
    index = end;
  }
  return total;
}

}  // namespace orv
