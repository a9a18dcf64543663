#pragma once

#include "app/screens/settings/SettingsLines.h"

#include <cstdint>

namespace orv {

class AgentKeysFace;

// The Agents & Access tab's facts: how many agent keys are active and what an agent key may do.
struct AgentsSettingsPaneState {
  struct Inputs {
    // Keys whose status is "active".
    int64_t activeMasterKeysCount = 0;

    static Inputs read(const AgentKeysFace& keys);
  };

  static SettingsLines make(const Inputs& inputs);
};

}  // namespace orv
