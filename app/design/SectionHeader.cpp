/*
 * Lays out a section header as one horizontal row: an optional symbol held at the top, then a
 * column with the headline title and, when one is given, a wrapping subtitle in the secondary
 * colour.
 */
#include "app/design/SectionHeader.h"

#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

SectionHeader::SectionHeader(const QString& title, const SectionHeaderOptions& options, QWidget* parent)
    : QWidget(parent),
      title_(title),
      subtitle_(options.subtitle),
      systemImage_(options.systemImage),
      tint_(options.tint) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(9);
  // The symbol is sized to the headline text style and drawn in the options' tint; with no system
  // image the row starts with the title.
  if (systemImage_) {
    row->addWidget(new SymbolImage(*systemImage_,
                                   {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::headline), .tint = tint_}, this),
                   0, Qt::AlignTop);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* titleLabel = styledLabel(title_, textFont(TextStyle::headline), BrandPalette::textPrimary, this);
  titleLabel->setObjectName(QStringLiteral("title"));
  column->addWidget(titleLabel);
  // A subtitle that is present but empty still adds a label; only nullopt leaves it out.
  if (subtitle_) {
    auto* subtitleLabel = styledLabel(*subtitle_, textFont(TextStyle::subheadline), BrandPalette::textSecondary, this);
    subtitleLabel->setObjectName(QStringLiteral("subtitle"));
    subtitleLabel->setWordWrap(true);
    column->addWidget(subtitleLabel);
  }
  // The column takes the free width, so the header spans the row and a subtitle wraps within it.
  row->addLayout(column, 1);
}

}  // namespace orv
