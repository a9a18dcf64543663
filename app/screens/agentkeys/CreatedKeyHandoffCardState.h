#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/broker/AgentKeyRecords.h"
#include "app/model/HandoffActionKeys.h"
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

namespace CreatedKeyHandoffText {
inline constexpr std::string_view title = "Finish the handoff";
inline constexpr std::string_view symbol = "person.crop.circle.badge.key";
inline constexpr std::string_view savedBadge = "Saved in Vault";
inline constexpr std::string_view savedBadgeSymbol = "checkmark.seal.fill";
inline constexpr std::string_view unsavedBadge = "Not saved yet";
inline constexpr std::string_view unsavedBadgeSymbol = "key.slash";
inline constexpr std::string_view unsavedGuidance =
    "Save the one-time key into the local vault, then give your agent the setup profile (not the key).";
inline constexpr std::string_view savedGuidance =
    "Setup profile is saved. Copy the agent setup and paste it into your agent.";
inline constexpr std::string_view verifyHint =
    "Run Verify setup after saving or copying to prove the wrapper and broker accept this profile.";
inline constexpr std::string_view verifyHintSymbol = "checkmark.seal";
inline constexpr std::string_view setupTextTitle = "Show setup text (select and copy by hand if needed)";
inline constexpr std::string_view profilePlaceholder = "Profile name";
inline constexpr std::string_view save = "Save profile";
inline constexpr std::string_view saveSymbol = "key.horizontal.fill";
inline constexpr std::string_view saveHelp = "Save the one-time key into the local vault as a reusable setup profile";
inline constexpr std::string_view verify = "Verify setup";
inline constexpr std::string_view verifySymbol = "checkmark.seal";
inline constexpr std::string_view verified = "Verified";
inline constexpr std::string_view verifiedSymbol = "checkmark.seal.fill";
inline constexpr std::string_view verifyHelp =
    "Run a harmless local handoff check: profile file, wrapper, broker health, and wrapper --check";
inline constexpr std::string_view copy = "Copy agent setup";
inline constexpr std::string_view copySymbol = "doc.on.doc.fill";
inline constexpr std::string_view copied = "Copied ✓";
inline constexpr std::string_view copiedSymbol = "checkmark.circle.fill";
inline constexpr std::string_view copyHelpPassed =
    "Copy the verified agent setup (MCP config) — paste it into your agent. No provider secret is copied.";
inline constexpr std::string_view copyHelpNotPassed =
    "Run Verify setup first; ORV will not copy setup until the wrapper and broker smoke pass.";
inline constexpr std::string_view moreSymbol = "ellipsis.circle";
inline constexpr std::string_view moreAccessibility = "More key options";
inline constexpr std::string_view moreHelp = "Copy the one-time key or clear it from view";
inline constexpr std::string_view copyKey = "Copy one-time key";
inline constexpr std::string_view copyKeySymbol = "doc.on.doc";
inline constexpr std::string_view clearKey = "Clear key from view";
inline constexpr std::string_view clearKeySymbol = "eye.slash";
}  // namespace CreatedKeyHandoffText

// The setup profile of an existing agent key: its agent's profile name after the handoff configuration's
// profile rule. The key's report, copy flash and running actions go by this name.
std::string keySetupProfile(const HandoffFace& handoff, const MasterKeySummary& key);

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

// What a button's label shows: a new one is a new button.
struct HandoffButtonLabel {
  std::string title{};
  std::string symbol{};
  std::optional<QColor> tint{};

  friend bool operator==(const HandoffButtonLabel&, const HandoffButtonLabel&) = default;
};

// A button's look and state.
struct HandoffButtonState {
  std::string title{};
  std::string symbol{};
  std::optional<QColor> tint{};
  bool enabled = false;
  bool inFlight = false;
  std::string help{};
  // What assistive technology reads; the title when empty.
  std::string accessibilityLabel{};

  HandoffButtonLabel label() const { return {title, symbol, tint}; }

  friend bool operator==(const HandoffButtonState&, const HandoffButtonState&) = default;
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
  // Every step passed; a report without steps passes.
  static bool passes(const AgentHandoffVerificationReport& report);
};

}  // namespace orv
