/*
 * Turns one snapshot of model values into the plain data the Home screen draws, with no widget
 * work. OverviewInputs::read collects every value once; OverviewScreenState::make then passes that
 * snapshot through static deciders for the hero, the cards, the setup strip, the stats and the
 * connected apps. None of the deciders call back into the model, so one make sees one consistent
 * snapshot. primaryTitle, primaryIcon and primaryAction test conditions in the same priority order
 * so the button's label and behaviour agree: port conflict, then reconcile, then service repair,
 * then the next setup step id, then the handoff. primaryHint looks up its text by the finished
 * title string.
 */
#include "app/screens/overview/OverviewScreenState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/HandoffActionKeys.h"
#include "app/model/HandoffFace.h"
#include "app/model/ServiceConditions.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/AuditRowView.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "support/Text.h"

#include <QString>

#include <algorithm>
#include <map>

namespace orv {

namespace {

using namespace ServiceConditions;
using namespace OverviewText;

// This caps the number of chips shown for linked accounts; the subtitle still counts all of them.
constexpr size_t kChipLimit = 8;
// At most this many audit events reach the recent activity card.
constexpr size_t kRecentEventLimit = 5;
// Only setup steps with these ids appear in the strip; any other id the service reports is
// skipped.
constexpr std::array<std::string_view, 5> stripStepIDs{"broker", "operator", "provider", "master-key", "proof"};

// A verified flag counts only when the handoff base is also ready; for example, verified true with
// base not ready gives false.
bool handoffVerified(const OverviewInputs& in) { return in.handoffBaseReady && in.handoffVerified; }

// Rows 3 of the title and 2 of the icon: a broker to replace or a start that failed.
bool needsServiceRepair(const OverviewInputs& in) {
  return isStaleOrMismatched(in.serviceStatus) || isStartFailed(in.serviceStatus);
}

// These words go into each strip step's accessibility label.
std::string stateWord(SetupStepState state) {
  switch (state) {
    case SetupStepState::done: return "done";
    case SetupStepState::next: return "next step";
    case SetupStepState::blocked: return "locked";
  }
  // This is reached only by a value outside the enum's named cases.
  return "locked";
}

// With duplicate ids, the earliest entry wins; when there is no match, the result is nullptr.
const ConnectorSummary* firstConnector(const std::vector<ConnectorSummary>& connectors, std::string_view id) {
  const auto found =
      std::find_if(connectors.begin(), connectors.end(), [id](const ConnectorSummary& c) { return c.id == id; });
  return found == connectors.end() ? nullptr : &*found;
}

}  // namespace

OverviewInputs OverviewInputs::read(Faces model) {
  // With no next step, `nextStep` is empty, which matches none of the step ids, so the title, icon
  // and action fall through to the handoff rows.
  const std::optional<SetupStepSummary> next = model.serviceFace().nextSetupStep();
  // The key list is read separately from `activeKeysCount`; only its first entry is kept, as
  // `firstActiveKey`.
  const std::vector<MasterKeySummary> activeKeys = model.keysFace().activeMasterKeys();
  return {
      .serviceStatus = model.serviceFace().localServiceStatus(),
      .reconcileInProgress = model.serviceFace().localServiceReconcileInProgress(),
      .serviceActionInProgress = model.serviceFace().localServiceActionInProgress(),
      .isRefreshing = model.serviceFace().isRefreshing(),
      .startPhase = model.serviceFace().localServiceStartPhase(),
      .startElapsedSeconds = model.serviceFace().localServiceStartElapsedSeconds(),
      .offlineGraceElapsed = model.serviceFace().localServiceBrokerOfflineGraceElapsed(),
      .serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified(),
      .repairRequired = model.serviceFace().localServiceRepairRequired(),
      .statusDetail = model.serviceFace().localServiceStatusDetail(),
      .runningActions = model.modelFace().runningActions(),
      .operatorUnlockInProgress = model.vaultFace().operatorUnlockInProgress(),
      .operatorUnlocked = model.vaultFace().operatorUnlocked(),
      .operatorLocked = model.vaultFace().operatorLocked(),
      .needsMacOSApproval = model.vaultFace().needsMacOSApproval(),
      .setupSteps = model.serviceFace().setupSteps(),
      .nextStep = next ? next->id : std::string(),
      .handoffBaseReady = model.handoffFace().agentHandoffBaseReady(),
      .handoffVerified = model.handoffFace().agentHandoffVerified(),
      .activeHandoffProfile = model.handoffFace().activeAgentHandoffProfile(),
      .activeKeysCount = model.keysFace().activeMasterKeysCount(),
      .firstActiveKey = activeKeys.empty() ? std::nullopt : std::optional(activeKeys.front()),
      .connectedAccountsCount = model.connectionsFace().connectedAccountsCount(),
      .showsOnboarding = model.serviceFace().shouldShowOverviewOnboarding(),
      .approvalsCount = static_cast<int64_t>(model.approvalsFace().approvals().size()),
      .auditEvents = model.approvalsFace().auditEvents(),
      .keychainApprovalGuidance = model.vaultFace().keychainApprovalGuidance(),
      .keychainTrustMessage = model.vaultFace().keychainTrustMessage(),
      .keychainTrustRepairInProgress = model.vaultFace().keychainTrustRepairInProgress(),
      .connectors = model.connectionsFace().connectors(),
      .connections = model.connectionsFace().connections(),
  };
}

// Parts that are only sometimes needed (the phase line, the recovery detail, the approval card,
// the handoff key) keep their default values unless their condition holds, so an unused part
// compares equal from one state to the next.
OverviewScreenState OverviewScreenState::make(const OverviewInputs& in) {
  OverviewScreenState state;
  OverviewHeroState& hero = state.hero;
  hero.headline = headline(in);
  hero.statusTitle = statusTitle(in);
  hero.statusIcon = statusIcon(in);
  hero.heroTint = heroTint(in);
  hero.statusTint = statusTint(in);
  hero.primaryTitle = primaryTitle(in);
  hero.primaryIcon = primaryIcon(in);
  hero.isWorking = isWorking(in);
  // The hint needs the title and the working flag, so it must be computed after both.
  hero.primaryHint = primaryHint(hero.primaryTitle, hero.isWorking);
  hero.showsPhaseLine = showsPhaseLine(in);
  if (hero.showsPhaseLine) hero.phaseLine = phaseLine(in.startPhase, in.startElapsedSeconds);
  state.alert = serviceAlert(in);
  state.showsRecovery = showsRecoveryCard(in);
  if (state.showsRecovery) state.recoveryDetail = recoveryDetailOf(in);
  if (in.needsMacOSApproval) {
    state.approval = KeychainApprovalState{.guidance = in.keychainApprovalGuidance,
                                           .trustMessage = displayLine(in.keychainTrustMessage),
                                           .unlockInFlight = in.operatorUnlockInProgress,
                                           .repairInFlight = in.keychainTrustRepairInProgress};
  }
  state.strip = stripOf(in.setupSteps);
  state.stats = statsOf(in);
  state.actionCard = actionCardOf(in);
  // The handoff key is set only for the handoff card; switching to the nudge clears it, which
  // makes apply replace the action card.
  if (state.actionCard == OverviewActionCard::handoff) state.handoffKey = in.firstActiveKey;
  state.showsOnboarding = in.showsOnboarding;
  state.apps = connectedAppsOf(in);
  state.recentEvents = recentEventsOf(in.auditEvents, kRecentEventLimit);
  return state;
}

// --- Primary button

std::string OverviewScreenState::primaryTitle(const OverviewInputs& in) {
  // The port conflict is checked before the reconcile. With both present, the title is "Check
  // again" and the action is checkAgain, while primaryIcon, which skips the conflict, shows
  // workingSymbol.
  if (isPortConflict(in.serviceStatus)) return "Check again";
  if (in.reconcileInProgress) return "Checking service…";
  if (needsServiceRepair(in)) return "Try again";
  // Once the service is healthy and verified, the broker step becomes a plain refresh instead of a
  // start.
  if (in.nextStep == "broker") return in.serviceHealthyAndVerified ? "Refresh" : "Turn on Orvane";
  if (in.nextStep == "operator") return "Unlock the vault";
  if (in.nextStep == "provider") return "Connect an app";
  if (in.nextStep == "master-key") return "Make agent key";
  return handoffVerified(in) ? "Copy agent setup" : "Verify setup";
}

std::string OverviewScreenState::primaryIcon(const OverviewInputs& in) {
  // No row of its own for a port conflict: the icon of the row that would follow.
  if (in.reconcileInProgress) return std::string(workingSymbol);
  if (needsServiceRepair(in)) return std::string(retrySymbol);
  if (in.nextStep == "broker") return std::string(in.serviceHealthyAndVerified ? retrySymbol : powerSymbol);
  if (in.nextStep == "operator") return std::string(unlockSymbol);
  if (in.nextStep == "provider") return std::string(connectAppSymbol);
  if (in.nextStep == "master-key") return std::string(agentKeySymbol);
  return std::string(handoffVerified(in) ? copySetupSymbol : verifiedSymbol);
}

OverviewPrimaryAction OverviewScreenState::primaryAction(const OverviewInputs& in) {
  using enum OverviewPrimaryAction;
  if (isPortConflict(in.serviceStatus)) return checkAgain;
  if (in.reconcileInProgress) return none;
  if (needsServiceRepair(in)) return repair;
  if (in.nextStep == "broker") return in.serviceHealthyAndVerified ? refresh : confirmStart;
  if (in.nextStep == "operator") return unlock;
  if (in.nextStep == "provider") return connectApp;
  if (in.nextStep == "master-key") return makeAgentKey;
  if (!handoffVerified(in)) return verifySetup;
  // Copying needs a key; without one the verification runs and says so.
  return in.activeKeysCount > 0 ? copyAgentSetup : verifySetup;
}

bool OverviewScreenState::isWorking(const OverviewInputs& in) {
  // A handoff verification running for the active profile also counts as work in progress.
  return in.serviceActionInProgress || in.reconcileInProgress || in.operatorUnlockInProgress || in.isRefreshing ||
         in.runningActions.contains(HandoffActionKeys::verify(in.activeHandoffProfile));
}

std::string OverviewScreenState::primaryHint(const std::string& title, bool working) {
  // Any work in progress overrides the title-specific hint.
  if (working) return "Orvane is working on this setup step.";
  // Keys must match primaryTitle's strings exactly; a title with no entry, such as "Refresh", gets
  // the fallback text. `std::less<>` allows the lookup without building a new key string.
  static const std::map<std::string, std::string, std::less<>> hints{
      {"Turn on Orvane", "Starts the private local service on this Mac."},
      {"Try again", "Restarts Orvane's own background service on this Mac."},
      {"Checking service…", "Orvane is checking and restarting its background service."},
      {"Check again", "Checks whether the local service can start now."},
      {"Unlock the vault", "Unlocks the local vault for this session."},
      {"Connect an app", "Opens the app connection step."},
      {"Make agent key", "Opens the agent key creation step."},
      {"Verify setup", "Runs the setup handoff verification."},
      {"Copy agent setup", "Copies the agent setup after verification."},
  };
  const auto found = hints.find(title);
  return found == hints.end() ? "Runs the next Orvane setup action." : found->second;
}

// --- Hero

std::string OverviewScreenState::headline(const OverviewInputs& in) {
  // Handoff states are tested first, so a verified handoff wins over any service problem.
  if (handoffVerified(in)) return "You're set up. Your agent can use its safe key now.";
  if (in.handoffBaseReady) return "Verify your local setup before marking this ready for your agent.";
  if (isStaleOrMismatched(in.serviceStatus)) return "Repair so your agents use this app's local service.";
  if (isStartFailed(in.serviceStatus)) return "Repair the local service before sharing keys with agents.";
  if (in.nextStep == "broker") return "Turn this on once to start sharing safe, limited keys with your agents.";
  if (in.nextStep == "operator") return "Unlock the vault so Orvane can open it.";
  if (in.nextStep == "provider") return "Connect your first app to give an agent scoped access.";
  if (in.nextStep == "master-key") return "Make one safe key for your agent.";
  return "Finish setup to give your agent safe, revocable access.";
}

std::string OverviewScreenState::statusTitle(const OverviewInputs& in) {
  if (handoffVerified(in)) return "Agent-ready";
  if (in.handoffBaseReady) return "Handoff not verified";
  if (isStaleOrMismatched(in.serviceStatus)) return "Service mismatch";
  if (isStartFailed(in.serviceStatus)) return "Needs repair";
  // A healthy, verified service with a locked vault reads "Vault locked".
  if (in.serviceHealthyAndVerified) return in.operatorUnlocked ? "Service on" : "Vault locked";
  return "Service off";
}

std::string OverviewScreenState::statusIcon(const OverviewInputs& in) {
  if (handoffVerified(in)) return std::string(verifiedSymbol);
  if (in.handoffBaseReady) return std::string(unverifiedSymbol);
  if (needsServiceRepair(in)) return std::string(repairSymbol);
  if (in.serviceHealthyAndVerified) return std::string(in.operatorUnlocked ? serviceOnSymbol : lockedSymbol);
  return std::string(warningSymbol);
}

QColor OverviewScreenState::heroTint(const OverviewInputs& in) {
  if (handoffVerified(in)) return BrandPalette::success;
  // Healthy but locked gives amber; anything not healthy gives plain pewter, whatever the handoff
  // base says.
  if (in.serviceHealthyAndVerified) return in.operatorUnlocked ? BrandPalette::pewterLight : BrandPalette::amber;
  return BrandPalette::pewter;
}

QColor OverviewScreenState::statusTint(const OverviewInputs& in) {
  // A ready but unverified handoff stays amber even with the service healthy and the vault
  // unlocked.
  if (in.handoffBaseReady && !in.handoffVerified) return BrandPalette::amber;
  if ((handoffVerified(in) || in.serviceHealthyAndVerified) && in.operatorUnlocked) return BrandPalette::success;
  return BrandPalette::amber;
}

bool OverviewScreenState::showsPhaseLine(const OverviewInputs& in) {
  // The line shows while a service action runs, while approval is needed, and in any failure
  // phase.
  return in.serviceActionInProgress || in.startPhase == LocalServiceStartPhase::needsApproval ||
         isFailurePhase(in.startPhase);
}

StartPhaseLineState OverviewScreenState::phaseLine(const LocalServiceStartPhase& phase, int64_t elapsedSeconds) {
  StartPhaseLineState line;
  const bool working = isWorkingPhase(phase);
  // Working phases get the spinner and needsApproval gets the approval icon; every other phase
  // keeps the default icon.
  if (working) {
    line.icon = StartPhaseLineState::Icon::spinner;
  } else if (phase == LocalServiceStartPhase::needsApproval) {
    line.icon = StartPhaseLineState::Icon::approval;
  }
  line.title = phase.title();
  line.detail = displayLine(phase.detail());
  // The elapsed time appears only while working and past two seconds: 3 gives "· 3s", while 2
  // shows nothing.
  if (working && elapsedSeconds > 2) line.elapsed = "· " + std::to_string(elapsedSeconds) + "s";
  line.accessibilityLabel = line.title + ". " + line.detail;
  return line;
}

// --- Cards

std::optional<ServiceAlert> OverviewScreenState::serviceAlert(const OverviewInputs& in) {
  // This is the only source of a service alert; its message is the service's own status detail,
  // shown unshortened.
  if (!isPortConflict(in.serviceStatus)) return std::nullopt;
  return ServiceAlert{.kind = ServiceAlert::Kind::warning,
                      .title = "Another app is using the local service port",
                      .message = in.statusDetail,
                      .actionTitle = "Check again",
                      .actionIcon = std::string(retrySymbol)};
}

bool OverviewScreenState::showsRecoveryCard(const OverviewInputs& in) {
  // No recovery card appears while a reconcile is running, even if the grace period has run out.
  if (in.reconcileInProgress) return false;
  const RootSurfaceStartupPhase phase = in.startPhase.rootSurfacePhase();
  const bool timedOutOrFailed = phase == RootSurfaceStartupPhase::timedOut || phase == RootSurfaceStartupPhase::failed;
  return in.offlineGraceElapsed || timedOutOrFailed || needsServiceRepair(in);
}

std::string OverviewScreenState::recoveryDetailOf(const OverviewInputs& in) {
  // A time-out explains itself better than the grace, which a time-out always outlasts.
  if (in.startPhase == LocalServiceStartPhase::timedOut) return in.startPhase.detail();
  if (in.offlineGraceElapsed) {
    return "The local service has not answered yet. You can keep trying, open logs, or reconnect after it starts.";
  }
  // Either may carry the service's or the installer's own words.
  if (needsServiceRepair(in)) return displayLine(in.statusDetail, displayParagraphCharacters);
  return displayLine(in.startPhase.detail(), displayParagraphCharacters);
}

OverviewActionCard OverviewScreenState::actionCardOf(const OverviewInputs& in) {
  // The handoff card takes precedence. The nudge needs a healthy service, an unlocked vault, at
  // least one connected account and no agent keys.
  if (in.handoffBaseReady && in.activeKeysCount > 0) return OverviewActionCard::handoff;
  if (in.serviceHealthyAndVerified && in.operatorUnlocked && in.connectedAccountsCount >= 1 &&
      in.activeKeysCount == 0) {
    return OverviewActionCard::nudge;
  }
  return OverviewActionCard::none;
}

// --- Setup strip

std::vector<SetupStripStep> OverviewScreenState::stripOf(const std::vector<SetupStepSummary>& steps) {
  std::vector<SetupStripStep> strip;
  for (const SetupStepSummary& step : steps) {
    if (std::find(stripStepIDs.begin(), stripStepIDs.end(), step.id) == stripStepIDs.end()) continue;
    // Positions count only the kept steps, starting at 1, so a skipped id leaves no gap: broker,
    // an unlisted step, then operator gives "Step 1" and "Step 2".
    const size_t position = strip.size() + 1;
    strip.push_back({.id = step.id,
                     .title = step.title,
                     .detail = step.detail,
                     .state = step.state,
                     .accessibilityLabel = "Step " + std::to_string(position) + ": " + step.title + ". " +
                                           stateWord(step.state) + ". " + step.detail,
                     .help = stepHelp(step)});
  }
  return strip;
}

std::string OverviewScreenState::stepHelp(const SetupStepSummary& step) {
  switch (step.state) {
    case SetupStepState::done: return step.title + ": " + step.detail;
    case SetupStepState::next: return step.title + ": do this next";
    case SetupStepState::blocked: return step.title + ": complete earlier setup steps first";
  }
  // This is reached only by a value outside the enum's named cases.
  return step.title;
}

SetupStripNavigation SetupStripNavigation::of(const std::string& stepId,
                                              const std::optional<ConnectorSummary>& recommended,
                                              bool handoffBaseReady) {
  // The provider step without a recommendation, the proof step before the base is ready, and ids
  // such as broker or operator all return the default navigation.
  if (stepId == "provider" && recommended) return {Kind::select, SidebarItem::connector(recommended->id)};
  if (stepId == "master-key") return {Kind::select, SidebarItem::agentKeys()};
  if (stepId == "proof" && handoffBaseReady) return {Kind::verify, std::nullopt};
  return {};
}

// --- Stats

std::array<StatTileState, 4> OverviewScreenState::statsOf(const OverviewInputs& in) {
  const std::string dash = "–";
  // With the vault locked, every count is replaced by a dash in pewter, so no figure is shown.
  if (in.operatorLocked) {
    return {{{dash, "Connected apps · unlock to view", std::string(lockedSymbol), BrandPalette::pewter},
             {dash, "Agent keys · unlock to view", std::string(lockedSymbol), BrandPalette::pewter},
             {dash, "Pending approvals", std::string(pendingApprovalsSymbol), BrandPalette::pewter},
             {dash, "Audit events", std::string(activitySymbol), BrandPalette::pewter}}};
  }
  // Tints flag non-zero values: connected apps in success, keys in accent, pending approvals in
  // amber; audit events stay pewter.
  return {{{std::to_string(in.connectedAccountsCount), "Connected apps", std::string(appsSymbol),
            in.connectedAccountsCount >= 1 ? BrandPalette::success : BrandPalette::pewter},
           {std::to_string(in.activeKeysCount), "Agent keys", std::string(agentKeySymbol),
            in.activeKeysCount >= 1 ? BrandPalette::accent : BrandPalette::pewter},
           {std::to_string(in.approvalsCount), "Pending approvals", std::string(pendingApprovalsSymbol),
            in.approvalsCount > 0 ? BrandPalette::amber : BrandPalette::pewter},
           {std::to_string(in.auditEvents.size()), "Audit events", std::string(activitySymbol), BrandPalette::pewter}}};
}

// --- Connected apps

ConnectedAppsState OverviewScreenState::connectedAppsOf(const OverviewInputs& in) {
  ConnectedAppsState apps;
  std::vector<const ConnectionSummary*> linked;
  for (const ConnectionSummary& connection : in.connections) {
    // Only a status of exactly "connected" counts as linked.
    if (connection.status == "connected") linked.push_back(&connection);
  }
  apps.hasLinkedAccounts = !linked.empty();
  if (apps.hasLinkedAccounts) {
    apps.title = "Connected apps";
    // For example, 11 linked accounts give the subtitle "11 linked" but only 8 chips.
    apps.subtitle = std::to_string(linked.size()) + " linked";
    for (size_t i = 0; i < std::min(linked.size(), kChipLimit); ++i) {
      const std::string name = ConnectorVisuals::displayName(in.connectors, linked[i]->connectorId);
      // The identity comes from the connection, so two accounts on one connector stay separate
      // chips.
      apps.chips.push_back({.identity = linked[i]->id(),
                            .name = name,
                            .connectorId = linked[i]->connectorId,
                            .enabled = true,
                            .help = "Connect " + name});
    }
    return apps;
  }

  apps.title = "Connect your first app";
  apps.subtitle = "Give an agent scoped access";
  // A catalogue that repeats an id offers its first entry.
  std::vector<const ConnectorSummary*> starters;
  // Starters keep the order of `preferredStarterIDs`; ids missing from the catalogue are skipped.
  for (const std::string_view id : OverviewText::preferredStarterIDs) {
    if (const ConnectorSummary* connector = firstConnector(in.connectors, id)) starters.push_back(connector);
  }
  const bool ready = in.serviceHealthyAndVerified;
  // A required repair sets the guidance whatever the vault or starter state.
  if (in.repairRequired) {
    apps.guidance = "Turn on Orvane on Home to load available apps.";
  } else if (ready && in.operatorUnlocked) {
    apps.guidance = starters.empty() ? "Refresh ORV to load proof-backed starter apps."
                                     : "Pick a proof-backed starter, or any promoted app in the sidebar.";
  } else {
    apps.guidance = "Finish the setup steps above, then connect an app.";
  }
  // The starter hint shows only when there are no starters and the service is not yet ready.
  apps.showsStarterHint = starters.empty() && !ready;
  for (const ConnectorSummary* starter : starters) {
    // A starter is enabled only when the service is ready, the connector is proof-backed, and its
    // runtime is either absent or not "not_implemented".
    const bool enabled = ready && ConnectorVisuals::isProofBacked(starter->id) &&
                         (!starter->runtime || starter->runtime->status != "not_implemented");
    apps.chips.push_back({.identity = starter->id,
                          .name = starter->displayName,
                          .connectorId = starter->id,
                          .enabled = enabled,
                          .help = enabled ? "Connect " + starter->displayName
                                          : starter->displayName + " is not available in the current catalog",
                          .accessibilityHint = enabled ? "" : "This app is not available in the current catalog"});
  }
  return apps;
}

}  // namespace orv
