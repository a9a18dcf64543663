/*
 * Builds the Providers pane from a callback that re-reads the connections model into lines
 * whenever the pane builds them; the callback holds `model` by reference.
 */
#include "app/screens/settings/ProvidersSettingsPane.h"

#include "app/model/ConnectionsFace.h"
#include "app/screens/settings/ProvidersSettingsPaneState.h"

namespace orv {

ProvidersSettingsPane::ProvidersSettingsPane(const ConnectionsFace& model, QWidget* parent)
    : SettingsLinesPane(
          SettingsSection::providers,
          [&model] { return ProvidersSettingsPaneState::make(ProvidersSettingsPaneState::Inputs::read(model)); },
          parent) {
  followModel(model, this);
}

}  // namespace orv
