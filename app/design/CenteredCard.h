#pragma once

#include "app/design/ORVCard.h"

#include <QString>
#include <QWidget>

namespace orv {

// A column at most `maxWidth` wide that asks for all of it: a centring layout gives an aligned widget no
// more than its size hint, so the column takes all the width there is up to the limit and is centred in
// any width beyond. The card column of the centred cards and the content column of the screen scaffold.
class CardColumn : public QWidget {
 public:
  CardColumn(qreal maxWidth, const QString& name, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 private:
  int maxWidth_;
};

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
