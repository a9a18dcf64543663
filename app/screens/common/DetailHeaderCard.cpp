/*
 * Builds a detail screen's header card as one row inside an emphasized, tinted card. The row holds
 * the caller's tile, then a column with the title, the wrapping message and any widget below them,
 * then any trailing widget. Adding the caller's widgets to these layouts reparents them into the
 * card's content widget.
 */
#include "app/screens/common/DetailHeaderCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

ORVCard* detailHeaderCard(const DetailHeader& header) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(header.spacing);
  row->addWidget(header.tile, 0, header.tileAlignment);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(header.textSpacing);
  QLabel* title = styledLabel(header.title, textFont(TextStyle::title2, QFont::Bold), BrandPalette::textPrimary);
  title->setObjectName(header.name + QStringLiteral("-title"));
  QLabel* message = styledLabel(header.message, textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  message->setObjectName(header.messageName);
  message->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(message);
  if (header.belowMessage) texts->addWidget(header.belowMessage);
  // Stretch 1 gives the texts all spare width, while the tile and trailing widget keep their size
  // hints.
  row->addLayout(texts, 1);
  if (header.trailing) {
    // An extra 8 points set the trailing widget apart from the texts, and it keeps to the top
    // whatever `tileAlignment` says.
    row->addSpacing(8);
    row->addWidget(header.trailing, 0, Qt::AlignTop);
  }

  // The padding of 18 and radius of 16 belong to this header; the tint comes from the caller and
  // is the accent by default.
  auto* card = new ORVCard({.padding = 18, .emphasized = true, .tint = header.tint, .radius = 16}, content);
  card->setObjectName(header.name + QStringLiteral("-header"));
  return card;
}

}  // namespace orv
