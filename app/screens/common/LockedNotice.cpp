/*
 * Builds a plain rounded card holding one row: a symbol centred in a fixed 30-point column, then a
 * title over a wrapping message that takes the rest of the width. noticeRow makes this row before
 * the card exists, and the ORVCard base takes it as content, so the constructor only has to name
 * the card.
 */
#include "app/screens/common/LockedNotice.h"

#include "app/design/BrandPalette.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

namespace {

QWidget* noticeRow(const QString& icon, const QString& title, const QString& message, const QColor& tint) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* symbol = new SymbolImage(icon, {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title2), .tint = tint});
  symbol->setObjectName(QStringLiteral("orv-locked-notice-symbol"));
  auto* symbolColumn = new QWidget;
  // A fixed column keeps the texts at the same indent whatever width the symbol draws at.
  symbolColumn->setFixedWidth(30);
  auto* centred = new QHBoxLayout(symbolColumn);
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addWidget(symbol, 0, Qt::AlignCenter);
  row->addWidget(symbolColumn, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* titleLabel = styledLabel(title, textFont(TextStyle::headline), BrandPalette::textPrimary);
  titleLabel->setObjectName(QStringLiteral("orv-locked-notice-title"));
  auto* messageLabel = styledLabel(message, textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  messageLabel->setObjectName(QStringLiteral("orv-locked-notice-message"));
  messageLabel->setWordWrap(true);
  texts->addWidget(titleLabel);
  texts->addWidget(messageLabel);
  // Stretch 1 gives the texts all spare width, so the message wraps against the card's edge.
  row->addLayout(texts, 1);
  return content;
}

}  // namespace

LockedNotice::LockedNotice(const QString& icon, const QString& title, const QString& message, const QColor& tint,
                           QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12},
              noticeRow(icon, title, message, tint), parent) {
  setObjectName(QStringLiteral("orv-locked-notice"));
}

}  // namespace orv
