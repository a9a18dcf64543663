#pragma once

#include "app/broker/AgentKeyRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/ConnectorRecords.h"
#include "app/model/ModelFaces.h"
#include "app/model/SetupStepSummary.h"
#include "app/screens/common/SidebarItem.h"
#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The Home screen's fixed texts; the texts that follow the model are made by OverviewScreenState.
namespace OverviewText {
inline constexpr std::string_view productName = "Orvane";
inline constexpr std::string_view promise =
    "Your agent gets permission, not the key. Real app keys stay encrypted on this Mac.";
inline constexpr std::string_view promiseSymbol = "lock.shield.fill";
inline constexpr std::string_view workingSpinner = "Working";
inline constexpr std::string_view inProgress = "In progress";

// The symbols of the primary button, the status badge, the phase line, the alert, the strip and the stats.
inline constexpr std::string_view workingSymbol = "hourglass";
inline constexpr std::string_view retrySymbol = "arrow.clockwise";
inline constexpr std::string_view powerSymbol = "power";
inline constexpr std::string_view unlockSymbol = "lock.open.fill";
inline constexpr std::string_view connectAppSymbol = "plus.app.fill";
inline constexpr std::string_view agentKeySymbol = "key.fill";
inline constexpr std::string_view copySetupSymbol = "doc.on.doc.fill";
inline constexpr std::string_view verifiedSymbol = "checkmark.seal.fill";
inline constexpr std::string_view unverifiedSymbol = "checkmark.seal";
inline constexpr std::string_view repairSymbol = "wrench.and.screwdriver.fill";
inline constexpr std::string_view serviceOnSymbol = "checkmark.circle.fill";
inline constexpr std::string_view lockedSymbol = "lock.fill";
inline constexpr std::string_view warningSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view approvalNeededSymbol = "lock.shield.fill";
inline constexpr std::string_view pendingApprovalsSymbol = "hand.raised.fill";
inline constexpr std::string_view stepDoneSymbol = "checkmark";
inline constexpr std::string_view stepNextSymbol = "arrow.right";

inline constexpr std::string_view yourSetup = "Your setup";
inline constexpr std::string_view atAGlance = "At a glance";
inline constexpr std::string_view recentActivity = "Recent activity";

inline constexpr std::string_view cancel = "Cancel";

inline constexpr std::string_view recoveryTitle = "We couldn't start the background service";
inline constexpr std::string_view recoverySymbol = "lifepreserver.fill";
inline constexpr std::string_view openLogs = "Open logs";
inline constexpr std::string_view openLogsSymbol = "doc.text.magnifyingglass";
inline constexpr std::string_view openLogsHelp = "Open the local service logs";
inline constexpr std::string_view copyDebugInfo = "Copy debug info";
inline constexpr std::string_view copyDebugInfoSymbol = "doc.on.doc";
inline constexpr std::string_view copyDebugInfoHelp = "Copy redacted service debug info (no secrets)";
inline constexpr std::string_view stillStuck = "Still stuck? Quit Orvane (⌘Q), reopen it, then press Turn on again.";

inline constexpr std::string_view approvalTitle = "One macOS approval left";
inline constexpr std::string_view approvalSymbol = approvalNeededSymbol;
inline constexpr std::string_view approvalUnlock = "Unlock the vault";
inline constexpr std::string_view approvalUnlockSymbol = unlockSymbol;
inline constexpr std::string_view approvalUnlockHelp = "Unlock Orvane's local vault";
inline constexpr std::string_view approvalRepair = "Keeps asking? Fix unlock";
inline constexpr std::string_view approvalRepairSymbol = repairSymbol;
inline constexpr std::string_view approvalRepairHelp = "Re-trust only the operator unlock item";

inline constexpr std::string_view nudgeTitle = "One step left";
inline constexpr std::string_view nudgeMessage = "Your apps are connected. Create the limited key your agent will use.";
inline constexpr std::string_view nudgeActionTitle = "Make agent key";
inline constexpr std::string_view nudgeActionIcon = agentKeySymbol;

inline constexpr std::string_view appsSymbol = "app.connected.to.app.below.fill";
inline constexpr std::string_view noSecretCopied =
    "No provider secret is copied to your agent — it only gets a scoped agent key you can revoke any time.";
inline constexpr std::string_view starterHintTitle = "Starter apps";
inline constexpr std::string_view starterHintSymbol = "square.grid.2x2.fill";
inline constexpr std::string_view starterHintNames = "GitHub, Telegram";
inline constexpr std::string_view starterHintDetail = "Connect buttons appear after the local catalog loads.";
// The starters the Home screen offers, in display order.
inline constexpr std::array<std::string_view, 2> preferredStarterIDs{"github", "telegram"};

inline constexpr std::string_view activitySymbol = "waveform.path.ecg";
inline constexpr std::string_view activityEmptyTitle = "Nothing yet";
inline constexpr std::string_view activityEmptyMessage =
    "Reads, writes, approvals, and revocations show up here after your agent's first run.";

inline constexpr std::string_view howItWorksTitle = "First-run path";
inline constexpr std::string_view howItWorksSubtitle = "What to click and why it is safe.";
inline constexpr std::string_view howItWorksSymbol = "sparkles";

struct HowItWorksRow {
  std::string_view number;
  std::string_view icon;
  std::string_view title;
  std::string_view detail;
};
inline constexpr std::array<HowItWorksRow, 6> howItWorksRows{{
    {"1", "power", "Turn on local service",
     "Starts a private helper on this Mac; real app keys stay in the local vault on this Mac."},
    {"2", "app.connected.to.app.below.fill", "Connect one app",
     "Choose one provider to start; no provider secret is copied to an agent."},
    {"3", "key.fill", "Make a scoped key", "The agent gets only selected apps and the access level you approve."},
    {"4", "doc.on.doc.fill", "Copy setup",
     "Paste the MCP setup into your agent; the local wrapper resolves the real key at runtime."},
    {"5", "eye.fill", "Test read-only",
     "Run a harmless read first; risky writes pause for approval, and a wrong app is denied."},
    {"6", "power", "Revoke and audit", "Revoke the scoped key any time, then check Recent activity."},
}};
}  // namespace OverviewText

// What the primary button does; decided on the model's values at the moment of the press.
enum class OverviewPrimaryAction {
  // Read the service status again (another program holds the port).
  checkAgain,
  // A reconcile runs.
  none,
  // Reconcile; then refresh when it answered true, else install and start.
  repair,
  refresh,
  // Open the confirmation dialog.
  confirmStart,
  unlock,
  // Select the recommended connector's screen.
  connectApp,
  makeAgentKey,
  // Copy the first active key's setup; verification when no key is active.
  copyAgentSetup,
  verifySetup,
};

// A problem of the local service shown in its own card below the hero.
struct ServiceAlert {
  enum class Kind { warning, info };
  Kind kind = Kind::warning;
  std::string title{};
  std::string message{};
  std::string actionTitle{};
  std::string actionIcon{};

  friend bool operator==(const ServiceAlert&, const ServiceAlert&) = default;
};

// The model's values the Home screen reads.
struct OverviewInputs {
  // Read: status, broker, brokerMatchesInstall.
  LocalServiceStatus serviceStatus{};
  bool reconcileInProgress = false;
  bool serviceActionInProgress = false;
  bool isRefreshing = false;
  LocalServiceStartPhase startPhase{};
  int64_t startElapsedSeconds = 0;
  bool offlineGraceElapsed = false;
  bool serviceHealthyAndVerified = false;
  bool repairRequired = false;
  std::string statusDetail{};
  std::set<std::string> runningActions{};
  bool operatorUnlockInProgress = false;
  bool operatorUnlocked = false;
  bool operatorLocked = false;
  bool needsMacOSApproval = false;
  std::vector<SetupStepSummary> setupSteps{};
  // The id of the next setup step.
  std::string nextStep{};
  bool handoffBaseReady = false;
  bool handoffVerified = false;
  std::string activeHandoffProfile{};
  int64_t activeKeysCount = 0;
  std::optional<MasterKeySummary> firstActiveKey{};
  int64_t connectedAccountsCount = 0;
  bool showsOnboarding = false;
  int64_t approvalsCount = 0;
  std::vector<AuditEvent> auditEvents{};
  std::string keychainApprovalGuidance{};
  std::string keychainTrustMessage{};
  bool keychainTrustRepairInProgress = false;
  std::vector<ConnectorSummary> connectors{};
  std::vector<ConnectionSummary> connections{};

  using Faces = ModelFaces<const ServiceFace, const VaultSessionFace, const ConnectionsFace, const AgentKeysFace,
                           const HandoffFace, const ApprovalsFace>;
  static OverviewInputs read(Faces model);
};

// The start-phase line at the foot of the hero.
struct StartPhaseLineState {
  enum class Icon { spinner, approval, warning };
  Icon icon = Icon::warning;
  std::string title{};
  // "· 3s" once three seconds have passed in a working phase; else empty.
  std::string elapsed{};
  std::string detail{};
  // The title, a full stop, a blank and the detail; never the seconds.
  std::string accessibilityLabel{};

  friend bool operator==(const StartPhaseLineState&, const StartPhaseLineState&) = default;
};

struct OverviewHeroState {
  std::string headline{};
  std::string statusTitle{};
  std::string statusIcon{};
  QColor heroTint{};
  QColor statusTint{};
  std::string primaryTitle{};
  std::string primaryIcon{};
  bool isWorking = false;
  std::string primaryHint{};
  bool showsPhaseLine = false;
  StartPhaseLineState phaseLine{};

  friend bool operator==(const OverviewHeroState&, const OverviewHeroState&) = default;
};

struct SetupStripStep {
  std::string id{};
  std::string title{};
  std::string detail{};
  SetupStepState state = SetupStepState::blocked;
  // "Step <position>: <title>. <state word>. <detail>", counted from 1.
  std::string accessibilityLabel{};
  std::string help{};

  friend bool operator==(const SetupStripStep&, const SetupStripStep&) = default;
};

struct StatTileState {
  std::string value{};
  std::string label{};
  std::string systemImage{};
  QColor tint{};

  friend bool operator==(const StatTileState&, const StatTileState&) = default;
};

enum class OverviewActionCard { none, handoff, nudge };

struct AppChipState {
  // Unique in its grid: the link's id, or the starter's connector id.
  std::string identity{};
  std::string name{};
  std::string connectorId{};
  bool enabled = true;
  std::string help{};
  // Empty while enabled.
  std::string accessibilityHint{};

  friend bool operator==(const AppChipState&, const AppChipState&) = default;
};

struct ConnectedAppsState {
  std::string title{};
  std::string subtitle{};
  bool hasLinkedAccounts = false;
  // Empty while accounts are linked.
  std::string guidance{};
  std::vector<AppChipState> chips{};
  // The static starter hint stands where the starter grid would be.
  bool showsStarterHint = false;

  friend bool operator==(const ConnectedAppsState&, const ConnectedAppsState&) = default;
};

struct KeychainApprovalState {
  std::string guidance{};
  // Empty: no third row.
  std::string trustMessage{};
  bool unlockInFlight = false;
  bool repairInFlight = false;

  friend bool operator==(const KeychainApprovalState&, const KeychainApprovalState&) = default;
};

// Everything the Home screen shows, as a pure function of the model's values.
struct OverviewScreenState {
  OverviewHeroState hero{};
  std::optional<ServiceAlert> alert{};
  bool showsRecovery = false;
  std::string recoveryDetail{};
  std::optional<KeychainApprovalState> approval{};
  std::vector<SetupStripStep> strip{};
  std::array<StatTileState, 4> stats{};
  OverviewActionCard actionCard = OverviewActionCard::none;
  // The key the handoff card hands over; absent unless that card shows.
  std::optional<MasterKeySummary> handoffKey{};
  bool showsOnboarding = false;
  ConnectedAppsState apps{};
  // Newest first: the last five of the broker's list, reversed.
  std::vector<AuditEvent> recentEvents{};

  friend bool operator==(const OverviewScreenState&, const OverviewScreenState&) = default;

  using Inputs = OverviewInputs;
  static OverviewScreenState make(const OverviewInputs& inputs);

  // The primary button; rows tried from the top, first match wins.
  static std::string primaryTitle(const OverviewInputs& inputs);
  static std::string primaryIcon(const OverviewInputs& inputs);
  static OverviewPrimaryAction primaryAction(const OverviewInputs& inputs);
  static bool isWorking(const OverviewInputs& inputs);
  // The button's accessibility hint and help, by its title.
  static std::string primaryHint(const std::string& title, bool isWorking);

  static std::string headline(const OverviewInputs& inputs);
  static std::string statusTitle(const OverviewInputs& inputs);
  static std::string statusIcon(const OverviewInputs& inputs);
  static QColor heroTint(const OverviewInputs& inputs);
  static QColor statusTint(const OverviewInputs& inputs);
  static bool showsPhaseLine(const OverviewInputs& inputs);
  static StartPhaseLineState phaseLine(const LocalServiceStartPhase& phase, int64_t elapsedSeconds);

  static std::optional<ServiceAlert> serviceAlert(const OverviewInputs& inputs);
  static bool showsRecoveryCard(const OverviewInputs& inputs);
  static std::string recoveryDetailOf(const OverviewInputs& inputs);
  static OverviewActionCard actionCardOf(const OverviewInputs& inputs);

  // The model's steps with a known id, in the model's order.
  static std::vector<SetupStripStep> stripOf(const std::vector<SetupStepSummary>& steps);
  static std::string stepHelp(const SetupStepSummary& step);
  static std::array<StatTileState, 4> statsOf(const OverviewInputs& inputs);

  static ConnectedAppsState connectedAppsOf(const OverviewInputs& inputs);
};

// What a press on a strip marker does.
struct SetupStripNavigation {
  enum class Kind { nothing, select, verify };
  Kind kind = Kind::nothing;
  std::optional<SidebarItem> selection{};

  friend bool operator==(const SetupStripNavigation&, const SetupStripNavigation&) = default;

  // By the step's id alone: its state is not consulted.
  static SetupStripNavigation of(const std::string& stepId, const std::optional<ConnectorSummary>& recommended,
                                 bool handoffBaseReady);
};

}  // namespace orv
