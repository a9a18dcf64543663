/*
 * Decides whether the app setup card warns, from two handoff flags.
 */
#include "app/screens/agentkeys/AgentAppSetupCardState.h"

#include "app/model/HandoffFace.h"

namespace orv {

AgentAppSetupCardInputs AgentAppSetupCardInputs::read(const HandoffFace& handoff) {
  return {.baseReady = handoff.agentHandoffBaseReady(), .verified = handoff.agentHandoffVerified()};
}

AgentAppSetupCardState AgentAppSetupCardState::make(const AgentAppSetupCardInputs& inputs) {
  // The warning shows unless both flags hold. For example, a base that is ready but unverified
  // still warns.
  return {.showsWarning = !inputs.baseReady || !inputs.verified};
}

}  // namespace orv
