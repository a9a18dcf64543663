#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/broker/AgentKeyRecords.h"
#include "app/model/HandoffActionKeys.h"
#include "app/screens/common/HandoffButtonSlot.h"
#include "app/screens/common/HandoffText.h"
#include "core/AgentHandoffConfig.h"

#include <QColor>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class AgentKeysFace;
class HandoffFace;

// Where the handoff stands, as the card's phase table names it.
enum class CreatedKeyHandoffPhase { unsaved, saved, verified, needsAttention, copied };

// What the card shows in its verification area.
enum class HandoffVerificationArea { nothing, hint, receipt };

struct CreatedKeyHandoffInputs {
  // The configuration of the model's profile name: its profile is the card's profile.
  AgentHandoffConfig config;
  // The model's last report when it was made for the card's profile.
  std::optional<AgentHandoffVerificationReport> report{};
  std::set<std::string> runningActions{};
  bool keyHeld = false;
  bool saved = false;
  // The card's own flash state.
  bool setupCopied = false;
  // The profile name as typed, before the profile rule.
  std::string profileName{};

  static CreatedKeyHandoffInputs read(const AgentKeysFace& keys, const HandoffFace& handoff, bool setupCopied);
};

struct CreatedKeyHandoffCardState {
  struct Fact {
    std::string label{};
    std::string value{};

    friend bool operator==(const Fact&, const Fact&) = default;
  };

  std::string profile{};
  // What the profile field shows: the name as typed.
  std::string profileName{};
  CreatedKeyHandoffPhase phase = CreatedKeyHandoffPhase::unsaved;
  bool passed = false;
  std::string guidance{};
  std::string badgeTitle{};
  std::string badgeSymbol{};
  QColor badgeTint{};
  // Profile, Wrapper, Broker and Vault of the configuration.
  std::vector<Fact> facts{};
  HandoffVerificationArea verificationArea = HandoffVerificationArea::nothing;
  // The report the receipt shows, with the receipt.
  std::optional<AgentHandoffVerificationReport> report{};
  // The configuration text; the check command is not shown.
  std::string setupText{};
  HandoffButtonState save{};
  HandoffButtonState verify{};
  HandoffButtonState copy{};
  // Both menu items.
  bool keyActionsEnabled = false;

  friend bool operator==(const CreatedKeyHandoffCardState&, const CreatedKeyHandoffCardState&) = default;

  static CreatedKeyHandoffCardState make(const CreatedKeyHandoffInputs& inputs);
};

}  // namespace orv
