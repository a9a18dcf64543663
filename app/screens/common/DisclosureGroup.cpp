/*
 * Makes a collapsible group from a checkable tool button with the content below it. The button's
 * check, its arrow and the content's visibility always move together. The toggled signal drives
 * setExpanded, and setExpanded also sets the check, so a click and a call from code end in the
 * same state.
 */
#include "app/screens/common/DisclosureGroup.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

DisclosureGroup::DisclosureGroup(const QString& title, const QFont& font, const QColor& color, QWidget* content,
                                 int contentTopPadding, const QString& name, QWidget* parent)
    : QWidget(parent), content_(content) {
  setObjectName(name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toggle_ = new QToolButton;
  toggle_->setObjectName(name + QStringLiteral("-toggle"));
  toggle_->setText(title);
  toggle_->setFont(font);
  toggle_->setCheckable(true);
  toggle_->setAutoRaise(true);
  toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle_->setArrowType(Qt::RightArrow);
  QPalette palette = toggle_->palette();
  palette.setColor(QPalette::ButtonText, color);
  palette.setColor(QPalette::WindowText, color);
  toggle_->setPalette(palette);
  column->addWidget(toggle_, 0, Qt::AlignLeft);
  column->addSpacing(contentTopPadding);
  column->addWidget(content_);
  // Hidden directly rather than through setExpanded, because the button already starts unchecked
  // with its right arrow.
  content_->hide();
  connect(toggle_, &QToolButton::toggled, this, &DisclosureGroup::setExpanded);
}

bool DisclosureGroup::expanded() const { return toggle_->isChecked(); }

void DisclosureGroup::setExpanded(bool expanded) {
  // A real change makes toggled re-enter this method once. In that call the check already matches,
  // so it only sets the arrow and visibility again.
  if (toggle_->isChecked() != expanded) toggle_->setChecked(expanded);
  toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  content_->setVisible(expanded);
}

}  // namespace orv
