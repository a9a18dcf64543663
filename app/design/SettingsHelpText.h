#pragma once

#include "app/design/SettingsText.h"

namespace orv {

// An explanation under a settings control: footnote type in the secondary colour, wrapping to as many
// lines as it needs.
class SettingsHelpText : public SettingsText {
  Q_OBJECT
 public:
  explicit SettingsHelpText(const QString& text, QWidget* parent = nullptr);
};

}  // namespace orv
