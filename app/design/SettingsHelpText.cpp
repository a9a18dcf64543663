/*
 * Sets up a SettingsText with footnote type, the secondary colour and 3 points between lines.
 */
#include "app/design/SettingsHelpText.h"

#include "app/design/TextStyle.h"

namespace orv {

SettingsHelpText::SettingsHelpText(const QString& text, QWidget* parent)
    : SettingsText(text, {.font = textFont(TextStyle::footnote), .secondary = true, .lineSpacing = 3}, parent) {}

}  // namespace orv
