#include "app/design/CenteredCard.h"

#include <QVBoxLayout>

#include <cmath>

namespace orv {

namespace {

// Asks for its full width limit: a centring layout gives an aligned widget no more than its size hint,
// so the card then takes all the width there is up to the limit and is centred in any width beyond.
class CardColumn : public QWidget {
 public:
  CardColumn(int maxWidth, QWidget* parent) : QWidget(parent), maxWidth_(maxWidth) {
    setObjectName(QStringLiteral("orv-card-column"));
    setMaximumWidth(maxWidth_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  QSize sizeHint() const override { return {maxWidth_, QWidget::sizeHint().height()}; }

 private:
  int maxWidth_;
};

}  // namespace

ORVCard* centerCard(QWidget* page, QWidget* content, const CenteredCardOptions& options) {
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(options.margin, options.margin, options.margin, options.margin);
  auto* column = new CardColumn(static_cast<int>(std::floor(options.maxWidth)), page);
  pageLayout->addWidget(column, 0, Qt::AlignCenter);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  auto* card = new ORVCard(options.card, content, column);
  columnLayout->addWidget(card);
  return card;
}

}  // namespace orv
