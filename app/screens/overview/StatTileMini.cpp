/*
 * A small inset tile showing a bold, tinted figure above a caption. The two-argument constructor
 * only wraps the given content in the inset panel. The text constructor builds the two-label
 * column inside that content and then goes through setContent, which later calls use to update the
 * text, the tint and the accessible name together.
 */
#include "app/screens/overview/StatTileMini.h"

#include "app/design/BrandPalette.h"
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
  value_ = styledLabel(QString(), textFont(TextStyle::title3, QFont::Bold), tint);
  value_->setObjectName(QStringLiteral("orv-stat-tile-mini-value"));
  label_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textTertiary);
  label_->setObjectName(QStringLiteral("orv-stat-tile-mini-label"));
  // One line each: a long figure or label is cut at the tile's edge rather than widening the row.
  for (QLabel* line : {value_, label_}) {
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->setMinimumWidth(0);
    column->addWidget(line);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setContent(value, label, tint);
}

void StatTileMini::setContent(const QString& value, const QString& label, const QColor& tint) {
  value_->setText(value);
  label_->setText(label);
  // The figure is restyled only when the tint differs from the last one stored, so repeated
  // updates in the same colour change only the text.
  if (tint != tint_) setLabelColor(value_, tint);
  tint_ = tint;
  // Screen readers hear the caption and then the figure, as in "Keys: 12".
  setAccessibleName(label + QStringLiteral(": ") + value);
}

QString StatTileMini::value() const { return value_->text(); }
QString StatTileMini::label() const { return label_->text(); }

}  // namespace orv
