#pragma once

#include "app/design/CardColumn.h"
#include "app/design/ORVCard.h"

#include <QWidget>

namespace orv {

// Where a screen's one card sits: centred on the page, at most `maxWidth` wide (it takes that width
// when the page has it) and `margin` from every edge of the page.
struct CenteredCardOptions {
  qreal maxWidth = 560;
  int margin = 40;
  ORVCardOptions card = {};
};

// Lays out `page` as one card holding `content`, centred as the options say, and returns the card.
// `page` must not have a layout yet. The column is "orv-card-column".
ORVCard* centerCard(QWidget* page, QWidget* content, const CenteredCardOptions& options = {});

}  // namespace orv
