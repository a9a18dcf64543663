#pragma once

#include "app/model/AppMetadata.h"
#include "app/model/AppUpdater.h"
#include "app/screens/common/StateView.h"
#include "app/screens/settings/SettingsPaneForm.h"
#include "app/screens/settings/UpdatesSettingsPaneState.h"

#include <memory>

class QCheckBox;

namespace orv {

class Preferences;
class SettingsButton;
class SettingsLinesCard;
class URLOpener;

// The Updates tab: the running version and the updater's mode, where distribution stands for builds that
// are not release builds, the check (off while the updater is), the changelog and web site, and the
// switch of the crash reporter's offer. It takes no model: everything comes from the build, the updater
// and the user defaults, which are read again whenever the pane is shown (the crash reporter's "Never
// ask again" writes the same key). Parts: "orv-settings-version", "orv-settings-check-updates",
// "orv-settings-changelog", "orv-settings-website", "orv-settings-offer-crash-reports".
class UpdatesSettingsPane : public SettingsPaneForm, public StateView<UpdatesSettingsPaneState> {
  Q_OBJECT
 public:
  UpdatesSettingsPane(AppUpdater updater, AppMetadata metadata, std::shared_ptr<Preferences> preferences,
                      std::shared_ptr<URLOpener> urlOpener, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  UpdatesSettingsPaneState makeState() const override;
  void apply(const UpdatesSettingsPaneState& state) override;
  void addButtons();
  void addCrashReportCard();
  void offerCrashReportsClicked(bool offer);

  AppUpdater updater_;
  AppMetadata metadata_;
  std::shared_ptr<Preferences> preferences_;
  std::shared_ptr<URLOpener> urlOpener_;
  SettingsLinesCard* version_;
  SettingsButton* checkNow_ = nullptr;
  QCheckBox* offerCrashReports_ = nullptr;
};

}  // namespace orv
