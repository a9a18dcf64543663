#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "app/agents/AgentClientSetupResult.h"
#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"

#include <QColor>
#include <QUuid>

#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace AgentAppSetupRowText {
inline constexpr std::string_view homePrefix = "~/";
inline constexpr std::string_view manualSubtitle = "paste-in (manual)";
inline constexpr std::string_view checking = "Checking";
inline constexpr std::string_view setUp = "Set up";
inline constexpr std::string_view setUpSymbol = "wand.and.stars";
inline constexpr std::string_view failed = "Failed";
inline constexpr std::string_view failedSymbol = "exclamationmark.triangle";
inline constexpr std::string_view verified = "Verified";
inline constexpr std::string_view verifiedSymbol = "checkmark.circle.fill";
inline constexpr std::string_view review = "Review";
inline constexpr std::string_view reviewSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view setupHelpStart = "Write ORV MCP config into ";
inline constexpr std::string_view setupHelpEnd = ", then verify the local wrapper and broker";
inline constexpr std::string_view showSnippet = "Show snippet";
inline constexpr std::string_view showSnippetSymbol = "doc.plaintext";
inline constexpr std::string_view snippetHelpStart = "Show the JSON snippet to paste in ";
inline constexpr std::string_view snippetHelpEnd = "'s settings";
inline constexpr std::string_view errorSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view successSymbol = "checkmark.circle.fill";
inline constexpr std::string_view wroteStart = "Wrote ORV config for ";
inline constexpr std::string_view actionWhenAbsent = "ok";
inline constexpr std::string_view verifiedEnd = " and verified the handoff";
inline constexpr std::string_view reviewEnd = "; review the handoff receipt";
}  // namespace AgentAppSetupRowText

// What a setup row shows under its client line.
enum class AgentAppResultArea { nothing, receipt, message };

// The row's own values: its client, the last setup's result and whether a setup runs.
struct AgentAppSetupRowInputs {
  AgentClientDescriptor client{};
  std::optional<AgentClientSetupResult> result{};
  bool isWorking = false;
};

struct AgentAppSetupRowState {
  std::string label{};
  // "~/" and the configuration path, or the manual client's word.
  std::string subtitle{};
  std::string systemImage{};
  QColor iconTint{};
  // A client the broker may write has the setup button; the others the snippet button.
  bool hasSetupButton = false;
  std::string buttonTitle{};
  std::string buttonIcon{};
  QColor buttonTint{};
  bool isWorking = false;
  // The setup or the snippet button's tooltip.
  std::string buttonHelp{};
  AgentAppResultArea resultArea = AgentAppResultArea::nothing;
  // The result shown: a new run's result is drawn anew.
  std::optional<QUuid> resultID{};
  std::optional<AgentHandoffVerificationReport> report{};
  std::string message{};
  std::string messageSymbol{};
  QColor messageTint{};

  friend bool operator==(const AgentAppSetupRowState&, const AgentAppSetupRowState&) = default;

  static AgentAppSetupRowState make(const AgentAppSetupRowInputs& inputs);
  // The setup button as its slot draws it.
  HandoffButtonState setupButton() const;
  // A result is verified when its report is present and every step passed; a report without steps passes.
  static bool verified(const AgentClientSetupResult& result);
  // The status line after a setup without error.
  static std::string successSentence(const AgentClientDescriptor& client, const AgentClientSetupResult& result);
};

}  // namespace orv
