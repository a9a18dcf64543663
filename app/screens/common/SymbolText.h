#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace orv {

// A caption-sized symbol beside a text, both in `tint`, the symbol at the top of the text: a note or a
// hint line. A text that `wraps` takes the width it is given and grows downwards; one that does not
// keeps its one line and leaves the rest of the row empty. Named `name`, its text `name` + "-text".
QWidget* symbolText(const QString& text, const QString& symbol, const QColor& tint, const QFont& font, bool wraps,
                    const QString& name);

}  // namespace orv
