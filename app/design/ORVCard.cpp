#include "app/design/ORVCard.h"

#include <QVBoxLayout>

namespace orv {

ORVCard::ORVCard(const ORVCardOptions& options, QWidget* content, QWidget* parent)
    : GlassSurface({.emphasized = options.emphasized, .tint = options.tint, .radius = options.radius}, parent),
      padding_(options.padding),
      content_(content) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(this);
  const int inset = qRound(padding_);
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->setSpacing(0);
  // A card taller than its content (beside a taller one) keeps the content centred, not spread out.
  if (content_) layout->addWidget(content_, 0, Qt::AlignVCenter);
}

}  // namespace orv
