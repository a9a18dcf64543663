/*
 * Builds the lead of a list row: a slot for a status dot beside a column holding a name line over
 * a detail line. The constructor lays out the slot and both labels once. `setDotTint` fills the
 * slot with a new dot, and `setTexts` only rewrites the two labels.
 */
#include "app/screens/common/RowLead.h"

#include "app/design/BrandPalette.h"
#include "app/design/StatusDot.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/screens/common/Slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

namespace {

QLabel* oneLine(const QFont& font, const QColor& color, const QString& name) {
  QLabel* label = styledLabel(QString(), font, color);
  label->setObjectName(name);
  // An ignored horizontal policy means a long name or detail never widens the row; the label is
  // cut at whatever width the row gives it.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

}  // namespace

RowLead::RowLead(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The slot hides itself while empty, so no dot and no spacing for it show until the first
  // `setDotTint`.
  dot_ = new Slot(name + QStringLiteral("-dot-slot"));
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ =
      oneLine(textFont(TextStyle::body, QFont::DemiBold), BrandPalette::textPrimary, name + QStringLiteral("-name"));
  detail_ = oneLine(textFont(TextStyle::caption), BrandPalette::textTertiary, name + QStringLiteral("-detail"));
  texts->addWidget(title_);
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
}

void RowLead::setDotTint(const QColor& tint) {
  // `dotTint_` starts empty, so the first call always builds a dot. A repeated tint keeps the dot
  // on screen.
  if (dotTint_ == tint) return;
  dotTint_ = tint;
  auto* dot = new StatusDot({.tint = tint, .size = 8});
  dot->setObjectName(name_ + QStringLiteral("-dot"));
  // The slot retires the old dot, so at most one dot is in the row.
  dot_->replace(dot);
}

void RowLead::setTexts(const QString& name, const QString& detail) {
  title_->setText(name);
  detail_->setText(detail);
}

}  // namespace orv
