#pragma once

#include <string_view>

namespace orv {

class HandoffFace;

namespace AgentAppSetupText {
inline constexpr std::string_view caption =
    "Each button writes ORV as an MCP server in that app's config. Your real provider keys and your ORV key are "
    "never written there — the wrapper reads them from the local vault at runtime.";
inline constexpr std::string_view warning = "Finish setup on Home first, then wire these apps.";
inline constexpr std::string_view warningSymbol = "exclamationmark.triangle.fill";
}  // namespace AgentAppSetupText

struct AgentAppSetupCardInputs {
  bool baseReady = false;
  bool verified = false;

  static AgentAppSetupCardInputs read(const HandoffFace& handoff);
};

// What the agent-app setup card shows besides its rows, which keep their own state.
struct AgentAppSetupCardState {
  // The warning only informs: nothing on the card waits for it.
  bool showsWarning = false;

  friend bool operator==(const AgentAppSetupCardState&, const AgentAppSetupCardState&) = default;

  static AgentAppSetupCardState make(const AgentAppSetupCardInputs& inputs);
};

}  // namespace orv
