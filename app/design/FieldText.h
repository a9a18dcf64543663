#pragma once

#include "app/design/TextConversion.h"

#include <QLineEdit>

#include <string_view>

namespace orv {

// Shows the model's value in `field` unless the field already holds it, so typing keeps its cursor.
inline void showModelText(QLineEdit* field, std::string_view value) {
  const QString text = qtext(value);
  if (field->text() != text) field->setText(text);
}

}  // namespace orv
