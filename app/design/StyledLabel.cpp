#include "app/design/StyledLabel.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"

#include <QLabel>

namespace orv {

QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Before the text: QLabel's automatic detection would read a text that looks like markup as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  // Its own colour wherever it sits: a label's text role otherwise follows its parent's background, and
  // inside a button that is the button's text colour.
  label->setForegroundRole(QPalette::WindowText);
  setLabelColor(label, color);
  return label;
}

QLabel* oneLineLabel(const QFont& font, const QColor& color, const QString& name) {
  QLabel* label = styledLabel(QString(), font, color);
  label->setObjectName(name);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(color, painting::kDisabledOpacity));
  label->setPalette(palette);
}

}  // namespace orv
