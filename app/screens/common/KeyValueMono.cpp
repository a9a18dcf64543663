/*
 * Shows a label-over-value fact whose value elides in the middle to fit its width, yet always
 * copies in full. MiddleElidedText keeps the whole string, works out the shown form from the
 * current width on each paint, and hands copies to the model. KeyValueMono stacks a bold caption
 * label over one such value.
 */
#include "app/screens/common/KeyValueMono.h"

#include "app/design/BrandPalette.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/HandoffFace.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

MiddleElidedText::MiddleElidedText(HandoffFace& model, const QString& text, QWidget* parent)
    : WholeSelectableText(parent), model_(model), text_(text) {
  setObjectName(QStringLiteral("orv-key-value-value"));
  setFont(monospacedFont(TextStyle::caption));
  // Whole selection with copy() is how the full value reaches the clipboard, never its elided
  // form.
  makeWholeSelectable(qtext(KeyValueMonoText::copyAction), [this] { copy(); });
  // An ignored width lets layouts shrink it below its text, so it elides rather than widening the
  // row.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

// Recomputed from the current width on each call, so resizing changes what shows, for example the
// start and end of a long token around an ellipsis.
QString MiddleElidedText::displayedText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

void MiddleElidedText::copy() const { model_.copyText(text_.toStdString()); }

QSize MiddleElidedText::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

QSize MiddleElidedText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void MiddleElidedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QString shown = displayedText();
  if (selected()) {
    // The highlight covers only the drawn text, capped at the widget's width, not the empty space
    // after a short value.
    const QRect used(0, 0, qMin(width(), fontMetrics().horizontalAdvance(shown)), height());
    painter.fillRect(used, withOpacity(BrandPalette::pewter, 0.45));
  }
  painter.setPen(withOpacity(BrandPalette::textPrimary, 0.92));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

KeyValueMono::KeyValueMono(HandoffFace& model, const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("orv-key-value"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  auto* labelText = styledLabel(label, textFont(TextStyle::caption2, QFont::Bold), BrandPalette::textTertiary, this);
  labelText->setObjectName(QStringLiteral("orv-key-value-label"));
  column->addWidget(labelText, 0, Qt::AlignLeft);
  value_ = new MiddleElidedText(model, value, this);
  column->addWidget(value_);
}

}  // namespace orv
