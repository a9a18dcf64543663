#include "app/screens/common/KeyValueMono.h"

#include "app/design/BrandPalette.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/HandoffFace.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

MiddleElidedText::MiddleElidedText(HandoffFace& model, const QString& text, QWidget* parent)
    : QWidget(parent), model_(model), text_(text) {
  setObjectName(QStringLiteral("orv-key-value-value"));
  setFont(monospacedFont(TextStyle::caption));
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

QString MiddleElidedText::displayedText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

void MiddleElidedText::copy() const { model_.copyHandoffValue(text_.toStdString()); }

QSize MiddleElidedText::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

QSize MiddleElidedText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void MiddleElidedText::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void MiddleElidedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QString shown = displayedText();
  if (selected_) {
    const QRect used(0, 0, qMin(width(), fontMetrics().horizontalAdvance(shown)), height());
    painter.fillRect(used, withOpacity(BrandPalette::pewter, 0.45));
  }
  painter.setPen(withOpacity(BrandPalette::textPrimary, 0.92));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void MiddleElidedText::mousePressEvent(QMouseEvent* event) {
  // The value is one piece: any click selects all of it.
  setSelected(true);
  QWidget::mousePressEvent(event);
  event->accept();
}

void MiddleElidedText::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    setSelected(true);
  } else if (event->matches(QKeySequence::Copy) && selected_) {
    copy();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void MiddleElidedText::contextMenuEvent(QContextMenuEvent* event) {
  setSelected(true);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(qtext(KeyValueMonoText::copyAction), this, &MiddleElidedText::copy);
  menu->popup(event->globalPos());
}

void MiddleElidedText::focusOutEvent(QFocusEvent* event) {
  // A context menu takes the focus only for a moment; the selection stays for its Copy.
  if (event->reason() != Qt::PopupFocusReason) setSelected(false);
  QWidget::focusOutEvent(event);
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
