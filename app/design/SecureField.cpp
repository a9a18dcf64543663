#include "app/design/SecureField.h"

#include "app/design/TextStyle.h"

#include <QLineEdit>

namespace orv {

QLineEdit* secureField(const QString& prompt, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  // Password echo also turns off copy, cut and dragging the text out.
  field->setEchoMode(QLineEdit::Password);
  field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                             Qt::ImhNoAutoUppercase);
  field->setPlaceholderText(prompt);
  // A placeholder is no name to a screen reader, and it is gone once something is typed.
  field->setAccessibleName(prompt);
  field->setFont(textFont(TextStyle::body));
  field->setFrame(true);
  field->setContextMenuPolicy(Qt::NoContextMenu);
  return field;
}

}  // namespace orv
