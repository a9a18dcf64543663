/*
 * Builds a page → column → card nesting. The page's layout centres a width-capped column, and the
 * column's margin-free layout holds the card that wraps the content.
 */
#include "app/design/CenteredCard.h"

#include <QVBoxLayout>

namespace orv {

ORVCard* centerCard(QWidget* page, QWidget* content, const CenteredCardOptions& options) {
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(options.margin, options.margin, options.margin, options.margin);
  auto* column = new CardColumn(options.maxWidth, QStringLiteral("orv-card-column"), page);
  // Centre alignment makes the layout give the column its size hint, which CardColumn sets to the
  // full maximum width.
  pageLayout->addWidget(column, 0, Qt::AlignCenter);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  auto* card = new ORVCard(options.card, content, column);
  columnLayout->addWidget(card);
  return card;
}

}  // namespace orv
