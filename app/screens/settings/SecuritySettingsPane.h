#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/settings/SecuritySettingsPaneState.h"
#include "app/screens/settings/SettingsPaneForm.h"

#include <QColor>

#include <memory>

namespace orv {

class SettingsButton;
class SettingsHelpText;
class SettingsStatusLine;
class SettingsText;
class SymbolImage;
class URLOpener;
class VaultSessionFace;

// The Security & Secrets tab: where credentials live, hardware-sealed unlock turned on or off through
// the model (its one button busy while the model's operation runs), how that went, and the trust guide.
// Parts: "orv-settings-operator-trust", "orv-settings-sealed-description", "orv-settings-sealed-unlock",
// "orv-settings-sealed-feedback" (its "symbol" and "text"), "orv-settings-sealed-note",
// "orv-settings-trust-guide".
class SecuritySettingsPane : public SettingsPaneForm, public StateView<SecuritySettingsPaneState> {
  Q_OBJECT
 public:
  // `model` must outlive the pane.
  SecuritySettingsPane(VaultSessionFace& model, std::shared_ptr<URLOpener> urlOpener, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  SecuritySettingsPaneState makeState() const override;
  void apply(const SecuritySettingsPaneState& state) override;
  void addCustodyCard();
  void addSealedUnlockCard();
  void addRuleCard();
  void sealedUnlockClicked();
  void showFeedbackTint();

  VaultSessionFace& model_;
  std::shared_ptr<URLOpener> urlOpener_;
  SettingsStatusLine* operatorTrust_ = nullptr;
  SettingsHelpText* description_ = nullptr;
  SettingsButton* sealedUnlock_ = nullptr;
  QWidget* feedback_ = nullptr;
  SymbolImage* feedbackSymbol_ = nullptr;
  SettingsText* feedbackText_ = nullptr;
  SettingsHelpText* note_ = nullptr;
  QColor feedbackTint_;
};

}  // namespace orv
