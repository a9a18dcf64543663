/*
 * Builds the Agents & Access pane from a callback that re-reads the agent-keys model into lines
 * whenever the pane builds them; the callback holds `model` by reference.
 */
#include "app/screens/settings/AgentsSettingsPane.h"

#include "app/model/AgentKeysFace.h"
#include "app/screens/settings/AgentsSettingsPaneState.h"

namespace orv {

AgentsSettingsPane::AgentsSettingsPane(const AgentKeysFace& model, QWidget* parent)
    : SettingsLinesPane(
          SettingsSection::agents,
          [&model] { return AgentsSettingsPaneState::make(AgentsSettingsPaneState::Inputs::read(model)); }, parent) {
  followModel(model, this);
}

}  // namespace orv
