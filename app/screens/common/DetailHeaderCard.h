#pragma once

#include "app/design/BrandPalette.h"

#include <QColor>
#include <QString>
#include <Qt>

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
  // Between the tile, the texts and the trailing widget.
  int spacing = 16;
  Qt::Alignment tileAlignment = Qt::AlignTop;
  QColor tint = BrandPalette::accent;
};

// The emphasized card at the top of a detail screen, tinted (the accent unless told otherwise).
ORVCard* detailHeaderCard(const DetailHeader& header);

}  // namespace orv
