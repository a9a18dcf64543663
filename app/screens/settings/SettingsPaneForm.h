#pragma once

#include "app/screens/settings/SettingsSection.h"

#include <QScrollArea>

class QVBoxLayout;

namespace orv {

// The frame every settings pane is drawn in: the pane's rows in one column, the section's subtitle
// under them in small secondary type, scrolling when the window is shorter. Parts: "orv-settings-subtitle".
class SettingsPaneForm : public QScrollArea {
  Q_OBJECT
 public:
  explicit SettingsPaneForm(SettingsSection section, QWidget* parent = nullptr);

  SettingsSection section() const { return section_; }
  // Where the pane adds its rows, top to bottom.
  QVBoxLayout* rows() const { return rows_; }

 private:
  SettingsSection section_;
  QVBoxLayout* rows_;
};

}  // namespace orv
