#pragma once

#include "app/design/ORVCard.h"

#include <QColor>
#include <QString>

namespace orv {

// A card saying why a screen's content is not available now and what to do: the symbol `icon` in
// `tint` in a 30-point column, the title over the wrapping message, the rest of the row left free.
// Shows its caller's texts as they are. Parts: "orv-locked-notice-symbol", "-title", "-message".
class LockedNotice : public ORVCard {
  Q_OBJECT
 public:
  LockedNotice(const QString& icon, const QString& title, const QString& message, const QColor& tint,
               QWidget* parent = nullptr);
};

}  // namespace orv
