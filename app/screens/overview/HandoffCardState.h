#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/broker/AgentKeyRecords.h"
#include "app/screens/common/HandoffButtonSlot.h"

#include <QColor>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orv {

class HandoffFace;

// What differs from the created key's handoff card; the button labels, symbols and the rest of the help
// are that card's.
namespace HandoffCardText {
inline constexpr std::string_view title = "Verify agent handoff";
inline constexpr std::string_view verifiedTitle = "Verified agent handoff";
inline constexpr std::string_view explanation =
    "ORV checks the saved local profile, wrapper launch path, local broker, and a read-only wrapper smoke before "
    "calling this setup agent-ready.";
inline constexpr std::string_view notVerified =
    "Not verified yet. Copying is blocked if the local setup profile is missing.";
inline constexpr std::string_view notVerifiedSymbol = "info.circle";
inline constexpr std::string_view copyHelpPassed =
    "Copy the verified agent setup (MCP config) to paste into your agent. No provider secret is copied.";
inline constexpr std::string_view manage = "Manage";
inline constexpr std::string_view manageHelp = "Manage agent keys";
}  // namespace HandoffCardText

struct HandoffCardInputs {
  // The key's setup profile (`keySetupProfile`).
  std::string profile{};
  // The model's last report when it was made for that profile.
  std::optional<AgentHandoffVerificationReport> report{};
  std::set<std::string> runningActions{};
  // The card's own flash state.
  bool copied = false;

  static HandoffCardInputs read(const HandoffFace& handoff, const MasterKeySummary& key, bool copied);
};

struct HandoffCardState {
  std::string profile{};
  bool passed = false;
  std::string tileSymbol{};
  QColor tileTint{};
  std::string title{};
  // The receipt's report; without one the not-verified label shows.
  std::optional<AgentHandoffVerificationReport> report{};
  HandoffButtonState verify{};
  HandoffButtonState copy{};

  friend bool operator==(const HandoffCardState&, const HandoffCardState&) = default;

  static HandoffCardState make(const HandoffCardInputs& inputs);
};

}  // namespace orv
