#pragma once

#include "app/design/LabelButton.h"
#include "app/design/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace orv {

class ORVCard;
class SymbolImage;

// The small pieces every card of the Home screen is built from.
namespace overview {

// A plain widget holding a column `spacing` points apart, its layout in `layout`.
QWidget* column(int spacing, QVBoxLayout** layout);

// A label that wraps, in the style and colour given, named when `name` is given.
QLabel* wrapping(const QString& text, TextStyle style, const QColor& color, const char* name = nullptr,
                 std::optional<QFont::Weight> weight = std::nullopt);

SymbolImage* symbol(std::string_view name, TextStyle style, const QColor& tint);

LabelButton* button(std::string_view title, std::string_view systemImage, LabelButtonOptions options, const char* name);

// `inner` in a card of the screen's column, named `name`.
ORVCard* card(QWidget* inner, const char* name, qreal padding = 18);

// An amber card: a row with the symbol and the title over its explanation, then a row of buttons (filled
// by the caller, a stretch after them), then whatever the caller adds to `column`. Hidden until shown.
struct AmberCard {
  ORVCard* card;
  QLabel* detail;
  QHBoxLayout* buttons;
  QVBoxLayout* column;
};
AmberCard amberCard(std::string_view symbolName, std::string_view title, const char* detailName, const char* cardName);

}  // namespace overview

}  // namespace orv
