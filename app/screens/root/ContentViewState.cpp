/*
 * Turns model readings into the root view's state: which surface fills the window, the values the
 * embedded dashboard is fed from, and the native shell's detail route. ContentViewState::make
 * condenses the raw service values into RootSurfaceInputs for RootSurfaceRouting::select. It then
 * maps the chosen RootSurface onto a ContentSurface, turning the dashboard surface into the vault
 * screen when a vault mode applies. DashboardSnapshot keeps its own copy of the values and the
 * page's readiness. Its sync drops readiness when the load key changes after the first sync.
 */
#include "app/screens/root/ContentViewState.h"

#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/VaultSessionFace.h"

#include <algorithm>

namespace orv {

namespace {

// An exact match against a short list of the service's status words.
bool isAnyOf(const std::string& value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

}  // namespace

bool serviceReadyForDashboardHandoff(const ServiceHandoffValues& values) {
  const LocalServiceStatus& s = values.status;
  const bool observed = values.brokerListeningObserved;
  // These vetoes run first: any conflict, stale or failed signal refuses the handoff before the
  // positive test is reached.
  if (s.status == "port_conflict" || s.broker == "port_conflict") return false;
  if (s.status == "stale_broker" || s.broker == "mismatch" || s.brokerMatchesInstall == false) return false;
  if (s.status == "start_failed" || s.broker == "start_failed") return false;
  if (s.status == "unavailable" && !observed) return false;
  // For example, status "unavailable" with the broker not yet observed fails above. Once the
  // broker is observed and its identity verified, this line returns true.
  return values.brokerIdentityVerified && (s.broker == "listening" || s.status == "ready" || observed);
}

RootSurfaceModelValues RootSurfaceModelValues::read(
    ModelFaces<const ServiceFace, const VaultSessionFace, const SettingsFace> model) {
  RootSurfaceModelValues values;
  values.serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified();
  values.localServiceRepairRequired = model.serviceFace().localServiceRepairRequired();
  values.localServicePhase = model.serviceFace().localServiceStartPhase().rootSurfacePhase();
  values.startupElapsedSeconds = model.serviceFace().localServiceStartElapsedSeconds();
  values.service.status = model.serviceFace().localServiceStatus();
  values.service.brokerIdentityVerified = model.serviceFace().brokerIdentityVerified();
  values.service.brokerListeningObserved = model.serviceFace().localServiceBrokerListeningObserved();
  return values;
}

RootSurfaceInputs RootSurfaceInputs::make(const RootSurfaceModelValues& values, bool webViewLoadFailed) {
  const LocalServiceStatus& s = values.service.status;
  const bool handoffReady = serviceReadyForDashboardHandoff(values.service);
  RootSurfaceInputs inputs;
  inputs.brokerReady = values.serviceHealthyAndVerified;
  inputs.webViewLoadFailed = webViewLoadFailed;
  inputs.localServiceRepairRequired = values.localServiceRepairRequired;
  inputs.localServicePhase = values.localServicePhase;
  // An installed service counts whether it is healthy or failing, and so does a launch agent that
  // is loaded or installed. "unavailable" alone does not count.
  inputs.serviceInstalled =
      isAnyOf(s.status, {"ready", "installed", "start_failed", "stale_broker", "port_conflict"}) ||
      isAnyOf(s.launchAgent, {"loaded", "installed"});
  // A service ready for handoff counts as loaded and listening, whatever the launch agent word
  // says.
  inputs.serviceLaunchAgentLoaded = s.launchAgent == "loaded" || handoffReady;
  inputs.serviceBrokerListening = handoffReady;
  inputs.startupElapsedSeconds = values.startupElapsedSeconds;
  return inputs;
}

RootSurface RootSurfaceInputs::select() const {
  return RootSurfaceRouting::select(brokerReady, webViewLoadFailed, localServiceRepairRequired, localServicePhase,
                                    serviceInstalled, serviceLaunchAgentLoaded, serviceBrokerListening,
                                    startupElapsedSeconds, brokerOfflineGraceSeconds);
}

DashboardModelValues DashboardModelValues::read(
    ModelFaces<const ServiceFace, const VaultSessionFace, const SettingsFace> model) {
  DashboardModelValues values;
  values.brokerURL = model.settingsFace().brokerURL();
  values.operatorSessionID = model.vaultFace().operatorSessionID();
  values.webFirstRunCompleted = model.settingsFace().webFirstRunCompleted();
  values.serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified();
  values.brokerIdentityVerified = model.serviceFace().brokerIdentityVerified();
  values.healthVault = model.serviceFace().health().vault;
  values.vaultStatus = model.vaultFace().vaultStatus();
  values.operatorEnabled = model.vaultFace().operatorStatus().enabled;
  values.operatorUnlockMethod = model.vaultFace().operatorStatus().unlockMethod;
  return values;
}

DashboardLoadKey DashboardLoadKey::initial(const QUrl& identityBrokerURL) {
  DashboardLoadKey key;
  key.brokerURL = identityBrokerURL;
  return key;
}

DashboardLoadKey DashboardLoadKey::from(const DashboardModelValues& values) {
  return {values.brokerURL, values.operatorSessionID, values.webFirstRunCompleted, values.brokerIdentityVerified,
          dashboardVaultWord(values.healthVault, values.vaultStatus)};
}

DashboardSyncOutcome DashboardSnapshot::sync(const DashboardModelValues& values) {
  DashboardSyncOutcome outcome;
  const DashboardInputs before = pageInputs();
  DashboardLoadKey next = DashboardLoadKey::from(values);
  // The first sync only primes the snapshot, so replacing the initial key, which holds just the
  // identity's URL, never drops readiness. After that, any key change marks the page not ready,
  // and readinessDropped records whether it had been ready.
  if (primed && next != loadKey) {
    outcome.readinessDropped = webDashboardReady;
    webDashboardReady = false;
  }
  loadKey = std::move(next);
  brokerURL = values.brokerURL;
  firstRunCompleted = values.webFirstRunCompleted;
  brokerReady = values.serviceHealthyAndVerified;
  brokerIdentityVerified = values.brokerIdentityVerified;
  operatorEnabled = values.operatorEnabled;
  unlockMethod = values.operatorUnlockMethod;
  sessionId = values.operatorSessionID;
  recomputeUnlocked();
  primed = true;
  // Only the five page inputs are compared, so a change such as operatorEnabled alone is never a
  // page change.
  outcome.pageInputsChanged = pageInputs() != before;
  return outcome;
}

DashboardSyncOutcome DashboardSnapshot::sessionChanged(const DashboardModelValues& values,
                                                       const std::string& deliveredSessionId) {
  DashboardSyncOutcome outcome = sync(values);
  // A delivered id that differs from the model's drops readiness and always counts as a page
  // change, so needsRewatch stays false.
  if (sessionId != deliveredSessionId) {
    outcome.readinessDropped = outcome.readinessDropped || webDashboardReady;
    outcome.pageInputsChanged = true;
    webDashboardReady = false;
    sessionId = deliveredSessionId;
  }
  // Recomputed against the delivered id: an enabled operator with an empty delivered id counts as
  // locked.
  recomputeUnlocked();
  primed = true;
  return outcome;
}

DashboardCover DashboardSnapshot::cover() const {
  // The unlock cover comes before loading, so a locked operator sees it even before the page is
  // ready.
  if (brokerReady && operatorEnabled && !operatorUnlocked) return DashboardCover::operatorUnlock;
  if (!(primed && brokerIdentityVerified && webDashboardReady)) return DashboardCover::loading;
  return DashboardCover::none;
}

std::string DashboardSnapshot::autoUnlockKey() const {
  const auto word = [](bool value) { return std::string(value ? "true" : "false"); };
  return word(operatorEnabled) + "-" + unlockMethod + "-" + word(operatorUnlocked);
}

bool DashboardSnapshot::autoUnlockWanted() const {
  return operatorEnabled && unlockMethod == localFileUnlockMethod && !operatorUnlocked;
}

DetailRoute DetailRoute::make(const std::optional<SidebarItem>& selection,
                              const std::vector<ConnectorSummary>& connectors) {
  // No selection is treated as Home.
  const SidebarItem item = selection.value_or(SidebarItem::home());
  switch (item.kind) {
    case SidebarItem::Kind::home: break;
    case SidebarItem::Kind::agentKeys:
      return {DetailScreen::agentKeys, std::string(ContentViewText::agentKeysTitle), {}};
    case SidebarItem::Kind::advanced: return {DetailScreen::advanced, std::string(ContentViewText::advancedTitle), {}};
    case SidebarItem::Kind::connector: {
      const auto found = std::find_if(connectors.begin(), connectors.end(),
                                      [&](const ConnectorSummary& record) { return record.id == item.connectorID; });
      // An app missing from the catalog gets its own screen and keeps the selected id.
      if (found == connectors.end()) {
        return {DetailScreen::connectorUnavailable, std::string(ContentViewText::missingConnectorTitle),
                item.connectorID};
      }
      return {DetailScreen::connector, found->displayName, item.connectorID};
    }
  }
  // Home leaves the switch and falls through to the overview.
  return {DetailScreen::overview, std::string(ContentViewText::overviewTitle), {}};
}

std::optional<std::string> selectedConnectorIDFor(const std::optional<SidebarItem>& selection) {
  if (selection && selection->kind == SidebarItem::Kind::connector) return selection->connectorID;
  return std::nullopt;
}

std::chrono::seconds statusBannerLifetime(StatusBanner::Kind kind) {
  // 7 seconds for errors, 4 for every other kind.
  return kind == StatusBanner::Kind::error ? std::chrono::seconds(7) : std::chrono::seconds(4);
}

ContentViewState::Inputs ContentViewState::Inputs::read(
    ModelFaces<const ServiceFace, const VaultSessionFace, const SettingsFace> model) {
  return {RootSurfaceModelValues::read(model), DashboardModelValues::read(model),
          model.vaultFace().shouldOfferTouchIDSetup()};
}

ContentViewState ContentViewState::make(const Inputs& inputs, bool webViewLoadFailed, bool appeared) {
  ContentViewState state;
  state.surface = RootSurfaceInputs::make(inputs.surface, webViewLoadFailed).select();
  switch (state.surface) {
    case RootSurface::splash: state.shown = ContentSurface::splash; break;
    case RootSurface::firstRunWelcome: state.shown = ContentSurface::firstRun; break;
    case RootSurface::nativeShell: state.shown = ContentSurface::nativeShell; break;
    case RootSurface::webFallback: state.shown = ContentSurface::webFallback; break;
    case RootSurface::dashboard:
      state.vaultMode = dashboardVaultSecurityMode(inputs.dashboard.healthVault, inputs.dashboard.vaultStatus);
      state.shown = state.vaultMode ? ContentSurface::vaultScreen : ContentSurface::dashboard;
      break;
  }
  state.touchIDOffered = inputs.touchIDOffered;
  // Before the first appearance no dashboard values are carried, so apply leaves the snapshot
  // unsynced.
  if (appeared) state.dashboard = inputs.dashboard;
  return state;
}

}  // namespace orv
