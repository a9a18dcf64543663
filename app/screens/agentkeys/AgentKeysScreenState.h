#pragma once

#include "app/broker/ConnectorRecords.h"

#include <QColor>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class AgentKeysFace;
class ConnectionsFace;
class ServiceFace;
class VaultSessionFace;

namespace AgentKeysText {
inline constexpr std::string_view headerTitle = "Agent keys";
inline constexpr std::string_view headerMessage =
    "Make one limited key per agent. Each key only works for the apps you choose, and you can revoke it any time "
    "without touching your real credentials.";
inline constexpr std::string_view headerSymbol = "key.fill";
inline constexpr std::string_view lockedTitle = "Finish setup on Home first";
inline constexpr std::string_view lockedSymbol = "lock.fill";
inline constexpr std::string_view lockedMessage =
    "Unlock the vault on the Home screen, then you can create agent keys here.";
inline constexpr std::string_view offSymbol = "power";
inline constexpr std::string_view offMessage =
    "Turn on Orvane on the Home screen, then you can create agent keys here.";
inline constexpr std::string_view activeKeysTitle = "Active keys";
inline constexpr std::string_view activeKeysSymbol = "key.fill";
inline constexpr std::string_view appSetupTitle = "Wire into your agent apps";
inline constexpr std::string_view appSetupSubtitle = "1-click MCP config — no key embedded";
inline constexpr std::string_view appSetupSymbol = "app.badge.checkmark.fill";
}  // namespace AgentKeysText

namespace AgentKeyCreateText {
inline constexpr std::string_view title = "Create an agent key";
inline constexpr std::string_view symbol = "plus.circle.fill";
inline constexpr std::string_view presetCaption = "Preset";
inline constexpr std::string_view namePlaceholder = "Name this key";
inline constexpr std::string_view accessLabel = "Access level";
inline constexpr std::string_view useConnected = "Use connected apps";
inline constexpr std::string_view useConnectedSymbol = "link";
inline constexpr std::string_view useConnectedAccessibility = "Use connected apps for this agent key";
inline constexpr std::string_view make = "Make agent key";
inline constexpr std::string_view makeSymbol = "key.fill";
inline constexpr std::string_view makeHelp = "Create a limited, scoped key for this agent";
inline constexpr std::string_view advanced = "Advanced access rules";
inline constexpr std::string_view agentIDPlaceholder = "Agent id";
inline constexpr std::string_view connectorIDsPlaceholder = "Allowed apps (comma separated ids)";
}  // namespace AgentKeyCreateText

namespace AgentScopeReviewText {
inline constexpr std::string_view noApps = "No apps connected yet. Connect one app, then create the key.";
inline constexpr std::string_view warningSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view canUse = "This key can use";
inline constexpr std::string_view noSecrets = "No provider secrets";
inline constexpr std::string_view noSecretsSymbol = "eye.slash.fill";
inline constexpr std::string_view revoke = "Revoke any time";
inline constexpr std::string_view revokeSymbol = "power";
inline constexpr std::string_view readOnlySymbol = "eye.fill";
inline constexpr std::string_view asksFirstSymbol = "hand.raised.fill";
}  // namespace AgentScopeReviewText

// What the screen draws under its header: the four cards, or one locked notice.
struct AgentKeysScreenInputs {
  bool serviceHealthyAndVerified = false;
  bool operatorUnlocked = false;
  // Only whether they are empty is read: the one-time key itself never reaches a screen state.
  bool holdsCreatedKey = false;
  bool holdsCreatedKeyRecordID = false;

  static AgentKeysScreenInputs read(const ServiceFace& service, const VaultSessionFace& vault,
                                    const AgentKeysFace& keys);
};

struct AgentKeysScreenState {
  bool showsCards = false;
  // Only while the created key or its record id is held.
  bool showsHandoffCard = false;
  // The notice, while the cards are not shown; empty otherwise.
  std::string noticeSymbol{};
  std::string noticeMessage{};

  friend bool operator==(const AgentKeysScreenState&, const AgentKeysScreenState&) = default;

  // The service gate alone picks the notice: an unready service says "turn on" whatever the vault.
  static AgentKeysScreenState make(const AgentKeysScreenInputs& inputs);
};

// One preset of the create card: the agent id and the button's title.
struct AgentKeyPreset {
  std::string_view agentID;
  std::string_view name;
};

inline constexpr std::array<AgentKeyPreset, 4> agentKeyPresets{{
    {"hermes", "Hermes"},
    {"openclaw", "OpenClaw"},
    {"codex", "Codex"},
    {"antigravity", "Antigravity"},
}};

// The access menu's rows: the tag is what the model stores and the broker receives.
struct AgentKeyAccessLevel {
  std::string_view tag;
  std::string_view title;
};

inline constexpr std::array<AgentKeyAccessLevel, 3> agentKeyAccessLevels{{
    {"low", "Read only"},
    {"medium", "Ask before changes"},
    {"high", "Allow reviewed tool changes"},
}};

struct AgentKeyCreateCardInputs {
  std::string agentID{};
  std::string name{};
  std::string connectorIDs{};
  std::string maxRisk{};
  bool isCreating = false;
  bool canCreate = false;

  static AgentKeyCreateCardInputs read(const AgentKeysFace& keys);
};

struct AgentKeyCreateCardState {
  struct Preset {
    std::string agentID{};
    std::string title{};
    // The key name the preset sets: its title and " Agent".
    std::string keyName{};
    std::string accessibilityLabel{};
    QColor tint{};

    friend bool operator==(const Preset&, const Preset&) = default;
  };

  std::vector<Preset> presets{};
  std::string name{};
  std::string agentID{};
  std::string connectorIDs{};
  // The row of the stored access level; -1 for a value that is none of the tags.
  int accessIndex = -1;
  bool creating = false;
  bool createEnabled = false;

  friend bool operator==(const AgentKeyCreateCardState&, const AgentKeyCreateCardState&) = default;

  static AgentKeyCreateCardState make(const AgentKeyCreateCardInputs& inputs);
};

struct AgentScopeReviewInputs {
  std::vector<std::string> requestedConnectorIDs{};
  std::string suggestedConnectorIDs{};
  std::vector<ConnectorSummary> connectors{};
  std::string maxRisk{};
  bool canCreate = false;
  std::string blocker{};

  static AgentScopeReviewInputs read(const ConnectionsFace& connections, const AgentKeysFace& keys);
};

struct AgentScopeReviewState {
  struct Chip {
    std::string connectorID{};
    std::string name{};
    std::string fallbackSymbol{};

    friend bool operator==(const Chip&, const Chip&) = default;
  };

  // Empty: the "No apps connected yet" line in place of the chips.
  std::vector<Chip> chips{};
  // "+N" past the sixth id, else empty.
  std::string overflow{};
  // Empty: no blocker line.
  std::string blocker{};
  std::string riskLabel{};
  std::string riskSymbol{};

  friend bool operator==(const AgentScopeReviewState&, const AgentScopeReviewState&) = default;

  static constexpr size_t maximumChips = 6;

  static AgentScopeReviewState make(const AgentScopeReviewInputs& inputs);
  // The typed ids when there are any (order and repeats kept), else the connected ones.
  static std::vector<std::string> scopeConnectorIDs(const std::vector<std::string>& requested,
                                                    std::string_view suggested);
  static std::string riskLabelFor(std::string_view maxRisk);
  static std::string riskSymbolFor(std::string_view maxRisk);
};

}  // namespace orv
