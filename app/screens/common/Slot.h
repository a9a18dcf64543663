#pragma once

#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace orv {

// A place in a view whose one child is replaced whole. Empty, it takes no room. The old child leaves
// at once and is deleted on a later pass of the event loop, so a control may replace the view that
// holds it from its own click.
class Slot : public QWidget {
 public:
  explicit Slot(const QString& objectName, QWidget* parent = nullptr)
      : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(objectName);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    hide();
  }

  QWidget* content() const { return content_; }

  // Takes `widget` (which may be none) out of its view at once and deletes it on a later pass of the
  // event loop: for a view's children that come and go outside a slot, such as the rows of a list.
  static void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
  }

  // Puts `content` (which may be none) in the place of the old child. The keyboard focus that was in the
  // old child moves to the new one's first control, so a relabelled button keeps it.
  void replace(QWidget* content) {
    // The window's own focus, which it keeps while another window is active.
    const QWidget* focused = content_ ? content_->window()->focusWidget() : nullptr;
    const bool hadFocus = focused && (content_ == focused || content_->isAncestorOf(focused));
    retire(release());
    content_ = content;
    if (content_) {
      layout_->addWidget(content_);
      content_->show();
    }
    setVisible(content_ != nullptr);
    if (hadFocus && content_) focusFirstControl(content_);
  }

  // Focuses `widget`, or the first control in it that Tab reaches; false when there is none.
  static bool focusFirstControl(QWidget* widget) {
    QWidget* target = (widget->focusPolicy() & Qt::TabFocus) ? widget : nullptr;
    // In the window's order: a child made later (a relabelled button) joins the chain away from its neighbours.
    const QWidget* start = widget->window();
    for (QWidget* child = start->nextInFocusChain(); target == nullptr && child != start;
         child = child->nextInFocusChain()) {
      if (widget->isAncestorOf(child) && (child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(widget) &&
          child->isEnabled()) {
        target = child;
      }
    }
    if (target == nullptr) return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
  }

  // Gives the child back, out of the view, without deleting it.
  QWidget* release() {
    QWidget* content = content_;
    content_ = nullptr;
    if (content) {
      layout_->removeWidget(content);
      content->hide();
      content->setParent(nullptr);
    }
    setVisible(false);
    return content;
  }

 private:
  QVBoxLayout* layout_;
  QPointer<QWidget> content_;
};

}  // namespace orv
