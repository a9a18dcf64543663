#pragma once

#include "app/design/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

namespace orv {

// The sizes of an empty state; by default a large symbol, a headline title and a subheadline message,
// 8 points apart, with 26 points above and below.
struct EmptyStateMetrics {
  TextStyle symbolStyle = TextStyle::largeTitle;
  QFont titleFont = textFont(TextStyle::headline);
  QFont messageFont = textFont(TextStyle::subheadline);
  int spacing = 8;
  QMargins margins{0, 26, 0, 26};
};

// What stands in for an empty list: a symbol in `tint`, the title and the message, each line centred; no
// card of its own. Shows its caller's texts as they are. Parts: "orv-empty-state-symbol", "-title",
// "-message".
class EmptyState : public QWidget {
  Q_OBJECT
 public:
  EmptyState(const QString& title, const QString& message, const QString& systemImage, const QColor& tint,
             QWidget* parent = nullptr, const EmptyStateMetrics& metrics = {});
};

}  // namespace orv
