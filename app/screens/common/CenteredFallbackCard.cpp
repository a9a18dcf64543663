/*
 * Builds the fallback card's content: a column whose first row puts a symbol of large-title size
 * beside the title and the wrapping message. It hands that content to centerCard with a fixed
 * margin, padding and radius and the header's tint. It returns the widgets and layouts it made, so
 * the screen can add rows to the column or lines to the headings and change the texts later.
 */
#include "app/screens/common/CenteredFallbackCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/CenteredCard.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

CenteredFallbackCard centerFallbackCard(QWidget* page, const FallbackHeader& header,
                                        const CenteredFallbackCardOptions& options) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(options.spacing);

  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  auto* symbol = new SymbolImage(header.symbol,
                                 {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::largeTitle), .tint = header.tint});
  symbol->setObjectName(header.name + QStringLiteral("-symbol"));
  // The symbol is top-aligned so it stays level with the title when the message wraps to several
  // lines.
  row->addWidget(symbol, 0, Qt::AlignTop);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(4);
  QLabel* title = styledLabel(header.title, textFont(TextStyle::title2, QFont::DemiBold), BrandPalette::textPrimary);
  title->setObjectName(header.name + QStringLiteral("-title"));
  QLabel* message = styledLabel(header.message, textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  message->setObjectName(header.messageName);
  message->setWordWrap(true);
  headings->addWidget(title);
  headings->addWidget(message);
  // Stretch 1 gives the headings all the width left of the symbol, and the message wraps within
  // that width.
  row->addLayout(headings, 1);
  column->addLayout(row);

  ORVCard* card = centerCard(
      page, content,
      {.maxWidth = options.maxWidth, .margin = 40, .card = {.padding = 28, .tint = header.tint, .radius = 12}});
  // The returned pointers are owned by the widget tree under page, not by the struct.
  return {.card = card, .symbol = symbol, .title = title, .message = message, .headings = headings, .column = column};
}

}  // namespace orv
