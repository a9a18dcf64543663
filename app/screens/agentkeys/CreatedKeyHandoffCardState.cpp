/*
 * Derives the handoff card's whole state from one snapshot. read builds the AgentHandoffConfig
 * from the typed profile name, fetches the verification report for that config's profile, and
 * copies the running actions and key flags. make depends only on these inputs and turns them into
 * the phase, texts, facts, verification area and the three button states.
 */
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/AgentProfileName.h"
#include "app/model/HandoffFace.h"

#include <algorithm>

namespace orv {

namespace Text = CreatedKeyHandoffText;

CreatedKeyHandoffInputs CreatedKeyHandoffInputs::read(const AgentKeysFace& keys, const HandoffFace& handoff,
                                                      bool setupCopied) {
  // The report is looked up for the profile the config derives, not for the raw name as typed.
  AgentHandoffConfig config = handoff.makeAgentHandoffConfig(keys.createdMasterKeyProfile());
  std::optional<AgentHandoffVerificationReport> report = handoff.agentHandoffVerification(config.profile());
  return {.config = std::move(config),
          .report = std::move(report),
          .runningActions = keys.runningActions(),
          .keyHeld = keys.createdMasterKeyHeld(),
          .saved = keys.createdMasterKeyProfileVerified(),
          .setupCopied = setupCopied,
          .profileName = keys.createdMasterKeyProfile()};
}

CreatedKeyHandoffCardState CreatedKeyHandoffCardState::make(const CreatedKeyHandoffInputs& inputs) {
  CreatedKeyHandoffCardState state;
  const AgentHandoffConfig& config = inputs.config;
  state.profile = config.profile();
  state.profileName = inputs.profileName;
  const bool hasReport = inputs.report.has_value();
  state.passed = hasReport && inputs.report->passed();
  // Verify and copy are busy only when running for this profile, while save has one key shared by
  // all profiles.
  const bool verifying = inputs.runningActions.contains(HandoffActionKeys::verify(state.profile));
  const bool copying = inputs.runningActions.contains(HandoffActionKeys::copy(state.profile));
  const bool saving = inputs.runningActions.contains(std::string(HandoffActionKeys::saveProfile));

  // Precedence is copied, then any report (verified or needsAttention), then saved, then unsaved.
  // For example, a saved key with a failing report is needsAttention.
  if (inputs.setupCopied) {
    state.phase = CreatedKeyHandoffPhase::copied;
  } else if (hasReport) {
    state.phase = state.passed ? CreatedKeyHandoffPhase::verified : CreatedKeyHandoffPhase::needsAttention;
  } else if (inputs.saved) {
    state.phase = CreatedKeyHandoffPhase::saved;
  } else {
    state.phase = CreatedKeyHandoffPhase::unsaved;
  }

  // Guidance follows keyHeld while the badge follows saved, so a held key that is also saved shows
  // the unsaved guidance with the saved badge.
  state.guidance = std::string(inputs.keyHeld ? Text::unsavedGuidance : Text::savedGuidance);
  state.badgeTitle = std::string(inputs.saved ? Text::savedBadge : Text::unsavedBadge);
  state.badgeSymbol = std::string(inputs.saved ? Text::savedBadgeSymbol : Text::unsavedBadgeSymbol);
  state.badgeTint = inputs.saved ? BrandPalette::success : BrandPalette::amber;
  state.facts = {{"Profile", config.profile()},
                 {"Wrapper", config.wrapperCommand()},
                 {"Broker", config.brokerURL()},
                 {"Vault", config.profileStorePath()}};
  // With neither a report nor a saved profile, the area keeps its default of nothing.
  if (hasReport) {
    state.verificationArea = HandoffVerificationArea::receipt;
    state.report = inputs.report;
  } else if (inputs.saved) {
    state.verificationArea = HandoffVerificationArea::hint;
  }
  state.setupText = config.clipboardText();

  // Save needs the one-time key held and no save already running.
  state.save = {.title = std::string(Text::save),
                .symbol = std::string(Text::saveSymbol),
                .enabled = inputs.keyHeld && !saving,
                .inFlight = saving,
                .help = std::string(Text::saveHelp)};
  // Verify and copy each stay disabled while the other runs, and verify needs a saved profile.
  state.verify = {.title = std::string(state.passed ? Text::verified : Text::verify),
                  .symbol = std::string(state.passed ? Text::verifiedSymbol : Text::verifySymbol),
                  .tint = state.passed ? BrandPalette::success : BrandPalette::accent,
                  .enabled = inputs.saved && !verifying && !copying,
                  .inFlight = verifying,
                  .help = std::string(Text::verifyHelp)};
  // Copy needs both a saved profile and a passing report; its help text changes with the report.
  state.copy = {.title = std::string(inputs.setupCopied ? Text::copied : Text::copy),
                .symbol = std::string(inputs.setupCopied ? Text::copiedSymbol : Text::copySymbol),
                .tint = inputs.setupCopied ? BrandPalette::success : BrandPalette::accent,
                .enabled = inputs.saved && state.passed && !copying && !verifying,
                .inFlight = copying,
                .help = std::string(state.passed ? Text::copyHelpPassed : Text::copyHelpNotPassed)};
  // The copy-key and clear-key menu items are usable only while the key is held.
  state.keyActionsEnabled = inputs.keyHeld;
  return state;
}

}  // namespace orv
