/*
 * Builds one note line: a caption-sized symbol top-aligned beside a label, both in `tint`. The
 * whole line carries the text as its accessible name.
 */
#include "app/screens/common/SymbolText.h"

#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace orv {

QWidget* symbolText(const QString& text, const QString& symbol, const QColor& tint, const QFont& font, bool wraps,
                    const QString& name) {
  auto* line = new QWidget;
  line->setObjectName(name);
  line->setAccessibleName(text);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new SymbolImage(symbol, {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption), .tint = tint}), 0,
                 Qt::AlignTop);
  QLabel* label = styledLabel(text, font, tint);
  label->setObjectName(name + QStringLiteral("-text"));
  label->setWordWrap(wraps);
  // Wrapping, the label takes the row's stretch and grows downwards; otherwise it keeps its
  // natural width and the zero-stretch spacer after it takes the rest.
  row->addWidget(label, wraps ? 1 : 0);
  if (!wraps) row->addStretch(0);
  return line;
}

}  // namespace orv
