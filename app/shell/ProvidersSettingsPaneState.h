#pragma once

#include "app/shell/SettingsLines.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

class ConnectionsFace;

// The Providers tab's facts: the linked provider records, the connector catalog, and the honesty rules
// of provider screens.
struct ProvidersSettingsPaneState {
  struct Inputs {
    // The status of each linked account, as the broker reports it.
    std::vector<std::string> connectionStatuses;
    size_t connectorCount = 0;

    static Inputs read(const ConnectionsFace& connections);
  };

  static SettingsLines make(const Inputs& inputs);
  // Accounts whose status is exactly "connected"; any other spelling is not counted.
  static size_t connectedCount(const std::vector<std::string>& connectionStatuses);
};

}  // namespace orv
