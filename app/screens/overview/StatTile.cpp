/*
 * Builds a stat tile as a card holding a tinted symbol, a bold value and a one-line label, stacked
 * in a column. setContent replaces all four inputs in the existing widgets. Both paths rebuild the
 * accessible name from the label and value, so it matches what is shown. value and label read back
 * the texts currently displayed.
 */
#include "app/screens/overview/StatTile.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/ShrinkingText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

StatTile::StatTile(const QString& value, const QString& label, const QString& systemImage, const QColor& tint,
                   QWidget* parent)
    : QWidget(parent) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The symbol's pixel size follows the title3 text style, so it scales with that style and not
  // with the value's font.
  symbol_ = new SymbolImage(systemImage, {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title3), .tint = tint});
  symbol_->setObjectName(QStringLiteral("orv-stat-tile-symbol"));
  column->addWidget(symbol_, 0, Qt::AlignLeft);
  value_ = styledLabel(value, textFont(TextStyle::title, QFont::Bold), BrandPalette::textPrimary);
  value_->setObjectName(QStringLiteral("orv-stat-tile-value"));
  column->addWidget(value_);
  // One line that shrinks before it is cut, rather than widening the row.
  label_ = new ShrinkingText(label, textFont(TextStyle::caption), BrandPalette::textSecondary,
                             {.maximumLines = 1, .minimumScale = 0.8});
  label_->setObjectName(QStringLiteral("orv-stat-tile-label"));
  column->addWidget(label_);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The card sits in a zero-margin row, so the tile can be an Expanding QWidget while the card
  // fills it edge to edge.
  layout->addWidget(new ORVCard({.padding = 14}, content));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(label + QStringLiteral(": ") + value);
}

// The existing widgets are updated rather than rebuilt, so the pointers kept by the constructor
// stay valid.
void StatTile::setContent(const QString& value, const QString& label, const QString& systemImage, const QColor& tint) {
  value_->setText(value);
  label_->setText(label);
  symbol_->setSymbol(systemImage);
  symbol_->setTint(tint);
  // The name must be rebuilt here too, or accessibility would keep announcing the old label and
  // value.
  setAccessibleName(label + QStringLiteral(": ") + value);
}

// These read from the widgets, so they reflect the most recent setContent call, not the
// constructor's arguments.
QString StatTile::value() const { return value_->text(); }
QString StatTile::label() const { return label_->text(); }

}  // namespace orv
