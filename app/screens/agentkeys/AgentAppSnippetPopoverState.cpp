/*
 * Turns the model's snippet for a client, plus the popover's copied flag, into the popover's
 * display state.
 */
#include "app/screens/agentkeys/AgentAppSnippetPopoverState.h"

#include "app/design/BrandPalette.h"
#include "app/model/HandoffFace.h"

namespace orv {

namespace Text = AgentAppSnippetText;

AgentAppSnippetPopoverInputs AgentAppSnippetPopoverInputs::read(const HandoffFace& handoff,
                                                                const AgentClientDescriptor& client, bool copied) {
  // The snippet is read from the model here, at the time of each render.
  return {.client = client, .snippet = handoff.agentClientSnippet(client), .copied = copied};
}

AgentAppSnippetPopoverState AgentAppSnippetPopoverState::make(const AgentAppSnippetPopoverInputs& inputs) {
  // The title is the client's label with the fixed suffix appended.
  return {.title = inputs.client.label + std::string(Text::titleEnd),
          .notes = inputs.client.notes,
          .snippet = inputs.snippet,
          .copy = {.title = std::string(inputs.copied ? Text::copied : Text::copy),
                   .symbol = std::string(inputs.copied ? Text::copiedSymbol : Text::copySymbol),
                   .tint = inputs.copied ? BrandPalette::success : BrandPalette::accent,
                   .enabled = true}};
}

}  // namespace orv
