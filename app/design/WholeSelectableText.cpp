/*
 * Gives a painted text an all-or-nothing selection. Until makeWholeSelectable installs a copy
 * callback, clicks, keys and context menus go to QWidget. Afterwards, clicks, select-all and the
 * context menu set the selected flag, and the copy shortcut and the menu action call the callback.
 * Losing focus clears the flag unless a popup took the focus.
 */
#include "app/design/WholeSelectableText.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

namespace orv {

WholeSelectableText::WholeSelectableText(QWidget* parent) : QWidget(parent) {}

void WholeSelectableText::makeWholeSelectable(const QString& actionTitle, std::function<void()> copy) {
  actionTitle_ = actionTitle;
  copy_ = std::move(copy);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
}

void WholeSelectableText::select(bool selected) {
  // Repaints only on a real change, so repeated clicks on a selected text cause no redraw.
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void WholeSelectableText::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (!copy_) return;
  // The text is one piece: any click selects all of it.
  select(true);
  event->accept();
}

void WholeSelectableText::keyPressEvent(QKeyEvent* event) {
  if (copy_ && event->matches(QKeySequence::SelectAll)) {
    select(true);
  } else if (copy_ && selected_ && event->matches(QKeySequence::Copy)) {
    copy_();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

QMenu* WholeSelectableText::makeContextMenu() {
  if (!copy_) return nullptr;
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed, so a caller of makeContextMenu does not have to free it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* action = menu->addAction(actionTitle_, this, [this] { copy_(); });
  action->setObjectName(QStringLiteral("copy"));
  return menu;
}

void WholeSelectableText::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu();
  if (!menu) {
    QWidget::contextMenuEvent(event);
    return;
  }
  select(true);
  menu->popup(event->globalPos());
}

void WholeSelectableText::focusOutEvent(QFocusEvent* event) {
  // The context menu takes the focus only while it is open; the selection stays for its action.
  if (event->reason() != Qt::PopupFocusReason) select(false);
  QWidget::focusOutEvent(event);
}

}  // namespace orv
