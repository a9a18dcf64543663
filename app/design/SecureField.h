#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace orv {

// A password field with a rounded border: what is typed is never shown, copied or offered to input
// methods for prediction, and lives only in the field. `prompt` shows while it is empty.
QLineEdit* secureField(const QString& prompt, QWidget* parent = nullptr);

}  // namespace orv
