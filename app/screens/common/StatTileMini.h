#pragma once

#include "app/design/InsetPanel.h"

#include <QColor>
#include <QString>

class QLabel;

namespace orv {

class ShrinkingText;

// A small figure over what it counts, without card or symbol: the figure in `tint`, on a dark rounded
// panel. Accessibility reads it as one element, "<label>: <value>". Parts: "orv-stat-tile-mini-value",
// "orv-stat-tile-mini-label".
class StatTileMini : public InsetPanel {
  Q_OBJECT
 public:
  StatTileMini(const QString& value, const QString& label, const QColor& tint, QWidget* parent = nullptr);

  void setContent(const QString& value, const QString& label, const QColor& tint);

  QString value() const;
  QString label() const;
  QColor tint() const;

 private:
  StatTileMini(QWidget* content, QWidget* parent);

  ShrinkingText* value_;
  QLabel* label_;
};

}  // namespace orv
