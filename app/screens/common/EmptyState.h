#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orv {

// What stands in for an empty list: a large symbol in `tint`, the title and the message, each line
// centred, 8 points apart, with 26 points above and below; no card of its own. Shows its caller's texts
// as they are. Parts: "orv-empty-state-symbol", "-title", "-message".
class EmptyState : public QWidget {
  Q_OBJECT
 public:
  EmptyState(const QString& title, const QString& message, const QString& systemImage, const QColor& tint,
             QWidget* parent = nullptr);
};

}  // namespace orv
