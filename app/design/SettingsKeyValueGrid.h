#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QGridLayout;

namespace orv {

class SettingsText;

namespace SettingsKeyValueGridText {
inline const QString copyValue = QStringLiteral("Copy Value");
}  // namespace SettingsKeyValueGridText

// Facts as key and value, one row each, in the order given (keys are distinct): the key in small
// semibold secondary type, the value in monospaced type on at most two lines, cut in the middle when
// longer. A value is selectable, and its context menu's one action, "Copy Value", hands the whole value
// to `copy`. Each value reads aloud as "key: value".
class SettingsKeyValueGrid : public QWidget {
  Q_OBJECT
 public:
  using Rows = std::vector<std::pair<QString, QString>>;

  SettingsKeyValueGrid(Rows rows, std::function<void(const QString&)> copy, QWidget* parent = nullptr);

  const Rows& rows() const { return rows_; }
  void setRows(Rows rows);
  // The value of row `index`, as drawn.
  SettingsText* valueText(size_t index) const { return values_.at(index); }

 private:
  Rows rows_;
  std::function<void(const QString&)> copy_;
  QGridLayout* grid_;
  std::vector<QWidget*> cells_;
  std::vector<SettingsText*> values_;
};

}  // namespace orv
