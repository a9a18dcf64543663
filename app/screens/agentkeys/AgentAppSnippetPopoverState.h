/*
 * Declares the popover's fixed texts and symbol names, its inputs as read from the model, and the
 * state computed from them. make is a pure function of the inputs, and the state's defaulted
 * equality lets each field be compared with the state of the previous render.
 */
#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class HandoffFace;

namespace AgentAppSnippetText {
// Appended to the client's label to form the popup's title.
inline constexpr std::string_view titleEnd = " — paste-in snippet";
// Symbol names for the note rows and for the two faces of the copy button.
inline constexpr std::string_view noteSymbol = "info.circle";
inline constexpr std::string_view copy = "Copy snippet";
inline constexpr std::string_view copySymbol = "doc.on.doc";
inline constexpr std::string_view copied = "Copied ✓";
inline constexpr std::string_view copiedSymbol = "checkmark.circle.fill";
}  // namespace AgentAppSnippetText

// Everything make needs, gathered by read, so that make never touches the model.
struct AgentAppSnippetPopoverInputs {
  AgentClientDescriptor client{};
  // Rendered by the model at the time of reading.
  std::string snippet{};
  // The popover's own confirmation state.
  bool copied = false;

  static AgentAppSnippetPopoverInputs read(const HandoffFace& handoff, const AgentClientDescriptor& client,
                                           bool copied);
};

struct AgentAppSnippetPopoverState {
  // How long each copy's confirmation lasts.
  static constexpr std::chrono::milliseconds copiedDuration{2000};

  std::string title{};
  std::vector<std::string> notes{};
  std::string snippet{};
  // The copy button's title, symbol, tint and enabled flag, using the button state type of the
  // created-key handoff card.
  HandoffButtonState copy{};

  // Member-wise comparison over title, notes, snippet and copy.
  friend bool operator==(const AgentAppSnippetPopoverState&, const AgentAppSnippetPopoverState&) = default;

  static AgentAppSnippetPopoverState make(const AgentAppSnippetPopoverInputs& inputs);
};

}  // namespace orv
