#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace orv {

class ORVCard;
class SymbolImage;

// What a full-window fallback says at the top of its centred card: a large symbol in `tint` beside the
// title and the wrapping message. The symbol is `<name>-symbol`, the title `<name>-title` and the
// message `messageName`.
struct FallbackHeader {
  QString symbol{};
  QColor tint{};
  QString title{};
  QString message{};
  QString name{};
  QString messageName{};
};

struct CenteredFallbackCardOptions {
  qreal maxWidth = 560;
  // Between the header and the rows the screen adds.
  int spacing = 16;
};

// The parts of the card a screen fills in and updates.
struct CenteredFallbackCard {
  ORVCard* card;
  SymbolImage* symbol;
  QLabel* title;
  QLabel* message;
  // Under the title and the message, beside the symbol: for a further line.
  QVBoxLayout* headings;
  // Under the header: the screen's fields and buttons.
  QVBoxLayout* column;
};

// Lays out `page` (which has no layout yet) as the one card, tinted like its symbol, centred on the page.
CenteredFallbackCard centerFallbackCard(QWidget* page, const FallbackHeader& header,
                                        const CenteredFallbackCardOptions& options = {});

}  // namespace orv
