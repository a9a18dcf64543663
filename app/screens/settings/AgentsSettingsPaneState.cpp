/*
 * Turns the agent-keys model into the Agents tab's lines. `read` copies the one count it needs
 * into Inputs, and `make` builds a fixed list of three fact lines and one help line around that
 * count.
 */
#include "app/screens/settings/AgentsSettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"

#include <string>

namespace orv {

AgentsSettingsPaneState::Inputs AgentsSettingsPaneState::Inputs::read(const AgentKeysFace& keys) {
  return Inputs{.activeMasterKeysCount = keys.activeMasterKeysCount()};
}

// Only the first line depends on the inputs, and a count of 0 shows as "0"; the other three lines
// are fixed text.
SettingsLines AgentsSettingsPaneState::make(const Inputs& inputs) {
  return {
      {"Active agent keys", std::to_string(inputs.activeMasterKeysCount), "key.fill", BrandPalette::pewterLight},
      {"Revocation", "Enforced while the local service is running", "xmark.circle.fill", BrandPalette::amber},
      {"Agent write access", "Reviewed tool changes stay bounded by selected apps and broker policy",
       "checkmark.seal.fill", BrandPalette::pewterLight},
      SettingsLine::help("Agents should receive scoped ORV router keys. They should not receive raw GitHub, Gmail, "
                         "Telegram, or other provider credentials. Higher access still stays bounded by the selected "
                         "apps and ORV policy."),
  };
}

}  // namespace orv
