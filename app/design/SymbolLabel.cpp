/*
 * Builds a fixed-size row of an optional symbol image and a plain styled label, 5 apart with no
 * margins and both in one colour; setColor recolours whichever of the two exist.
 */
#include "app/design/SymbolLabel.h"

#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orv {

SymbolLabel::SymbolLabel(const QString& text, std::optional<QString> systemImage, const QFont& font,
                         const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), systemImage_(std::move(systemImage)), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  if (systemImage_) {
    symbolImage_ = new SymbolImage(
        *systemImage_, {.pixelSize = SymbolRegistry::glyphPixelSize(font.pixelSize()), .tint = color}, this);
    row->addWidget(symbolImage_);
  }
  textLabel_ = styledLabel(text_, font, color, this);
  textLabel_->setObjectName(QStringLiteral("text"));
  row->addWidget(textLabel_);
}

void SymbolLabel::setColor(const QColor& color) {
  color_ = color;
  // setLabelColor also sets the faded disabled colour, which matches the symbol image's own
  // disabled opacity.
  setLabelColor(textLabel_, color);
  if (symbolImage_) symbolImage_->setTint(color);
}

}  // namespace orv
