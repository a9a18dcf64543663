#pragma once

#include "app/model/AppMetadata.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/settings/GeneralSettingsPaneState.h"
#include "app/screens/settings/SettingsPaneForm.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace orv {

class Preferences;
class SettingsHelpText;
class SettingsKeyValueGrid;

// The General tab: the appearance switch, the broker address within the loopback rule, and the
// application's identity with a copy action per value. Parts: "orv-settings-follow-system-appearance",
// "orv-settings-broker-url", "orv-settings-broker-rule", "orv-settings-identity".
class GeneralSettingsPane : public SettingsPaneForm, public StateView<GeneralSettingsPaneState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<const ServiceFace, SettingsFace>;

  GeneralSettingsPane(Faces model, std::shared_ptr<Preferences> preferences, AppMetadata metadata,
                      QWidget* parent = nullptr);

 signals:
  // The switch was turned; "orvForceDarkAppearance" already holds `forceDark`.
  void forceDarkAppearanceChanged(bool forceDark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  GeneralSettingsPaneState makeState() const override;
  void apply(const GeneralSettingsPaneState& state) override;
  void followSystemAppearanceClicked(bool follow);
  void brokerURLEdited(const QString& text);
  void showModelBrokerURL();

  Faces model_;
  std::shared_ptr<Preferences> preferences_;
  AppMetadata metadata_;
  QCheckBox* followSystemAppearance_;
  QLineEdit* brokerURL_;
  SettingsHelpText* brokerRule_;
  SettingsKeyValueGrid* identity_;
};

}  // namespace orv
