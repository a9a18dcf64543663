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

  // Puts `content` (which may be none) in the place of the old child.
  void replace(QWidget* content) {
    retire(release());
    content_ = content;
    if (content_) {
      layout_->addWidget(content_);
      content_->show();
    }
    setVisible(content_ != nullptr);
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
