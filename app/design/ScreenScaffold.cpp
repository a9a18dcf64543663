#include "app/design/ScreenScaffold.h"

#include "app/design/CardColumn.h"
#include "app/design/ORVWindowBackground.h"

#include <QVBoxLayout>

namespace orv {

ScreenScaffold::ScreenScaffold(qreal maxWidth, QWidget* parent) : QScrollArea(parent), maxWidth_(maxWidth) {
  setObjectName(QStringLiteral("orv-screen-scaffold"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  // No stop of its own for Tab, where a screen reader would meet an unnamed pane: the scaffold scrolls to
  // the control that takes the focus.
  setFocusPolicy(Qt::NoFocus);
  // The background is the viewport, so it stays put while the content scrolls over it.
  setViewport(new ORVWindowBackground);

  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("orv-screen-page"));
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column_ = new CardColumn(maxWidth_, QStringLiteral("orv-screen-column"), page);
  pageLayout->addWidget(column_, 0, Qt::AlignHCenter | Qt::AlignTop);
  contentLayout_ = new QVBoxLayout(column_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(kSpacing);
  // No alignment of the column's own layout: the page already holds the column at the top at the height
  // its content needs for its width, and an aligned layout would take the height its content needs at
  // its preferred width, squeezing text that wraps in a narrow window.
  setWidget(page);
  // The scroll area paints its page; the page must stay see-through to the background.
  page->setAutoFillBackground(false);
}

}  // namespace orv
