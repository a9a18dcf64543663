/*
 * Builds a two-column grid of key and value texts, and tears down and rebuilds every cell each
 * time the rows are set.
 */
#include "app/design/SettingsKeyValueGrid.h"

#include "app/design/SettingsText.h"
#include "app/design/TextStyle.h"

#include <QGridLayout>

namespace orv {

SettingsKeyValueGrid::SettingsKeyValueGrid(Rows rows, std::function<void(const QString&)> copy, QWidget* parent)
    : QWidget(parent), copy_(std::move(copy)), grid_(new QGridLayout(this)) {
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(14);
  grid_->setVerticalSpacing(8);
  // Only the value column takes the spare width.
  grid_->setColumnStretch(1, 1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setRows(std::move(rows));
}

void SettingsKeyValueGrid::setRows(Rows rows) {
  // Old cells leave the layout and are hidden at once, then deleted later by the event loop.
  for (QWidget* cell : cells_) {
    grid_->removeWidget(cell);
    cell->hide();
    cell->deleteLater();
  }
  cells_.clear();
  values_.clear();
  rows_ = std::move(rows);
  for (size_t index = 0; index < rows_.size(); ++index) {
    const auto& [key, value] = rows_[index];
    const int row = static_cast<int>(index);
    auto* keyText =
        new SettingsText(key, {.font = textFont(TextStyle::footnote, QFont::DemiBold), .secondary = true}, this);
    keyText->setObjectName(QStringLiteral("key"));
    keyText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* valueText = new SettingsText(
        value, {.font = monospacedFont(TextStyle::footnote), .maxLines = 2, .elision = SettingsTextElision::middle},
        this);
    valueText->setObjectName(QStringLiteral("value"));
    // An ignored width keeps a long value from widening the grid; the value wraps and is cut
    // instead.
    valueText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Every value shares the one copy callback.
    valueText->makeSelectable(SettingsKeyValueGridText::copyValue, copy_);
    valueText->setAccessibleName(key + QStringLiteral(": ") + value);
    grid_->addWidget(keyText, row, 0, Qt::AlignLeading | Qt::AlignTop);
    grid_->addWidget(valueText, row, 1, Qt::AlignTop);
    cells_.push_back(keyText);
    cells_.push_back(valueText);
    // values_ holds one entry per row, in row order, which valueText(index) relies on.
    values_.push_back(valueText);
  }
}

}  // namespace orv
