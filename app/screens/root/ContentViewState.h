#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/dashboard/DashboardInputs.h"
#include "app/model/ModelFaces.h"
#include "app/model/StatusBanner.h"
#include "app/screens/common/KillSwitchText.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/root/VaultScreenMode.h"
#include "app/service/LocalServiceStatus.h"
#include "core/OperatorSessionRules.h"
#include "core/RootSurfaceRouting.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace ContentViewText {
inline constexpr std::string_view firstRunPrimaryActionHelp =
    "Starts or reconnects the private local service on this Mac.";

inline constexpr std::string_view loadingTitle = "Loading dashboard";
inline constexpr std::string_view loadingSubtitle = "Preparing your local connector workspace.";

inline constexpr std::string_view killSwitchTitle = KillSwitchText::title;
inline constexpr std::string_view killSwitchAction = KillSwitchText::action;
inline constexpr std::string_view killSwitchMessage = KillSwitchText::message;
inline constexpr std::string_view cancel = KillSwitchText::cancel;

inline constexpr std::string_view overviewTitle = "Overview";
inline constexpr std::string_view agentKeysTitle = "Agent Keys";
inline constexpr std::string_view advancedTitle = "Advanced";
inline constexpr std::string_view missingConnectorTitle = "App";
inline constexpr std::string_view missingConnectorEmptyTitle = "App unavailable";
inline constexpr std::string_view missingConnectorEmptyMessage = "This app is no longer in the catalog.";
inline constexpr std::string_view missingConnectorSymbol = "questionmark.app";
}  // namespace ContentViewText

// The service values the dashboard handoff reads.
struct ServiceHandoffValues {
  LocalServiceStatus status{};
  bool brokerIdentityVerified = false;
  bool brokerListeningObserved = false;
};

// Whether the local service is far enough along for the dashboard to take over: nothing in conflict,
// stale or failed, an "unavailable" status only once the broker was seen listening, and a verified
// broker that listens, reports ready or was seen listening. All comparisons are exact.
bool serviceReadyForDashboardHandoff(const ServiceHandoffValues& values);

// The model values the surface choice reads.
struct RootSurfaceModelValues {
  bool serviceHealthyAndVerified = false;
  bool localServiceRepairRequired = false;
  RootSurfaceStartupPhase localServicePhase = RootSurfaceStartupPhase::idle;
  int64_t startupElapsedSeconds = 0;
  ServiceHandoffValues service{};

  static RootSurfaceModelValues read(ModelFaces<const ServiceFace, const VaultSessionFace, const SettingsFace> model);
};

// The nine inputs of the surface choice, in the order it takes them.
struct RootSurfaceInputs {
  bool brokerReady = false;
  bool webViewLoadFailed = false;
  bool localServiceRepairRequired = false;
  RootSurfaceStartupPhase localServicePhase = RootSurfaceStartupPhase::idle;
  bool serviceInstalled = false;
  bool serviceLaunchAgentLoaded = false;
  bool serviceBrokerListening = false;
  int64_t startupElapsedSeconds = 0;
  int64_t brokerOfflineGraceSeconds = RootSurfaceRouting::offlineGraceSeconds;

  friend bool operator==(const RootSurfaceInputs&, const RootSurfaceInputs&) = default;

  static RootSurfaceInputs make(const RootSurfaceModelValues& values, bool webViewLoadFailed);
  RootSurface select() const;
};

// The model values the dashboard's snapshot is taken from.
struct DashboardModelValues {
  QUrl brokerURL{};
  std::string operatorSessionID{};
  bool webFirstRunCompleted = false;
  bool serviceHealthyAndVerified = false;
  // Identity alone decides whether the page exists and when it reloads.
  bool brokerIdentityVerified = false;
  std::optional<std::string> healthVault{};
  std::string vaultStatus{};
  bool operatorEnabled = false;
  std::string operatorUnlockMethod = std::string(localFileUnlockMethod);

  friend bool operator==(const DashboardModelValues&, const DashboardModelValues&) = default;

  static DashboardModelValues read(ModelFaces<const ServiceFace, const VaultSessionFace, const SettingsFace> model);
};

// Decides when the page counts as not ready again: any field changing after the first sync.
struct DashboardLoadKey {
  QUrl brokerURL{};
  std::string sessionId{};
  bool firstRunCompleted = false;
  bool brokerIdentityVerified = false;
  std::string vaultStatus{};

  friend bool operator==(const DashboardLoadKey&, const DashboardLoadKey&) = default;

  static DashboardLoadKey initial(const QUrl& identityBrokerURL);
  static DashboardLoadKey from(const DashboardModelValues& values);
};

// What covers the embedded dashboard.
enum class DashboardCover { operatorUnlock, loading, none };

// What a sync or a session change asks of a dashboard that stays mounted.
struct DashboardSyncOutcome {
  // The page was marked not ready.
  bool readinessDropped = false;
  // One of the four values the page is built from changed.
  bool pageInputsChanged = false;

  // The page was marked not ready but gets no new input, so nothing would reload it: its readiness
  // watch has to look again.
  bool needsRewatch() const { return readinessDropped && !pageInputsChanged; }
};

// The root view's copy of the model values the embedded dashboard is built from, with the page's
// readiness. Between two syncs it stays fixed however often the model redraws the window, so the page
// is not rebuilt by unrelated changes.
struct DashboardSnapshot {
  bool webDashboardReady = false;
  std::string sessionId{};
  bool primed = false;
  QUrl brokerURL{};
  bool firstRunCompleted = false;
  bool brokerReady = false;
  bool brokerIdentityVerified = false;
  bool operatorEnabled = false;
  bool operatorUnlocked = true;
  std::string unlockMethod = std::string(localFileUnlockMethod);
  DashboardLoadKey loadKey{};

  explicit DashboardSnapshot(const QUrl& identityBrokerURL)
      : brokerURL(identityBrokerURL), loadKey(DashboardLoadKey::initial(identityBrokerURL)) {}

  friend bool operator==(const DashboardSnapshot&, const DashboardSnapshot&) = default;

  DashboardSyncOutcome sync(const DashboardModelValues& values);
  // The operator session changed to `sessionId`: the sync, then the delivered id wins over the copy.
  DashboardSyncOutcome sessionChanged(const DashboardModelValues& values, const std::string& sessionId);

  // The page exists while the snapshot was filled and names a verified broker (and the dashboard
  // surface shows no vault screen, which the view decides).
  bool webViewPresent() const { return primed && brokerIdentityVerified; }
  DashboardCover cover() const;
  // Re-runs the automatic unlock whenever it changes: "<enabled>-<method>-<unlocked>".
  std::string autoUnlockKey() const;
  // Only a local-file unlock needs no one at the keyboard.
  bool autoUnlockWanted() const;

  // What the page is given: the snapshot values it is built from (`brokerReady` holds health and identity).
  DashboardInputs pageInputs() const {
    return {brokerURL, sessionId, firstRunCompleted, brokerIdentityVerified, brokerReady};
  }

 private:
  void recomputeUnlocked() { operatorUnlocked = !operatorEnabled || !sessionId.empty(); }
};

enum class DetailScreen { overview, agentKeys, advanced, connector, connectorUnavailable };

// The native shell's detail pane for a selection: which screen, its title, and for an app the id it
// is built for.
struct DetailRoute {
  DetailScreen screen = DetailScreen::overview;
  std::string title{};
  std::string connectorID{};

  friend bool operator==(const DetailRoute&, const DetailRoute&) = default;

  static DetailRoute make(const std::optional<SidebarItem>& selection, const std::vector<ConnectorSummary>& connectors);
};

// The connector id the model follows after the selection changes: an app's id, or nothing to change.
std::optional<std::string> selectedConnectorIDFor(const std::optional<SidebarItem>& selection);

// How long a banner stays on screen before it removes itself: errors longer, to be read.
std::chrono::seconds statusBannerLifetime(StatusBanner::Kind kind);

// What fills the window: the chosen surface, with the dashboard surface's native vault screen as a
// surface of its own.
enum class ContentSurface { splash, firstRun, dashboard, vaultScreen, webFallback, nativeShell };

// What the root view shows, made anew on every change of the model.
struct ContentViewState {
  struct Inputs {
    RootSurfaceModelValues surface{};
    DashboardModelValues dashboard{};
    bool touchIDOffered = false;

    static Inputs read(ModelFaces<const ServiceFace, const VaultSessionFace, const SettingsFace> model);
  };

  RootSurface surface = RootSurface::splash;
  ContentSurface shown = ContentSurface::splash;
  // The vault screen's mode while it is shown.
  std::optional<NativeVaultSecurityFallbackMode> vaultMode{};
  bool touchIDOffered = false;
  // What the dashboard's snapshot is taken from; nothing before the view first appears.
  std::optional<DashboardModelValues> dashboard{};

  friend bool operator==(const ContentViewState&, const ContentViewState&) = default;

  // `webViewLoadFailed` and `appeared` are the view's own: the page failed to load, the view was shown.
  static ContentViewState make(const Inputs& inputs, bool webViewLoadFailed, bool appeared);
};

}  // namespace orv
