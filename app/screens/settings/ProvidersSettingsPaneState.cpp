/*
 * Turns the connections model into the Providers tab's lines. `read` takes the linked-account
 * count and the catalog's size, and `make` places them in two fact lines ahead of two fixed help
 * lines.
 */
#include "app/screens/settings/ProvidersSettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ConnectionsFace.h"

#include <string>

namespace orv {

ProvidersSettingsPaneState::Inputs ProvidersSettingsPaneState::Inputs::read(const ConnectionsFace& connections) {
  // The catalog count is every connector listed, whatever its state; only the account count is
  // filtered.
  return Inputs{.connectedAccountsCount = connections.connectedAccountsCount(),
                .connectorCount = connections.connectors().size()};
}

SettingsLines ProvidersSettingsPaneState::make(const Inputs& inputs) {
  // For example, 7 connectors show as "7 available".
  return {
      {"Linked provider records", std::to_string(inputs.connectedAccountsCount), "checkmark.seal.fill",
       BrandPalette::pewterLight},
      {"Connector catalog", std::to_string(inputs.connectorCount) + " available", "square.grid.2x2.fill",
       BrandPalette::pewterLight},
      SettingsLine::help("A linked provider record is not a live health proof. Use the provider health check or a "
                         "read-only smoke before claiming an app works."),
      SettingsLine::help("Provider connection screens must show the auth mode honestly: API key, bot token, local "
                         "adapter, or inherited auth."),
  };
}

}  // namespace orv
