/*
 * Lays out the empty-list placeholder as one column. The symbol is sized from the metrics' text
 * style and drawn in the caller's tint; below it come the title and message labels, which wrap and
 * are centred. Spacing, margins and fonts all come from EmptyStateMetrics, so a caller changes the
 * sizes through the metrics argument.
 */
#include "app/screens/common/EmptyState.h"

#include "app/design/BrandPalette.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orv {

EmptyState::EmptyState(const QString& title, const QString& message, const QString& systemImage, const QColor& tint,
                       QWidget* parent, const EmptyStateMetrics& metrics)
    : QWidget(parent) {
  setObjectName(QStringLiteral("orv-empty-state"));
  // Expanding width lets the column stretch across its list, so the centred lines sit in the
  // middle of the full width.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(metrics.margins);
  column->setSpacing(metrics.spacing);
  auto* symbol =
      new SymbolImage(systemImage, {.pixelSize = SymbolImage::pixelSizeFor(metrics.symbolStyle), .tint = tint}, this);
  symbol->setObjectName(QStringLiteral("orv-empty-state-symbol"));
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  auto* titleLabel = styledLabel(title, metrics.titleFont, BrandPalette::textPrimary, this);
  titleLabel->setObjectName(QStringLiteral("orv-empty-state-title"));
  auto* messageLabel = styledLabel(message, metrics.messageFont, BrandPalette::textSecondary, this);
  messageLabel->setObjectName(QStringLiteral("orv-empty-state-message"));
  // Both labels get the same wrapping and centring, so a long title wraps the way the message
  // does.
  for (QLabel* label : {titleLabel, messageLabel}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(label);
  }
}

}  // namespace orv
