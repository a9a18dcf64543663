#pragma once

#include <QWidget>

#include <functional>

namespace orv {

class Preferences;
class SettingsView;

// The settings window's root: the settings view, and the appearance that follows the general pane's
// switch at once while the window exists.
class SettingsWindowRoot final : public QWidget {
  Q_OBJECT

 public:
  // `preferences` must outlive the root.
  SettingsWindowRoot(Preferences& preferences, std::function<void(bool)> applyAppearance, QWidget* parent = nullptr);

  SettingsView* settingsView() const { return view_; }
  // "orvForceDarkAppearance", absent as false.
  bool forceDarkAppearance() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Preferences& preferences_;
  std::function<void(bool)> applyAppearance_;
  SettingsView* view_;
};

}  // namespace orv
