#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace orv {

// A painted text that is selected and copied as one piece: a click (or the select-all shortcut) selects
// all of it, the copy shortcut and the context menu's one action copy it whole, and the selection goes
// when the focus leaves for anything but that menu. Subclasses draw the text and read `selected()`.
class WholeSelectableText : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool selected READ selected)
 public:
  bool selected() const { return selected_; }
  // The context menu, as a right click opens it (null for a text that is not selectable).
  QMenu* makeContextMenu();

 protected:
  explicit WholeSelectableText(QWidget* parent = nullptr);

  // Makes the text selectable: `copy` hands the whole text on, and titles the context menu's action.
  void makeWholeSelectable(const QString& actionTitle, std::function<void()> copy);

  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void select(bool selected);

  QString actionTitle_;
  std::function<void()> copy_;
  bool selected_ = false;
};

}  // namespace orv
