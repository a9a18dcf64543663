/*
 * Derives everything a setup row draws from its client, its last result and its busy flag.
 * `lookAfter` picks the button and icon colours for no result, an error, a verified result, or one
 * that needs review. `make` then fills in the texts and chooses what shows under the client line.
 * The row itself uses `verified` and `successSentence` when a setup finishes.
 */
#include "app/screens/agentkeys/AgentAppSetupRowState.h"

#include "app/design/BrandPalette.h"
#include "support/Text.h"

namespace orv {

namespace Text = AgentAppSetupRowText;

namespace {

// The button's title, symbol and tint, and the icon tile's tint, chosen together for one result.
struct ButtonLook {
  std::string_view title;
  std::string_view icon;
  QColor tint;
  QColor iconTint;
};

// The button and the icon tile after the last result; a running setup changes only the title.
ButtonLook lookAfter(const std::optional<AgentClientSetupResult>& result) {
  // With no result yet, the neutral set-up look applies: an accent button and a pewter icon.
  if (!result) return {Text::setUp, Text::setUpSymbol, BrandPalette::accent, BrandPalette::pewterLight};
  // Errors are checked before verification, so an error result that also carries a passing report
  // still shows "Failed".
  if (result->isError) return {Text::failed, Text::failedSymbol, BrandPalette::danger, BrandPalette::danger};
  if (AgentAppSetupRowState::verified(*result)) {
    return {Text::verified, Text::verifiedSymbol, BrandPalette::success, BrandPalette::success};
  }
  // A result with no error and no passing report, including one with no report at all, gets the
  // amber review look.
  return {Text::review, Text::reviewSymbol, BrandPalette::amber, BrandPalette::amber};
}

}  // namespace

bool AgentAppSetupRowState::verified(const AgentClientSetupResult& result) {
  return result.verification && result.verification->passed();
}

std::string AgentAppSetupRowState::successSentence(const AgentClientDescriptor& client,
                                                   const AgentClientSetupResult& result) {
  // Example: label "Editor", action "created" and a passing report give "Wrote ORV config for
  // Editor (created) and verified the handoff". With no action the parentheses hold "ok".
  return std::string(Text::wroteStart) + client.label + " (" +
         result.action.value_or(std::string(Text::actionWhenAbsent)) + ")" +
         std::string(verified(result) ? Text::verifiedEnd : Text::reviewEnd);
}

AgentAppSetupRowState AgentAppSetupRowState::make(const AgentAppSetupRowInputs& inputs) {
  const AgentClientDescriptor& client = inputs.client;
  const ButtonLook look = lookAfter(inputs.result);
  // While a run is busy only the title becomes "Checking"; the icon and tint keep the last
  // result's look.
  AgentAppSetupRowState state{
      .label = client.label,
      .subtitle = client.relPath ? std::string(Text::homePrefix) + *client.relPath : std::string(Text::manualSubtitle),
      .systemImage = client.systemImage,
      .iconTint = look.iconTint,
      .hasSetupButton = client.autoWrite,
      .buttonTitle = std::string(inputs.isWorking ? Text::checking : look.title),
      .buttonIcon = std::string(look.icon),
      .buttonTint = look.tint,
      .isWorking = inputs.isWorking,
      .buttonHelp = client.autoWrite
                        ? std::string(Text::setupHelpStart) + client.label + std::string(Text::setupHelpEnd)
                        : std::string(Text::snippetHelpStart) + client.label + std::string(Text::snippetHelpEnd),
  };
  if (!inputs.result) return state;
  const AgentClientSetupResult& result = *inputs.result;
  // The result's id lets the row tell one run's result from the next, even when their shown values
  // match.
  state.resultID = result.id;
  // A report takes precedence over the message: when verification is present the message is not
  // shown, even if it is set.
  if (result.verification) {
    state.resultArea = AgentAppResultArea::receipt;
    state.report = result.verification;
    return state;
  }
  state.resultArea = AgentAppResultArea::message;
  // The result's message passes through `displayLine` before it is shown.
  state.message = displayLine(result.message);
  state.messageSymbol = std::string(result.isError ? Text::errorSymbol : Text::successSymbol);
  state.messageTint = result.isError ? BrandPalette::danger : BrandPalette::success;
  return state;
}

// Enabled and in-flight both follow `isWorking`, so a busy button shows its spinner and cannot be
// pressed again.
HandoffButtonState AgentAppSetupRowState::setupButton() const {
  return {.title = buttonTitle,
          .symbol = buttonIcon,
          .tint = buttonTint,
          .enabled = !isWorking,
          .inFlight = isWorking,
          .help = buttonHelp};
}

}  // namespace orv
