#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/broker/AgentKeyRecords.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class AgentKeysFace;
class HandoffFace;

// The row's "Verify setup" and "Copied ✓" labels are the created key's handoff card's.
namespace ActiveKeysText {
inline constexpr std::string_view inUse = " in use";
inline constexpr std::string_view emptyTitle = "No agent keys yet";
inline constexpr std::string_view emptyMessage = "Create one above to give an agent scoped access.";
inline constexpr std::string_view emptySymbol = "key.slash";
inline constexpr std::string_view verifyAccessibility = "Verify setup for ";
inline constexpr std::string_view verifyHelp = "Run a harmless local handoff check before copying this setup";
inline constexpr std::string_view copy = "Copy setup";
inline constexpr std::string_view copySymbol = "doc.on.doc";
inline constexpr std::string_view copyAccessibility = "Copy setup for ";
inline constexpr std::string_view copyHelp =
    "Copy this verified agent setup (MCP config) — no provider secret is copied";
inline constexpr std::string_view revokeAccessibility = "Revoke ";
inline constexpr std::string_view revokeHelp = "Revoke this agent key immediately";
inline constexpr std::string_view revokePrefix = "revokeKey:";
inline constexpr std::string_view replacementHint =
    "This local profile cannot be repaired without a new one-time key. Use this key as a template, make a "
    "replacement, verify it, then revoke the stale key.";
inline constexpr std::string_view replacementHintSymbol = "arrow.triangle.2.circlepath";
inline constexpr std::string_view useAsTemplate = "Use as template";
inline constexpr std::string_view useAsTemplateSymbol = "square.on.square";
inline constexpr std::string_view useAsTemplateHelp =
    "Load this agent id and app scope into the create form. No secret is copied.";
inline constexpr std::string_view confirmationTitle = "Revoke this agent key?";
inline constexpr std::string_view confirmationCancel = "Cancel";
}  // namespace ActiveKeysText

struct ActiveKeysCardInputs {
  std::vector<MasterKeySummary> activeKeys{};
  int64_t activeKeysCount = 0;

  static ActiveKeysCardInputs read(const AgentKeysFace& keys);
};

struct ActiveKeysCardState {
  // The count and " in use".
  std::string subtitle{};
  // The keys in force, in the broker's order; none: the empty state.
  std::vector<MasterKeySummary> keys{};

  friend bool operator==(const ActiveKeysCardState&, const ActiveKeysCardState&) = default;

  static ActiveKeysCardState make(const ActiveKeysCardInputs& inputs);
};

struct ActiveKeyRowInputs {
  MasterKeySummary key{};
  // The key's setup profile (`keySetupProfile`).
  std::string profile{};
  // The model's last report when it was made for that profile.
  std::optional<AgentHandoffVerificationReport> report{};
  std::set<std::string> runningActions{};
  // The row's own flash state.
  bool copied = false;

  static ActiveKeyRowInputs read(const HandoffFace& handoff, const MasterKeySummary& key, bool copied);
};

struct ActiveKeyRowState {
  std::string profile{};
  bool verified = false;
  bool needsAttention = false;
  QColor dotTint{};
  std::string name{};
  // The agent, a middle dot and the number of allowed apps.
  std::string scopeLine{};
  // The receipt's report, when there is one.
  std::optional<AgentHandoffVerificationReport> report{};
  // The setup button: "Copy setup" once verified, else "Verify setup"; "Copied ✓" while the flash is on.
  HandoffButtonState setup{};
  bool revoking = false;
  std::string revokeAccessibility{};
  // The replacement hint and its template button show only while the key needs attention.
  bool showsReplacementHint = false;
  std::string templateAccessibility{};
  std::string confirmationMessage{};

  friend bool operator==(const ActiveKeyRowState&, const ActiveKeyRowState&) = default;

  static ActiveKeyRowState make(const ActiveKeyRowInputs& inputs);
};

// What the card of active keys draws: its own state and, key by key, the state of its row.
struct ActiveKeysListState {
  ActiveKeysCardState card{};
  std::vector<ActiveKeyRowState> rows{};

  friend bool operator==(const ActiveKeysListState&, const ActiveKeysListState&) = default;
};

}  // namespace orv
