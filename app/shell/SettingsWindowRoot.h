#pragma once

#include "app/screens/settings/SettingsView.h"

#include <QWidget>

#include <memory>

namespace orv {

class Preferences;

// The settings window's root: the settings view, the appearance that follows the General pane's switch
// at once while the window exists, and Escape to close the window.
class SettingsWindowRoot final : public QWidget {
  Q_OBJECT

 public:
  // The model must outlive the root.
  SettingsWindowRoot(SettingsView::Faces model, SettingsServices services, QWidget* parent = nullptr);

  SettingsView* settingsView() const { return view_; }
  // "orvForceDarkAppearance", absent as false.
  bool forceDarkAppearance() const;

 signals:
  // The appearance to apply: the stored one each time the window is shown, then each change of the switch.
  void appearanceChanged(bool forceDark);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<Preferences> preferences_;
  SettingsView* view_;
};

}  // namespace orv
