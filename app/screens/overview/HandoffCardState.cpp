/*
 * Turns the model's view of one key into plain values that the handoff card renders. read gathers
 * the inputs: the key's setup profile, the verification report for that profile, the set of
 * running action keys and the card's flash flag. make derives every title, symbol, tint and
 * enabled flag from those inputs alone. Equal inputs therefore give equal states, and the card can
 * compare states field by field to skip unchanged widgets.
 */
#include "app/screens/overview/HandoffCardState.h"

#include "app/design/BrandPalette.h"
#include "app/model/HandoffActionKeys.h"
#include "app/model/HandoffFace.h"
#include "app/screens/common/HandoffText.h"

namespace orv {

namespace Shared = CreatedKeyHandoffText;
namespace Text = HandoffCardText;

HandoffCardInputs HandoffCardInputs::read(const HandoffFace& handoff, const MasterKeySummary& key, bool copied) {
  std::string profile = handoff.keySetupProfile(key);
  // The report is looked up by the profile just read, so the card shows the report made for that
  // profile.
  std::optional<AgentHandoffVerificationReport> report = handoff.agentHandoffVerification(profile);
  return {.profile = std::move(profile),
          .report = std::move(report),
          .runningActions = handoff.runningActions(),
          .copied = copied};
}

HandoffCardState HandoffCardState::make(const HandoffCardInputs& inputs) {
  HandoffCardState state;
  state.profile = inputs.profile;
  // A missing report counts as not passed, the same as a failed one.
  state.passed = inputs.report && inputs.report->passed();
  state.report = inputs.report;
  // Both action keys are built from the profile, so an action running for a different profile
  // disables nothing here.
  const bool verifying = inputs.runningActions.contains(HandoffActionKeys::verify(state.profile));
  const bool copying = inputs.runningActions.contains(HandoffActionKeys::copy(state.profile));
  const QColor passedTint = state.passed ? BrandPalette::success : BrandPalette::accent;

  state.tileSymbol = std::string(state.passed ? Shared::verifiedSymbol : Shared::symbol);
  state.tileTint = passedTint;
  state.title = std::string(state.passed ? Text::verifiedTitle : Text::title);
  // Verify is enabled only while neither verify nor copy runs for this profile. It shows in flight
  // only for its own action.
  state.verify = {.title = std::string(state.passed ? Shared::verified : Shared::verify),
                  .symbol = std::string(state.passed ? Shared::verifiedSymbol : Shared::verifySymbol),
                  .tint = passedTint,
                  .enabled = !verifying && !copying,
                  .inFlight = verifying,
                  .help = std::string(Shared::verifyHelp)};
  QColor copyTint = state.passed ? BrandPalette::accent : BrandPalette::pewter;
  // The flash overrides both tints. For example, after a passed copy, accent becomes success until
  // copied turns off again.
  if (inputs.copied) copyTint = BrandPalette::success;
  // Copy needs a passed report and no running action. For example, passed with verify running
  // gives enabled false and inFlight false.
  state.copy = {.title = std::string(inputs.copied ? Shared::copied : Shared::copy),
                .symbol = std::string(inputs.copied ? Shared::copiedSymbol : Shared::copySymbol),
                .tint = copyTint,
                .enabled = state.passed && !copying && !verifying,
                .inFlight = copying,
                .help = std::string(state.passed ? Text::copyHelpPassed : Shared::copyHelpNotPassed)};
  return state;
}

}  // namespace orv
