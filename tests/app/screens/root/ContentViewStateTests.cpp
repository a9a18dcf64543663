// The main window's root view as pure rules over the model's values: the surface choice's inputs, the
// dashboard handoff, the vault screen, the dashboard's snapshot with its covers and automatic unlock,
// the detail pane and the toolbar.
#include "app/model/AppModel.h"
#include "app/screens/root/ContentViewState.h"
#include "app/screens/root/MainWindowToolbarState.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

// Builds a LocalServiceStatus from the status, launch-agent and broker words. The install match is
// absent unless it is given, and the handoff cases below count an absent match as a match.
LocalServiceStatus serviceStatus(std::string status, std::string launchAgent, std::string broker,
                                 std::optional<bool> matchesInstall = std::nullopt) {
  LocalServiceStatus record;
  record.status = std::move(status);
  record.launchAgent = std::move(launchAgent);
  record.broker = std::move(broker);
  record.brokerMatchesInstall = matchesInstall;
  return record;
}

// Each case passes the status with its verified and observed flags to
// serviceReadyForDashboardHandoff. The table shows these rules. "ready" needs verification.
// "unavailable" needs the listener to be observed as well as verified. "installed" passes when
// verified and either listening or observed. Any conflict, stale, mismatch or start-failed word,
// in either the status or the broker field, fails even when verified and observed. So does an
// install match of false.
TEST(ContentViewStateTest, ServiceReadyForDashboardHandoff) {
  struct Case {
    const char* name;
    LocalServiceStatus status;
    bool verified;
    bool observed;
    bool ready;
  };
  // In "ready, unverified" the listener is observed but not verified, and the result is false:
  // observation does not stand in for verification. In the "unavailable" pair, a listening broker
  // word alone does not help without observation.
  const std::vector<Case> cases = {
      {"unavailable, observed and verified", serviceStatus("unavailable", "not_loaded", "stopped"), true, true, true},
      {"unavailable, not observed though listening", serviceStatus("unavailable", "loaded", "listening"), true, false,
       false},
      {"ready and verified", serviceStatus("ready", "loaded", "stopped"), true, false, true},
      {"ready, unverified", serviceStatus("ready", "loaded", "listening"), false, true, false},
      {"installed, listening", serviceStatus("installed", "installed", "listening"), true, false, true},
      {"installed, nothing listening", serviceStatus("installed", "loaded", "stopped"), true, false, false},
      {"installed, observed only", serviceStatus("installed", "loaded", "stopped"), true, true, true},
      {"match absent counts as a match", serviceStatus("ready", "loaded", "listening", std::nullopt), true, true, true},
      {"match true", serviceStatus("ready", "loaded", "listening", true), true, true, true},
      {"match false", serviceStatus("ready", "loaded", "listening", false), true, true, false},
      {"status port conflict", serviceStatus("port_conflict", "loaded", "listening"), true, true, false},
      {"broker port conflict", serviceStatus("ready", "loaded", "port_conflict"), true, true, false},
      {"status stale broker", serviceStatus("stale_broker", "loaded", "listening"), true, true, false},
      {"broker mismatch", serviceStatus("ready", "loaded", "mismatch"), true, true, false},
      {"status start failed", serviceStatus("start_failed", "loaded", "listening"), true, true, false},
      {"broker start failed", serviceStatus("ready", "loaded", "start_failed"), true, true, false},
      {"words compare exactly", serviceStatus("Ready", "loaded", "Listening"), true, false, false},
  };
  // Streaming the case name labels any failed expectation with the row it came from.
  for (const Case& c : cases) {
    EXPECT_EQ(serviceReadyForDashboardHandoff({c.status, c.verified, c.observed}), c.ready) << c.name;
  }
}

// Fills only the phase, the elapsed seconds and the service triple. Every other field keeps its
// default, so serviceHealthyAndVerified stays false unless a case sets it by hand.
RootSurfaceModelValues modelValues(LocalServiceStatus status, RootSurfaceStartupPhase phase, bool verified = false,
                                   bool observed = false, int64_t elapsed = 0) {
  RootSurfaceModelValues values;
  values.localServicePhase = phase;
  values.startupElapsedSeconds = elapsed;
  values.service = {std::move(status), verified, observed};
  return values;
}

TEST(ContentViewStateTest, RoutingInputsFromTheModel) {
  struct Case {
    const char* name;
    RootSurfaceModelValues values;
    bool installed;
    bool launchAgentLoaded;
    bool listening;
  };
  // "installed" comes from a launch-agent word of "loaded" or "installed", or from a stale_broker,
  // start_failed or port_conflict status. "not_loaded" and words in other case give false. The
  // first row is handoff-ready, and it reports loaded and listening even though its launch-agent
  // word is "not_loaded" and its broker word is "stopped".
  const std::vector<Case> cases = {
      {"launch agent not loaded, yet ready",
       modelValues(serviceStatus("unavailable", "not_loaded", "stopped"), RootSurfaceStartupPhase::idle, true, true),
       false, true, true},
      {"launch agent loaded, nothing listening",
       modelValues(serviceStatus("not_checked", "loaded", "stopped"), RootSurfaceStartupPhase::idle), true, true,
       false},
      {"launch agent installed",
       modelValues(serviceStatus("not_checked", "installed", ""), RootSurfaceStartupPhase::idle), true, false, false},
      {"stale broker counts as installed",
       modelValues(serviceStatus("stale_broker", "", ""), RootSurfaceStartupPhase::idle), true, false, false},
      {"start failed counts as installed",
       modelValues(serviceStatus("start_failed", "", ""), RootSurfaceStartupPhase::idle), true, false, false},
      {"port conflict counts as installed",
       modelValues(serviceStatus("port_conflict", "", ""), RootSurfaceStartupPhase::idle), true, false, false},
      {"words compare exactly",
       modelValues(serviceStatus("Installed", "Loaded", "listening"), RootSurfaceStartupPhase::idle), false, false,
       false},
  };
  for (const Case& c : cases) {
    // The second argument is the web view's load failure, held false so only the service words
    // decide here.
    const RootSurfaceInputs inputs = RootSurfaceInputs::make(c.values, false);
    EXPECT_EQ(inputs.serviceInstalled, c.installed) << c.name;
    EXPECT_EQ(inputs.serviceLaunchAgentLoaded, c.launchAgentLoaded) << c.name;
    EXPECT_EQ(inputs.serviceBrokerListening, c.listening) << c.name;
    // The grace is 5 s in every row. The SurfaceChoice cases put the splash/shell boundary at the
    // same number.
    EXPECT_EQ(inputs.brokerOfflineGraceSeconds, 5) << c.name;
  }

  // The broker counts as ready only when healthy and verified (a verified identity alone is not enough); the
  // load failure and repair flag pass through.
  RootSurfaceModelValues healthy =
      modelValues(serviceStatus("ready", "loaded", "listening"), RootSurfaceStartupPhase::ready, true);
  // Set before both calls, so the later passthrough check sees a value that was never derived from
  // the service words.
  healthy.localServiceRepairRequired = true;
  EXPECT_FALSE(RootSurfaceInputs::make(healthy, false).brokerReady);
  healthy.serviceHealthyAndVerified = true;
  // Here the load-failed argument is true, to show it arrives unchanged as webViewLoadFailed.
  const RootSurfaceInputs verified = RootSurfaceInputs::make(healthy, true);
  EXPECT_TRUE(verified.brokerReady);
  EXPECT_TRUE(verified.webViewLoadFailed);
  EXPECT_TRUE(verified.localServiceRepairRequired);
}

TEST(ContentViewStateTest, SurfaceChoice) {
  struct Case {
    const char* name;
    RootSurfaceModelValues values;
    bool loadFailed;
    RootSurface surface;
  };
  // Installed and loaded but stopped, and neither verified nor observed. This is not
  // handoff-ready, so the startup phase and the elapsed time choose the surface.
  const LocalServiceStatus waiting = serviceStatus("installed", "loaded", "stopped");
  RootSurfaceModelValues healthy =
      modelValues(serviceStatus("ready", "loaded", "listening"), RootSurfaceStartupPhase::ready, true);
  healthy.serviceHealthyAndVerified = true;
  // While waitingForBroker, 4 s keeps the splash and 5 s, equal to the 5 s grace, gives the native
  // shell, so the boundary is reached at exactly 5. A healthy, verified model goes to the
  // dashboard, or to webFallback when the page failed. Handoff-ready values reach the dashboard
  // even in the idle phase. With nothing installed the surface is the first-run welcome.
  const std::vector<Case> cases = {
      {"4 s waiting for the broker", modelValues(waiting, RootSurfaceStartupPhase::waitingForBroker, false, false, 4),
       false, RootSurface::splash},
      {"5 s waiting for the broker", modelValues(waiting, RootSurfaceStartupPhase::waitingForBroker, false, false, 5),
       false, RootSurface::nativeShell},
      {"healthy and verified", healthy, false, RootSurface::dashboard},
      {"healthy but the page failed", healthy, true, RootSurface::webFallback},
      {"handoff ready before health",
       modelValues(serviceStatus("unavailable", "not_loaded", "stopped"), RootSurfaceStartupPhase::idle, true, true),
       false, RootSurface::dashboard},
      {"nothing installed", modelValues(serviceStatus("not_checked", "", ""), RootSurfaceStartupPhase::idle), false,
       RootSurface::firstRunWelcome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RootSurfaceInputs::make(c.values, c.loadFailed).select(), c.surface) << c.name;
  }
}

// Serves both as the address a snapshot starts from and as the model's broker address, so the
// first sync sees no change of address.
const QUrl identityURL(QStringLiteral("http://127.0.0.1:47800"));

// A healthy, verified broker whose health reports "unlocked" while the model's own vault status
// says "Locked". The change cases use this split to show that the health word takes precedence
// over the model's status.
DashboardModelValues verifiedModel() {
  DashboardModelValues values;
  values.brokerURL = identityURL;
  values.serviceHealthyAndVerified = true;
  values.brokerIdentityVerified = true;
  values.healthVault = "unlocked";
  values.vaultStatus = "Locked";
  return values;
}

TEST(ContentViewStateTest, SnapshotBeforeAndAtTheFirstSync) {
  DashboardSnapshot snapshot(identityURL);
  EXPECT_FALSE(snapshot.primed);
  EXPECT_FALSE(snapshot.webViewPresent());
  // Before any sync the cover is loading and the load key is the initial key for the starting
  // address.
  EXPECT_EQ(snapshot.cover(), DashboardCover::loading);
  EXPECT_EQ(snapshot.loadKey, DashboardLoadKey::initial(identityURL));

  // The first sync compares nothing: the page was never ready.
  DashboardModelValues values = verifiedModel();
  values.operatorSessionID = "s-1";
  values.webFirstRunCompleted = true;
  values.healthVault.reset();
  // With the health vault word removed, the model's status is used. The expected key keeps it with
  // its spaces, so no trimming happens on the way in.
  values.vaultStatus = " Unlocked ";
  snapshot.sync(values);
  EXPECT_TRUE(snapshot.primed);
  EXPECT_TRUE(snapshot.webViewPresent());
  EXPECT_EQ(snapshot.loadKey, (DashboardLoadKey{identityURL, "s-1", true, true, " Unlocked "}));
  // Priming builds the page but keeps the loading cover. Only webDashboardReady, set here by hand
  // as the page's report would set it, removes the cover.
  EXPECT_EQ(snapshot.cover(), DashboardCover::loading);
  snapshot.webDashboardReady = true;
  EXPECT_EQ(snapshot.cover(), DashboardCover::none);

  // A snapshot that names an unverified broker builds no page.
  DashboardSnapshot unverified(identityURL);
  values.serviceHealthyAndVerified = false;
  values.brokerIdentityVerified = false;
  unverified.sync(values);
  EXPECT_FALSE(unverified.webViewPresent());
  EXPECT_FALSE(unverified.brokerReady);
}

// Each case primes a snapshot, marks the page ready, applies one change and syncs again.
// readinessDropped must be true exactly when readiness was lost.
TEST(ContentViewStateTest, SnapshotChangesAndReadiness) {
  struct Case {
    const char* name;
    void (*change)(DashboardModelValues&);
    bool stillReady;
    bool needsRewatch;
  };
  // Health alone, operator status alone, or a model vault status hidden behind a health word keep
  // readiness. A changed vault word drops readiness and asks for a rewatch; "Unlocked" against
  // "unlocked" counts as a change. A new session, address, first-run state or lost verification
  // drops readiness without a rewatch.
  const std::vector<Case> cases = {
      {"nothing changed", [](DashboardModelValues&) {}, true, false},
      {"health alone", [](DashboardModelValues& v) { v.serviceHealthyAndVerified = false; }, true, false},
      {"operator status alone", [](DashboardModelValues& v) { v.operatorEnabled = true; }, true, false},
      {"vault word only", [](DashboardModelValues& v) { v.healthVault = "Unlocked"; }, false, true},
      {"model vault status while health has none",
       [](DashboardModelValues& v) {
         v.healthVault.reset();
         v.vaultStatus = "Unlocked";
       },
       false, true},
      {"model vault status hidden by health", [](DashboardModelValues& v) { v.vaultStatus = "unconfigured"; }, true,
       false},
      {"new session", [](DashboardModelValues& v) { v.operatorSessionID = "s-2"; }, false, false},
      {"new address", [](DashboardModelValues& v) { v.brokerURL = QUrl(QStringLiteral("http://[::1]:47800")); }, false,
       false},
      {"first run finished", [](DashboardModelValues& v) { v.webFirstRunCompleted = true; }, false, false},
      {"verification dropped",
       [](DashboardModelValues& v) {
         v.serviceHealthyAndVerified = false;
         v.brokerIdentityVerified = false;
       },
       false, false},
  };
  for (const Case& c : cases) {
    DashboardSnapshot snapshot(identityURL);
    DashboardModelValues values = verifiedModel();
    values.operatorSessionID = "s-1";
    snapshot.sync(values);
    snapshot.webDashboardReady = true;
    c.change(values);
    const DashboardSyncOutcome outcome = snapshot.sync(values);
    EXPECT_EQ(snapshot.webDashboardReady, c.stillReady) << c.name;
    EXPECT_EQ(outcome.readinessDropped, !c.stillReady) << c.name;
    EXPECT_EQ(outcome.needsRewatch(), c.needsRewatch) << c.name;
  }
}

TEST(ContentViewStateTest, SessionIdHandler) {
  struct Case {
    const char* name;
    // The id the model stores by the time the handler runs, and the id the change delivered.
    std::string stored;
    std::string delivered;
    bool stillReady;
    std::string sessionId;
  };
  // The delivered id is the one kept. With a stale stored "s-1" and a delivered "s-3", readiness
  // still drops and "s-3" is recorded. An emptied id drops readiness and leaves the operator
  // locked.
  const std::vector<Case> cases = {
      {"the same id again keeps readiness", "s-1", "s-1", true, "s-1"},
      {"a new id drops it", "s-2", "s-2", false, "s-2"},
      {"the delivered id wins over a stale read", "s-1", "s-3", false, "s-3"},
      {"emptied", "", "", false, ""},
  };
  for (const Case& c : cases) {
    DashboardSnapshot snapshot(identityURL);
    DashboardModelValues values = verifiedModel();
    // Sessions are enabled in these cases, so an empty id means a locked operator.
    values.operatorEnabled = true;
    values.operatorSessionID = "s-1";
    snapshot.sync(values);
    snapshot.webDashboardReady = true;
    values.operatorSessionID = c.stored;
    const DashboardSyncOutcome outcome = snapshot.sessionChanged(values, c.delivered);
    EXPECT_EQ(snapshot.webDashboardReady, c.stillReady) << c.name;
    EXPECT_EQ(snapshot.sessionId, c.sessionId) << c.name;
    // operatorUnlocked follows whether the kept id is non-empty.
    EXPECT_EQ(snapshot.operatorUnlocked, !c.sessionId.empty()) << c.name;
    EXPECT_FALSE(outcome.needsRewatch()) << c.name;
    EXPECT_TRUE(snapshot.primed) << c.name;
  }

  // The handler fills a snapshot that was never synced.
  DashboardSnapshot fresh(identityURL);
  // Calling the handler with no sync beforehand must still prime the snapshot and take the
  // delivered id.
  fresh.sessionChanged(verifiedModel(), "s-9");
  EXPECT_TRUE(fresh.primed);
  EXPECT_EQ(fresh.sessionId, "s-9");
}

TEST(ContentViewStateTest, CoversAndAutomaticUnlock) {
  struct Case {
    const char* name;
    bool healthReady;
    bool enabled;
    std::string method;
    std::string session;
    DashboardCover cover;
    std::string key;
    bool autoUnlock;
  };
  // The key joins the enabled flag, the method and the unlocked flag with hyphens. For example,
  // enabled, "local-file" and no session gives "true-local-file-false". With sessions off the last
  // part is true even without a session. Automatic unlock is wanted only for the exact word
  // "local-file" with sessions on and no session. The unlock cover also needs a healthy broker:
  // the unhealthy row has no cover but still wants the unlock.
  const std::vector<Case> cases = {
      {"sessions not required, no session", true, false, "local-file", "", DashboardCover::none,
       "false-local-file-true", false},
      {"local file, locked", true, true, "local-file", "", DashboardCover::operatorUnlock, "true-local-file-false",
       true},
      {"local file, unlocked", true, true, "local-file", "s-1", DashboardCover::none, "true-local-file-true", false},
      {"secure enclave, locked", true, true, "secure-enclave", "", DashboardCover::operatorUnlock,
       "true-secure-enclave-false", false},
      {"method compared exactly", true, true, "Local-File", "", DashboardCover::operatorUnlock, "true-Local-File-false",
       false},
      {"broker not healthy: no unlock cover", false, true, "local-file", "", DashboardCover::none,
       "true-local-file-false", true},
  };
  for (const Case& c : cases) {
    DashboardSnapshot snapshot(identityURL);
    DashboardModelValues values = verifiedModel();
    values.serviceHealthyAndVerified = c.healthReady;
    values.operatorEnabled = c.enabled;
    values.operatorUnlockMethod = c.method;
    values.operatorSessionID = c.session;
    snapshot.sync(values);
    snapshot.webDashboardReady = true;
    EXPECT_EQ(snapshot.cover(), c.cover) << c.name;
    EXPECT_EQ(snapshot.autoUnlockKey(), c.key) << c.name;
    EXPECT_EQ(snapshot.autoUnlockWanted(), c.autoUnlock) << c.name;
  }
}

// Wraps the shared record builder so the catalog below reads as pairs of id and display name.
ConnectorSummary connector(std::string id, std::string name) { return test::app(std::move(id), std::move(name)); }

TEST(ContentViewStateTest, DetailRoutingAndTitle) {
  // Two entries share the id "github". The route expects "GitHub", so the first match by id names
  // the screen.
  const std::vector<ConnectorSummary> catalog = {connector("github", "GitHub"), connector("github", "Second"),
                                                 connector("linear", "Linear")};
  struct Case {
    std::optional<SidebarItem> selection;
    DetailRoute route;
  };
  // No selection routes like Home. An id missing from the catalog gives connectorUnavailable
  // titled "App", and the id is kept so the screen can name what is gone.
  const std::vector<Case> cases = {
      {std::nullopt, {DetailScreen::overview, "Overview", ""}},
      {SidebarItem::home(), {DetailScreen::overview, "Overview", ""}},
      {SidebarItem::agentKeys(), {DetailScreen::agentKeys, "Agent Keys", ""}},
      {SidebarItem::advanced(), {DetailScreen::advanced, "Advanced", ""}},
      {SidebarItem::connector("github"), {DetailScreen::connector, "GitHub", "github"}},
      {SidebarItem::connector("linear"), {DetailScreen::connector, "Linear", "linear"}},
      {SidebarItem::connector("gone"), {DetailScreen::connectorUnavailable, "App", "gone"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetailRoute::make(c.selection, catalog), c.route) << c.route.title;
  }

  // Only an app's selection moves the model's connector; Home and the others leave it where it was.
  EXPECT_EQ(selectedConnectorIDFor(SidebarItem::connector("linear")), "linear");
  EXPECT_EQ(selectedConnectorIDFor(SidebarItem::home()), std::nullopt);
  EXPECT_EQ(selectedConnectorIDFor(SidebarItem::advanced()), std::nullopt);
  EXPECT_EQ(selectedConnectorIDFor(std::nullopt), std::nullopt);
}

TEST(ContentViewStateTest, ToolbarShownAndEnabled) {
  struct Case {
    const char* name;
    bool refreshing;
    bool enabled;
    bool unlocked;
    MainWindowToolbarState state;
  };
  // Refreshing turns the first value off and the second on. The third is true only when sessions
  // are on and the operator is unlocked. With sessions off the operator counts as unlocked, yet
  // the third value stays false.
  const std::vector<Case> cases = {
      {"idle, sessions off (counted unlocked)", false, false, true, {true, false, false}},
      {"refreshing", true, false, true, {false, true, false}},
      {"sessions on, unlocked", false, true, true, {true, false, true}},
      {"sessions on, no session", false, true, false, {true, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindowToolbarState::make({c.refreshing, c.enabled, c.unlocked}), c.state) << c.name;
  }
}

TEST(ContentViewStateTest, ValuesAreReadFromTheModel) {
  test::AppModelFakes fakes;
  AppModel model(fakes.collaborators());
  const QUrl address(QStringLiteral("http://[::1]:47382"));
  // test::writable gives write access to the model's published values, so each field is set
  // directly and no broker call is needed.
  test::writable(model.brokerURL) = address;
  test::writable(model.operatorSessionID) = "s-1";
  test::writable(model.webFirstRunCompleted) = true;
  test::writable(model.brokerIdentityVerified) = true;
  // Health that is not healthy but still carries the vault word "locked", alongside a verified
  // identity.
  test::writable(model.health) = BrokerHealth{false, std::nullopt, std::nullopt, "locked"};
  test::writable(model.vaultStatus) = "Unlocked";
  // Sessions enabled with the secure-enclave method; the dashboard reader must carry the method
  // word unchanged.
  test::writable(model.operatorStatus) = OperatorStatus{true, 1, 60, "secure-enclave", std::nullopt};
  test::writable(model.localServiceStatus) = serviceStatus("unavailable", "loaded", "stopped", false);
  test::writable(model.localServiceBrokerListeningObserved) = true;
  // A failed start phase must read as RootSurfaceStartupPhase::failed, and the 6 s elapsed is
  // copied as is.
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::failed("no broker");
  test::writable(model.localServiceStartElapsedSeconds) = 6;

  const DashboardModelValues dashboard = DashboardModelValues::read(model);
  EXPECT_EQ(dashboard.brokerURL, address);
  EXPECT_EQ(dashboard.operatorSessionID, "s-1");
  EXPECT_TRUE(dashboard.webFirstRunCompleted);
  // Verified but not healthy: the one rule says not ready, the identity alone stays for the page.
  EXPECT_FALSE(dashboard.serviceHealthyAndVerified);
  EXPECT_TRUE(dashboard.brokerIdentityVerified);
  // The health vault word and the model's vault status travel separately, "locked" and "Unlocked"
  // here, and the snapshot chooses between them.
  EXPECT_EQ(dashboard.healthVault, "locked");
  EXPECT_EQ(dashboard.vaultStatus, "Unlocked");
  EXPECT_TRUE(dashboard.operatorEnabled);
  EXPECT_EQ(dashboard.operatorUnlockMethod, "secure-enclave");

  const RootSurfaceModelValues root = RootSurfaceModelValues::read(model);
  EXPECT_FALSE(root.serviceHealthyAndVerified);
  // Compared with the model's own accessor, so the reader has to pass the derived flag through
  // rather than recompute it.
  EXPECT_EQ(root.localServiceRepairRequired, model.localServiceRepairRequired());
  EXPECT_EQ(root.localServicePhase, RootSurfaceStartupPhase::failed);
  EXPECT_EQ(root.startupElapsedSeconds, 6);
  EXPECT_EQ(root.service.status, model.localServiceStatus());
  EXPECT_TRUE(root.service.brokerIdentityVerified);
  EXPECT_TRUE(root.service.brokerListeningObserved);

  // Healthy as well: both read the rule as true.
  test::writable(model.health) = BrokerHealth{true, "tarnlink-broker", std::nullopt, "locked"};
  test::writable(model.localServiceStatus) = serviceStatus("ready", "loaded", "listening");
  // Asserted first, so the model itself holds the combined rule true before either reader is
  // checked against it.
  ASSERT_TRUE(model.serviceHealthyAndVerified());
  EXPECT_TRUE(DashboardModelValues::read(model).serviceHealthyAndVerified);
  EXPECT_TRUE(RootSurfaceModelValues::read(model).serviceHealthyAndVerified);
}

TEST(ContentViewStateTest, BannerLifetime) {
  using Kind = StatusBanner::Kind;
  // Info, working and success banners last 4 s and errors last 7 s. The number is streamed so a
  // failure names its row.
  for (const auto& [kind, seconds] : {std::pair{Kind::info, 4}, std::pair{Kind::working, 4},
                                      std::pair{Kind::success, 4}, std::pair{Kind::error, 7}}) {
    EXPECT_EQ(statusBannerLifetime(kind), std::chrono::seconds(seconds)) << seconds;
  }
}

}  // namespace
}  // namespace orv
