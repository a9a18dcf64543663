/*
 * Turns the agent-keys and handoff model reads into the plain values that the active keys card and
 * its rows draw. Each `read` takes a snapshot from a face, and each `make` derives display values
 * from that snapshot alone, so two states can be compared with `==`. A row's verified and
 * attention flags come from the report for the key's setup profile. Its busy flags come from the
 * set of running action keys.
 */
#include "app/screens/agentkeys/ActiveKeysCardState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/HandoffActionKeys.h"
#include "app/model/HandoffFace.h"
#include "app/screens/common/RevokeLabelState.h"

#include <utility>

namespace orv {

namespace Text = ActiveKeysText;

ActiveKeysCardInputs ActiveKeysCardInputs::read(const AgentKeysFace& keys) {
  return {.activeKeys = keys.activeMasterKeys(), .activeKeysCount = keys.activeMasterKeysCount()};
}

ActiveKeysCardState ActiveKeysCardState::make(const ActiveKeysCardInputs& inputs) {
  return {.subtitle = std::to_string(inputs.activeKeysCount) + std::string(Text::inUse), .keys = inputs.activeKeys};
}

ActiveKeyRowInputs ActiveKeyRowInputs::read(const HandoffFace& handoff, const MasterKeySummary& key, bool copied) {
  std::string profile = handoff.keySetupProfile(key);
  std::optional<AgentHandoffVerificationReport> report = handoff.agentHandoffVerification(profile);
  return {.key = key,
          .profile = std::move(profile),
          .report = std::move(report),
          .runningActions = handoff.runningActions(),
          .copied = copied};
}

ActiveKeyRowState ActiveKeyRowState::make(const ActiveKeyRowInputs& inputs) {
  ActiveKeyRowState state;
  const MasterKeySummary& key = inputs.key;
  state.profile = inputs.profile;
  state.report = inputs.report;
  // Verified needs a report that passed. With no report at all the key is neither verified nor in
  // need of attention, so the dot stays green and the button reads "Verify setup".
  state.verified = inputs.report && inputs.report->passed();
  // Attention is needed only when a report exists and failed; only then does the dot turn amber
  // and the replacement hint show.
  state.needsAttention = inputs.report && !state.verified;
  state.dotTint = state.needsAttention ? BrandPalette::amber : BrandPalette::success;
  state.name = key.name;
  const size_t apps = key.scopes.size();
  // Example: agent "coder" with one scope gives "coder · 1 allowed app"; three scopes give "coder
  // · 3 allowed apps"; no scopes give "0 allowed apps".
  state.scopeLine = key.agentId + " · " + std::to_string(apps) + " allowed app" + (apps == 1 ? "" : "s");

  // Running actions are keyed by profile, so a verify or copy run for the same profile started
  // elsewhere also marks this button busy and disables it.
  const bool verifying = inputs.runningActions.contains(HandoffActionKeys::verify(state.profile));
  const bool copying = inputs.runningActions.contains(HandoffActionKeys::copy(state.profile));
  state.setup = {.title = std::string(state.verified ? Text::copy : CreatedKeyHandoffText::verify),
                 .symbol = std::string(state.verified ? Text::copySymbol : CreatedKeyHandoffText::verifySymbol),
                 .enabled = !copying && !verifying,
                 .inFlight = copying || verifying,
                 .help = std::string(state.verified ? Text::copyHelp : Text::verifyHelp),
                 .accessibilityLabel =
                     std::string(state.verified ? Text::copyAccessibility : Text::verifyAccessibility) + key.name};
  // The copied flash overrides only the title, symbol and tint. Enabled, help and the
  // accessibility label stay as derived above.
  if (inputs.copied) {
    state.setup.title = std::string(CreatedKeyHandoffText::copied);
    state.setup.symbol = std::string(CreatedKeyHandoffText::copiedSymbol);
    state.setup.tint = BrandPalette::success;
  }

  // A revoke in flight is looked up by the "revokeKey:" prefix and the key's id, not by its
  // profile.
  state.revoking = RevokeLabelState::make(inputs.runningActions, Text::revokePrefix, key.id).inFlight;
  state.revokeAccessibility = std::string(Text::revokeAccessibility) + key.name;
  state.showsReplacementHint = state.needsAttention;
  state.templateAccessibility = "Use " + key.name + " as replacement template";
  state.confirmationMessage =
      key.name + " stops working immediately for " + key.agentId + ". Your connected apps stay linked.";
  return state;
}

}  // namespace orv
