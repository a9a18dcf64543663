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

// A styled label of one line, named `name`, that takes the width it is given and no more: a text too long
// for it is cut at the edge rather than widening the row it stands in.
QLabel* oneLineLabel(const QFont& font, const QColor& color, const QString& name);

// Sets a label's text colour, faded while the label is disabled.
void setLabelColor(QLabel* label, const QColor& color);

}  // namespace orv
