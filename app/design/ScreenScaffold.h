#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace orv {

// The frame of every detail screen: a vertically scrolling page on the window background whose content
// is a leading-aligned column, at most `maxWidth` wide, centred in the window with 28 points around it.
// The column's parts are named "orv-screen-column"; screens add their content to `contentLayout()`.
class ScreenScaffold : public QScrollArea {
  Q_OBJECT
  Q_PROPERTY(qreal maxWidth READ maxWidth CONSTANT)
 public:
  static constexpr int kPadding = 28;
  static constexpr int kSpacing = 16;

  explicit ScreenScaffold(qreal maxWidth, QWidget* parent = nullptr);

  qreal maxWidth() const { return maxWidth_; }
  QWidget* column() const { return column_; }
  QVBoxLayout* contentLayout() const { return contentLayout_; }

 private:
  qreal maxWidth_;
  QWidget* column_;
  QVBoxLayout* contentLayout_;
};

}  // namespace orv
