/*
 * Builds a small stat tile: a dark rounded inset panel with a one-line figure that shrinks before
 * it is cut, over a wrapping caption. The private constructor gives the panel a fresh content
 * widget, and the public one lays out the column in it. `setContent` writes the figure, caption,
 * tint and combined accessible name. The getters read values back from the widgets, so the tile
 * keeps no copy of its own.
 */
#include "app/screens/common/StatTileMini.h"

#include "app/design/BrandPalette.h"
#include "app/design/ShrinkingText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orv {

StatTileMini::StatTileMini(QWidget* content, QWidget* parent)
    : InsetPanel(content, 12, BrandPalette::ink, 0.45, 9, parent) {}

StatTileMini::StatTileMini(const QString& value, const QString& label, const QColor& tint, QWidget* parent)
    : StatTileMini(new QWidget, parent) {
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // The figure on one line, shrinking before it is cut; what it counts wraps. Neither widens the row.
  value_ = new ShrinkingText(QString(), textFont(TextStyle::title3, QFont::Bold), tint,
                             {.maximumLines = 1, .minimumScale = 0.7});
  value_->setObjectName(QStringLiteral("orv-stat-tile-mini-value"));
  column->addWidget(value_);
  label_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textTertiary);
  label_->setObjectName(QStringLiteral("orv-stat-tile-mini-label"));
  label_->setWordWrap(true);
  // Under the figure, however tall the row makes the tile.
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Ignored width with height-for-width lets the caption wrap to whatever width the tile gets, and
  // its height then follows the number of wrapped lines.
  QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Preferred);
  wrapping.setHeightForWidth(true);
  label_->setSizePolicy(wrapping);
  column->addWidget(label_);
  // The stretch takes any extra height the row gives the tile, keeping figure and caption at the
  // top.
  column->addStretch(1);
  // An expanding width lets tiles side by side in a row share its width.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The widgets are built empty and filled through the same path later updates take.
  setContent(value, label, tint);
}

void StatTileMini::setContent(const QString& value, const QString& label, const QColor& tint) {
  value_->setText(value);
  label_->setText(label);
  value_->setColor(tint);
  // For example, label "Keys" and value "3" give the accessible name "Keys: 3".
  setAccessibleName(label + QStringLiteral(": ") + value);
}

QString StatTileMini::value() const { return value_->text(); }
QColor StatTileMini::tint() const { return value_->color(); }
QString StatTileMini::label() const { return label_->text(); }

}  // namespace orv
