#pragma once

#include "app/screens/settings/SettingsLines.h"

#include <cstddef>
#include <cstdint>

namespace orv {

class ConnectionsFace;

// The Providers tab's facts: the linked provider records, the connector catalog, and the honesty rules
// of provider screens.
struct ProvidersSettingsPaneState {
  struct Inputs {
    // Linked accounts whose status is exactly "connected".
    int64_t connectedAccountsCount = 0;
    size_t connectorCount = 0;

    static Inputs read(const ConnectionsFace& connections);
  };

  static SettingsLines make(const Inputs& inputs);
};

}  // namespace orv
