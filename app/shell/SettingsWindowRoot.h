#pragma once

#include <QWidget>

#include <functional>

namespace orv {

class AppModel;
class SettingsView;

// The settings window's root: the settings view, and the appearance that follows the general pane's
// switch at once while the window exists.
class SettingsWindowRoot final : public QWidget {
  Q_OBJECT

 public:
  SettingsWindowRoot(AppModel& model, std::function<void(bool)> applyAppearance, QWidget* parent = nullptr);

  SettingsView* settingsView() const { return view_; }
  // "orvForceDarkAppearance", absent as false.
  bool forceDarkAppearance() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppModel& model_;
  std::function<void(bool)> applyAppearance_;
  SettingsView* view_;
};

}  // namespace orv
