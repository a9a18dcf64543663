#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace orv {

class Slot;

// The lead of a list row: an 8-point status dot, vertically centred, 12 points before a one-line name
// (body, semibold, primary text) over a one-line detail (caption, tertiary text) 2 points below it. The
// texts are shown as they are. Parts: `<name>-dot`, `<name>-name`, `<name>-detail` for a lead made with
// `name`.
class RowLead : public QWidget {
  Q_OBJECT
 public:
  explicit RowLead(const QString& name, QWidget* parent = nullptr);

  // A dot's tint is fixed when it is made: another tint makes a new dot.
  void setDotTint(const QColor& tint);
  void setTexts(const QString& name, const QString& detail);

 private:
  QString name_;
  std::optional<QColor> dotTint_;
  Slot* dot_;
  QLabel* title_;
  QLabel* detail_;
};

}  // namespace orv
