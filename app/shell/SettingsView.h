#pragma once

#include "app/model/ModelFaces.h"
#include "app/shell/SettingsSection.h"
#include "app/shell/SettingsServices.h"

#include <QWidget>

class QButtonGroup;
class QTabWidget;
class QToolButton;

namespace orv {

class AgentsSettingsPane;
class GeneralSettingsPane;
class ProvidersSettingsPane;
class RecoverySettingsPane;
class SecuritySettingsPane;
class SupportSettingsPane;
class UpdatesSettingsPane;

// The settings window's content: one tab per section, in the section order, each titled and marked with
// the section's symbol, each pane in its form with the section's subtitle. The tab shown first is the
// one ORV_SETTINGS_INITIAL_SECTION names in the environment the view is built with; later changes of the
// variable have no effect. The tabs are picked from a row of symbol-over-title buttons, as the platform's
// settings windows do (seven side-by-side tabs would not fit the window's width). Parts:
// "orv-settings-tabs", a pane "orv-settings-<raw value>" per tab, its button "orv-settings-tab-<raw value>".
class SettingsView final : public QWidget {
  Q_OBJECT

 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, SettingsFace, const AgentKeysFace, const ConnectionsFace>;

  // The model must outlive the view.
  SettingsView(Faces model, SettingsServices services, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  // The button that picks `section`'s tab.
  QToolButton* tabButton(SettingsSection section) const;
  SettingsSection selectedSection() const;
  GeneralSettingsPane* generalPane() const { return general_; }
  SecuritySettingsPane* securityPane() const { return security_; }
  AgentsSettingsPane* agentsPane() const { return agents_; }
  ProvidersSettingsPane* providersPane() const { return providers_; }
  UpdatesSettingsPane* updatesPane() const { return updates_; }
  RecoverySettingsPane* recoveryPane() const { return recovery_; }
  SupportSettingsPane* supportPane() const { return support_; }

 signals:
  // The General pane's switch was turned; the preference is already written.
  void forceDarkAppearanceChanged(bool forceDark);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The tab symbols in the palette's text colour, drawn again when the palette changes.
  void showTabSymbols();

  QTabWidget* tabs_;
  QButtonGroup* tabButtons_;
  GeneralSettingsPane* general_;
  SecuritySettingsPane* security_;
  AgentsSettingsPane* agents_;
  ProvidersSettingsPane* providers_;
  UpdatesSettingsPane* updates_;
  RecoverySettingsPane* recovery_;
  SupportSettingsPane* support_;
};

}  // namespace orv
