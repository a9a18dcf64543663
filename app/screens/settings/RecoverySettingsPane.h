#pragma once

#include "app/model/AppMetadata.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/settings/RecoverySettingsPaneState.h"
#include "app/screens/settings/SettingsPaneForm.h"

#include <filesystem>
#include <memory>

namespace orv {

class SettingsButton;
class SettingsKeyValueGrid;
class SettingsLinesCard;
class URLOpener;

// The Recovery tab: while the broker is not both healthy and verified, the expected address and status
// with a re-check that repairs nothing; what repair, uninstall and clean reset keep; the redacted
// recovery checklist (copied through the model), the support page; and the paths support asks for.
// Parts: "orv-settings-service" (its "orv-settings-check-service"), "orv-settings-install" (its
// "orv-settings-copy-checklist" and "orv-settings-open-support"), "orv-settings-paths".
class RecoverySettingsPane : public SettingsPaneForm, public StateView<RecoverySettingsPaneState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, SettingsFace>;

  // `model` must outlive the pane.
  RecoverySettingsPane(Faces model, AppMetadata metadata, std::filesystem::path homeDirectory,
                       std::shared_ptr<URLOpener> urlOpener, QWidget* parent = nullptr);

 private:
  RecoverySettingsPaneState makeState() const override;
  void apply(const RecoverySettingsPaneState& state) override;
  void addServiceCard();
  void addInstallCard();
  void addPathsCard();
  void copyChecklist();

  Faces model_;
  AppMetadata metadata_;
  std::filesystem::path homeDirectory_;
  std::shared_ptr<URLOpener> urlOpener_;
  bool recoveryChecklistCopied_ = false;
  SettingsLinesCard* service_ = nullptr;
  SettingsLinesCard* install_ = nullptr;
  SettingsButton* copy_ = nullptr;
  SettingsKeyValueGrid* paths_ = nullptr;
};

}  // namespace orv
