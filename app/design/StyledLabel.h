#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace orv {

// A label in one text style and colour. Its text is plain (Qt::PlainText): texts from the broker and the
// model are shown as they are, never read as markup, so "<b>" stays visible and "<img src=...>" loads
// nothing. A component that wants markup sets the label's text format itself.
QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// Sets a label's text colour, faded while the label is disabled.
void setLabelColor(QLabel* label, const QColor& color);

}  // namespace orv
