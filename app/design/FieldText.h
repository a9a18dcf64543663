#pragma once

#include "app/design/TextConversion.h"
#include "support/SecretBytes.h"

#include <QByteArray>
#include <QLineEdit>

#include <string_view>

namespace orv {

// Shows the model's value in `field` unless the field already holds it, so typing keeps its cursor.
inline void showModelText(QLineEdit* field, std::string_view value) {
  const QString text = qtext(value);
  if (field->text() != text) field->setText(text);
}

// What the user typed into a secret field, as the model holds it: the field's text goes to the model
// as bytes, never as a plain string.
inline SecretBytes typedSecret(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return SecretBytes::fromText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace orv
