#pragma once

#include <QString>

class QWidget;

namespace orv {

class ORVCard;

// What a detail screen's header shows: its icon tile, the title and the line under it, and optionally
// a row under the texts (badges) and a widget at the trailing edge. The card is `<name>-header`, the
// title `<name>-title` and the message `messageName`.
struct DetailHeader {
  QWidget* tile = nullptr;
  QString title;
  QString message;
  QString name;
  QString messageName;
  QWidget* belowMessage = nullptr;
  QWidget* trailing = nullptr;
  int textSpacing = 4;
};

// The emphasized, accent-tinted card at the top of a detail screen.
ORVCard* detailHeaderCard(const DetailHeader& header);

}  // namespace orv
