// The refresh cycle and the takeover, driven end to end against a loopback broker double and a
// scripted service runner.
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>

namespace orv {
namespace {

using Kind = LocalServiceControlError::Kind;
using Phase = LocalServiceStartPhase;

// Fixture for the refresh and takeover tests; its helpers set up the broker's answers and the
// service script, and read back the commands that ran.
class RefreshCycleTest : public test::ModelWithBroker {
 protected:
  // Runs one refresh to completion before returning.
  void refresh() { test::runTask(model().refresh()); }

  // The broker reports the operator session as required under the local-file method, and a
  // bootstrap file with owner-only permissions is written to the state directory; with both, the
  // refresh mints a session, which shows up as "minted-session".
  void requireLocalFileSession() {
    broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(true, "local-file"));
    const auto file = stateDirectory() / "operator-bootstrap.local";
    test::writeFile(file, "orv_boot_42");
    ::chmod(file.c_str(), 0600);
  }

  // A stale broker as the script reports it, with the installed build's facts.
  LocalServiceStatus staleStatus() const {
    // A stale_broker status naming build-8 on the dev channel, unlike the build-7 the double's
    // posture reports, so a refresh sees a different build and starts a takeover.
    LocalServiceStatus record = serviceStatus("stale_broker", "listening");
    record.buildId = "build-8";
    record.buildChannel = "dev";
    record.serviceRoot = fakes.identity.serviceRootURL.string();
    return record;
  }

  // What the model already shows from an earlier refresh.
  void showEarlierLists() {
    // Lists set directly so a test can tell whether a refresh replaced them or kept them.
    test::writable(model().connectors) = {test::connectorRecord("slack")};
    test::writable(model().auditEvents) = {AuditEvent{}};
    test::writable(model().latestProof) = test::proofRecord("earlier");
  }

  // The commands of the scripted runs, in the order they ran.
  std::vector<LocalServiceCommand> commands() const {
    std::vector<LocalServiceCommand> ran;
    for (const auto& run : fakes.service->runs) ran.push_back(run.command);
    return ran;
  }
};

TEST_F(RefreshCycleTest, ANewBrokerAddressIsCheckedAgainBeforeItGetsASession) {
  requireLocalFileSession();
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  ASSERT_TRUE(model().brokerIdentityVerified());
  ASSERT_EQ(model().operatorSessionID(), "minted-session");
  const size_t checks = fakes.peers->verifiedPorts.size();
  const size_t runs = fakes.service->runs.size();

  // The same address again changes nothing.
  test::writable(model().brokerURL) = model().brokerURL();
  EXPECT_FALSE(model().isRefreshing());
  EXPECT_EQ(model().operatorSessionID(), "minted-session");

  // Another address: the session and the verified peer go at once, and one refresh checks again.
  scriptRun(serviceStatus("ready", "listening"));
  // [::1] with the same port counts as another address, so the write clears trust at once and
  // starts a refresh.
  test::writable(model().brokerURL) = QUrl(QStringLiteral("http://[::1]:%1").arg(broker.port()));
  EXPECT_TRUE(model().operatorSessionID().empty());
  EXPECT_FALSE(model().brokerIdentityVerified());
  EXPECT_TRUE(model().isRefreshing());
  // That refresh runs in the background; the test waits up to 20000 ms for it to finish.
  ASSERT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }, 20000));
  EXPECT_EQ(fakes.service->runs.size(), runs + 1);
  // Trust is not required to come back here; if it does, a new peer check must have come first.
  if (model().brokerIdentityVerified() || !model().operatorSessionID().empty()) {
    EXPECT_GT(fakes.peers->verifiedPorts.size(), checks) << "trusted again without a new peer check";
  }
}

TEST_F(RefreshCycleTest, AnAddressChangedDuringACheckGetsItsOwnCheckBeforeASession) {
  requireLocalFileSession();
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  ASSERT_TRUE(model().brokerIdentityVerified());
  // Locked: the next refresh checks the peer, then checks again and mints a session.
  model().lockOperatorSession();
  ASSERT_TRUE(model().operatorSessionID().empty());
  const size_t runs = fakes.service->runs.size();

  // The address moves while the session's own check is under way, after the refresh's check passed.
  const QUrl next(QStringLiteral("http://localhost:%1").arg(broker.port()));
  // refreshCheck counts the checks once the refresh's own check has been made; the hook moves the
  // address during the check that follows it, the session's own.
  const size_t refreshCheck = fakes.peers->verifiedPorts.size() + 1;
  fakes.peers->duringCheck = [&] {
    if (fakes.peers->verifiedPorts.size() == refreshCheck + 1) test::writable(model().brokerURL) = next;
  };
  // The checks made before each session stored from then on.
  std::vector<size_t> checksAtSession;
  // Each time the session is about to change, the number of peer checks made so far is recorded.
  QObject::connect(&model().changes(), &ModelChanges::willChange, [&](const QString& property) {
    if (property == QStringLiteral("operatorSessionID")) checksAtSession.push_back(fakes.peers->verifiedPorts.size());
  });
  scriptRun(serviceStatus("ready", "listening"));
  // Two statuses: one for this refresh and one for the rerun for the new address.
  scriptRun(serviceStatus("ready", "listening"));
  refresh();

  ASSERT_EQ(model().brokerURL(), next);
  EXPECT_EQ(fakes.service->runs.size(), runs + 2) << "the refresh under way runs once more for the new address";
  EXPECT_GT(fakes.peers->verifiedPorts.size(), refreshCheck + 1) << "the new address is checked on its own";
  ASSERT_FALSE(model().operatorSessionID().empty()) << "the new address answers and gets its session";
  ASSERT_FALSE(checksAtSession.empty());
  // The last session was stored only after more checks than the interrupted one, so it rests on a
  // check of the new address.
  EXPECT_GT(checksAtSession.back(), refreshCheck + 1) << "minted on the strength of the interrupted check";
}

// A model that never passed a check has no trust to drop, so changing the address runs nothing and
// checks no peer.
TEST_F(RefreshCycleTest, ANewBrokerAddressOnAnUncheckedModelStartsNothing) {
  test::writable(model().brokerURL) = QUrl(QStringLiteral("http://[::1]:%1").arg(broker.port()));
  EXPECT_FALSE(model().isRefreshing());
  EXPECT_TRUE(fakes.service->runs.empty());
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty());
}

TEST_F(RefreshCycleTest, AHealthyBrokerFillsTheListsWithTheMintedSession) {
  requireLocalFileSession();
  scriptRun(serviceStatus("ready", "listening"));
  refresh();

  EXPECT_EQ(model().statusMessage(), "Local service checked");
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  ASSERT_EQ(model().connectors().size(), 1u);
  EXPECT_EQ(model().selectedConnectorID(), "github");
  EXPECT_EQ(model().latestProof()->artifact, "proof-1.json");
  EXPECT_TRUE(model().health().ok);
  EXPECT_EQ(model().vaultStatus(), "unlocked");
  EXPECT_TRUE(model().operatorStatus().enabled);
  EXPECT_EQ(model().localPosture().buildId, "build-7");
  EXPECT_TRUE(model().brokerIdentityVerified());
  EXPECT_EQ(model().localServiceStartPhase(), Phase::idle);
  EXPECT_FALSE(model().isRefreshing());

  // The health, posture, operator status and session requests go out without the session header;
  // every other request carries the minted one.
  for (const auto& request : broker.requests()) {
    const bool unauthenticated = request.target == "/health" || request.target == "/v1/local-posture" ||
                                 request.target == "/v1/operator/status" || request.target == "/v1/operator/session";
    EXPECT_EQ(request.hasHeader("x-orv-operator-session"), !unauthenticated) << request.target;
    if (!unauthenticated) {
      EXPECT_EQ(request.header("x-orv-operator-session"), "minted-session");
    }
  }
  // Each list is loaded exactly once per refresh.
  EXPECT_EQ(broker.count("GET /v1/audit"), 1u);
  EXPECT_EQ(broker.count("GET /v1/proof/latest"), 1u);
}

TEST_F(RefreshCycleTest, AFailingListLeavesEveryListAsItWas) {
  showEarlierLists();
  // The audit list fails while the others would succeed.
  broker.answer("GET /v1/audit", 500, R"({"error":"audit log busy"})");
  scriptRun(serviceStatus("ready", "listening"));
  refresh();

  EXPECT_EQ(model().statusMessage(), "ORV service is on; some data could not refresh");
  ASSERT_EQ(model().connectors().size(), 1u);
  EXPECT_EQ(model().connectors()[0].id, "slack");
  EXPECT_EQ(model().auditEvents().size(), 1u);
  EXPECT_EQ(model().latestProof()->artifact, "earlier");
  // The proof is never even requested once the audit list has failed, and every earlier list stays
  // as it was.
  EXPECT_EQ(broker.count("GET /v1/proof/latest"), 0u);
}

TEST_F(RefreshCycleTest, AFailedProofOnlyClearsTheProof) {
  showEarlierLists();
  // A proof 404 clears only the proof; the banner still reads as a clean check.
  broker.answer("GET /v1/proof/latest", 404, R"({"error":"no proof"})");
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "Local service checked");
  EXPECT_EQ(model().latestProof(), std::nullopt);
  // A selection that is held stays, listed or not.
  test::writable(model().selectedConnectorID) = "slack";
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().selectedConnectorID(), "slack");
}

TEST_F(RefreshCycleTest, AFailedHealthRequestWithoutAnAnsweringServiceIsAnError) {
  broker.answer("GET /health", 502, R"({"error":"bad gateway"})");
  // The health request fails and the script finds nothing listening, so the refresh ends in an
  // error instead of passing.
  scriptRun(serviceStatus("installed", "not_listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "ORV service unavailable");
  EXPECT_EQ(model().lastActionError(), "ORV service unavailable");
  EXPECT_FALSE(model().health().ok);
  ASSERT_TRUE(model().health().error);
  // The health error keeps the broker's own text.
  EXPECT_NE(model().health().error->find("bad gateway"), std::string::npos) << *model().health().error;
}

TEST_F(RefreshCycleTest, ABrokerThatStoppedListeningIsNoLongerShownAsOn) {
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  ASSERT_TRUE(model().brokerHealthReady());

  // The broker process is gone: the script still finds the service installed, nothing answers the probe,
  // and the refresh's own health request fails. The health held from before must not keep it on.
  broker.answer("GET /health", 502, R"({"error":"bad gateway"})");
  // Health held from the earlier refresh must not keep the broker shown as ready.
  scriptRun(serviceStatus("installed", "not_listening"));
  refresh();
  EXPECT_FALSE(model().localServiceBrokerListeningObserved());
  EXPECT_EQ(model().statusMessage(), "ORV service unavailable");
  EXPECT_EQ(model().lastActionError(), "ORV service unavailable");
  EXPECT_FALSE(model().health().ok);
  EXPECT_FALSE(model().brokerHealthReady());
}

TEST_F(RefreshCycleTest, AnUnexpectedServiceOnThePortLocksTheSurfaces) {
  showEarlierLists();
  // The service name has a trailing space, so it does not match. Health is stored with ok false
  // and the error "Unexpected local service", the raw service and vault words kept as sent.
  broker.answer("GET /health", 200, R"({"ok":true,"service":"tarnlink-broker ","vault":"Unconfigured\n"})");
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "Unexpected local service on ORV port");
  EXPECT_TRUE(test::sameHealth(
      model().health(), test::healthRecord(false, "tarnlink-broker ", "Unexpected local service", "Unconfigured\n")));
  EXPECT_FALSE(model().brokerIdentityVerified());
  // The posture is still loaded while the audit list is cleared and the connector list kept.
  EXPECT_EQ(model().localPosture().buildId, "build-7");
  EXPECT_TRUE(model().auditEvents().empty());
  EXPECT_EQ(model().connectors().size(), 1u);
}

TEST_F(RefreshCycleTest, AnUnconfiguredVaultClearsTheFirstRunFlagAndKeepsTheBrokersWord) {
  model().markWebFirstRunCompleted();
  // The vault word is stored exactly as sent, trailing newline included, and it clears the
  // first-run flag.
  broker.answer("GET /health", 200, R"({"ok":true,"service":"tarnlink-broker","vault":"Unconfigured\n"})");
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().vaultStatus(), "Unconfigured\n");
  EXPECT_FALSE(model().webFirstRunCompleted());
  EXPECT_EQ(model().statusMessage(), "Local service checked");
}

// With no vault word, health decides: ok true gives "Local vault active" and ok false gives
// "Locked"; the preset "unlocked" is overwritten either way.
TEST_F(RefreshCycleTest, WithoutAVaultWordTheVaultStatusFollowsHealth) {
  const struct {
    const char* health;
    const char* vaultStatus;
  } cases[] = {
      {R"({"ok":true,"service":"tarnlink-broker"})", "Local vault active"},
      {R"({"ok":false,"service":"tarnlink-broker"})", "Locked"},
  };
  for (const auto& c : cases) {
    test::writable(model().vaultStatus) = "unlocked";
    broker.answer("GET /health", 200, c.health);
    scriptRun(serviceStatus("ready", "listening"));
    refresh();
    EXPECT_EQ(model().vaultStatus(), c.vaultStatus) << c.health;
  }
}

TEST_F(RefreshCycleTest, ADevelopmentBrokerOfAnotherLaneFailsThePhase) {
  test::writable(model().operatorSessionID) = "held-session";
  // A posture built from the identity but with keychain mode; under the development lane this
  // fails the lane check.
  broker.answer("GET /v1/local-posture", 200, test::BrokerDouble::matchingPosture(fakes.identity, "keychain"));
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "Verify the development broker identity before loading the dashboard.");
  EXPECT_EQ(model().localServiceStartPhase(),
            Phase::failed("The local broker does not match this development lane. Repair & Restart to use the "
                          "isolated dev service."));
  // The held session is dropped and no peer check is made.
  EXPECT_EQ(model().operatorSessionID(), "");
  EXPECT_FALSE(model().brokerIdentityVerified());
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty());
}

TEST_F(RefreshCycleTest, AProductionBrokerIsNotComparedWithTheLane) {
  // The development lane's check would fail this posture; production compares nothing.
  fakes.identity.lane = ORVRuntimeLane::production;
  // A separate model built from the production identity, so the lane comparison is skipped.
  AppModel production(fakes.collaborators());
  // A posture with no build fields, which the development lane's check would reject.
  broker.answer("GET /v1/local-posture", 200, R"({"loopbackOnly":true,"keychainMode":"keychain"})");
  scriptRun(serviceStatus("ready", "listening"));
  test::runTask(production.refresh());
  EXPECT_EQ(production.statusMessage(), "Local service checked");
}

// A rejected peer gets no session and no bootstrap header on any request, the held session is
// cleared, and only three requests are made in all.
TEST_F(RefreshCycleTest, ARejectedPeerGetsNoSessionAndFailsThePhase) {
  requireLocalFileSession();
  test::writable(model().operatorSessionID) = "held-session";
  fakes.peers->trust = BrokerPeerTrust::rejected("listener of another user");
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "Verify the local broker before loading the dashboard.");
  EXPECT_EQ(model().localServiceStartPhase(),
            Phase::failed("Local broker identity could not be verified at " + fakes.identity.brokerURL +
                          ". Close any other service on that address, then try Repair & Restart."));
  EXPECT_EQ(model().operatorSessionID(), "");
  for (const auto& request : broker.requests()) {
    EXPECT_FALSE(request.hasHeader("x-orv-operator-session")) << request.target;
    EXPECT_FALSE(request.hasHeader("x-orv-operator-bootstrap")) << request.target;
  }
  EXPECT_EQ(broker.requests().size(), 3u);
}

TEST_F(RefreshCycleTest, WithoutASessionUnderAPromptingMethodTheSurfacesLock) {
  // Under either prompting method no session is minted, so the lists stay locked and are never
  // requested.
  for (const char* method : {"secure-enclave", "mac-keychain"}) {
    broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(true, method));
    scriptRun(serviceStatus("ready", "listening"));
    refresh();
    EXPECT_EQ(model().statusMessage(), "Operator session locked") << method;
  }
  EXPECT_EQ(broker.count("POST /v1/operator/session"), 0u);
  EXPECT_EQ(broker.count("GET /v1/audit"), 0u);
}

TEST_F(RefreshCycleTest, ASessionFailureShowsThePasswordTextOrTheErrorItself) {
  test::writable(model().operatorSessionID) = "held-session";
  broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(true, "secure-enclave"));
  broker.answer("GET /v1/connectors", 500, R"({"error":"catalogue unavailable"})");
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  // Under a prompting method a list failure shows the broker's error itself in the banner.
  EXPECT_NE(model().statusMessage().find("catalogue unavailable"), std::string::npos) << model().statusMessage();

  requireLocalFileSession();
  broker.answer("GET /v1/connectors", 401, R"({"error":"Invalid or expired local operator session"})");
  // A 401 session failure asking for the passphrase shows the password text and raises the
  // passphrase flag.
  broker.answer("POST /v1/operator/session", 401, R"({"error":"Operator passphrase is required"})");
  test::writable(model().operatorSessionID) = "held-session";
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "This Mac's vault needs your ORV password to finish unlocking.");
  EXPECT_TRUE(model().operatorPassphraseRequired());
}

// With the double's default operator status no session is required: none is minted and the lists
// load without the header.
TEST_F(RefreshCycleTest, ABrokerThatRequiresNoSessionGetsTheListRequestsWithoutOne) {
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  EXPECT_EQ(model().statusMessage(), "Local service checked");
  EXPECT_EQ(model().operatorSessionID(), "");
  EXPECT_EQ(broker.count("POST /v1/operator/session"), 0u);
  EXPECT_EQ(broker.count("GET /v1/audit"), 1u);
  for (const auto& request : broker.requests())
    EXPECT_FALSE(request.hasHeader("x-orv-operator-session")) << request.target;
}

TEST_F(RefreshCycleTest, NoSecondTakeoverStartsWhileOneRuns) {
  // A takeover is marked as running, so a stale status must not start another one.
  test::writable(model().localServiceReconcileInProgress) = true;
  scriptRun(staleStatus());
  refresh();
  // Only the status run happened, with no stop or install, and no request reached the broker.
  EXPECT_EQ(commands(), std::vector<LocalServiceCommand>{LocalServiceCommand::status});
  EXPECT_EQ(model().statusMessage(), "Different ORV service needs repair");
  EXPECT_TRUE(model().localServiceReconcileInProgress());
  EXPECT_TRUE(broker.requests().empty());
}

// Each failing status ends the refresh before any request. Health becomes not ok with the status
// detail as its error and the vault word kept, the posture is emptied and verification is dropped.
TEST_F(RefreshCycleTest, ServiceFailuresEndBeforeAnyRequest) {
  const struct {
    LocalServiceStatus status;
    std::string message;
  } cases[] = {
      {serviceStatus("port_conflict", "not_listening"), "Another local service is already running"},
      {serviceStatus("port_conflict", "mismatch"), "Different ORV service needs repair"},
      {serviceStatus("start_failed", "not_listening"), "Orvane could not start"},
  };
  for (const auto& c : cases) {
    // Healthy values are preset each round so the checks prove the failure cleared them.
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().localPosture) =
        decodeJSON<LocalPosture>(test::BrokerDouble::matchingPosture(fakes.identity));
    test::writable(model().brokerIdentityVerified) = true;
    scriptRun(c.status);
    refresh();
    EXPECT_EQ(model().statusMessage(), c.message) << c.status.status;
    EXPECT_TRUE(test::sameHealth(
        model().health(), test::healthRecord(false, std::nullopt, model().localServiceStatusDetail(), "unlocked")));
    EXPECT_TRUE(test::isEmptyPosture(model().localPosture()));
    EXPECT_FALSE(model().brokerIdentityVerified());
  }
  // No takeover next to a port conflict: the status was the only run.
  EXPECT_EQ(commands(), std::vector<LocalServiceCommand>(3, LocalServiceCommand::status));
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(RefreshCycleTest, AnUnavailableStatusPassesOnlyWhenABrokerStillAnswers) {
  fakes.ports->listening = false;
  // A status run that times out.
  scriptFailedRun(Kind::timedOut, "status");
  refresh();
  EXPECT_EQ(model().statusMessage(), "Orvane status unavailable");
  // With nothing listening the refresh stops at the failed status.
  EXPECT_TRUE(broker.requests().empty());

  fakes.ports->listening = true;
  scriptFailedRun(Kind::timedOut, "status");
  refresh();
  // With a listener, health is probed directly and the refresh then goes on as usual.
  EXPECT_EQ(broker.count("GET /health"), 2u) << "the direct probe, then the refresh's own request";
  EXPECT_EQ(model().statusMessage(), "Local service checked");
}

TEST_F(RefreshCycleTest, ASecondCallDuringARefreshReturnsAtOnce) {
  scriptRun(serviceStatus("ready", "listening"));
  QCoro::Task<void> first = model().refresh();
  ASSERT_TRUE(model().isRefreshing());
  // statusSeq counts banner changes; the second call must not add one.
  const int64_t banners = test::internals(model()).statusSeq();
  QCoro::Task<void> second = model().refresh();
  // The second call is ready at once and runs no extra status.
  EXPECT_TRUE(second.isReady());
  EXPECT_EQ(test::internals(model()).statusSeq(), banners);
  EXPECT_EQ(fakes.service->runs.size(), 1u);
  test::runTask(std::move(first));
  EXPECT_EQ(model().statusMessage(), "Local service checked");
}

TEST_F(RefreshCycleTest, AReplacedBrokerIsRefreshedInFullByTheTakeover) {
  std::string lineWhenReRead;
  scriptRun(staleStatus());
  scriptRun(serviceStatus("ready", "listening"));  // stop
  scriptRun(serviceStatus("ready", "listening"));  // install
  scriptRun(serviceStatus("ready", "listening"));  // the takeover's own refresh
  // The fifth run is the outer refresh reading the status again; it records the banner left by the
  // takeover at that moment.
  fakes.service->outcomes.push_back([&](LocalServiceCommand) {
    lineWhenReRead = model().statusMessage();
    return serviceStatus("ready", "listening");
  });
  refresh();

  EXPECT_EQ(commands(), (std::vector<LocalServiceCommand>{LocalServiceCommand::status, LocalServiceCommand::stop,
                                                          LocalServiceCommand::install, LocalServiceCommand::status,
                                                          LocalServiceCommand::status}));
  // Stop and install both run with no timeout.
  EXPECT_EQ(fakes.service->runs[1].timeoutSeconds, std::nullopt);
  EXPECT_EQ(fakes.service->runs[2].timeoutSeconds, std::nullopt);
  EXPECT_EQ(lineWhenReRead, "Restarted the background service.");
  EXPECT_EQ(broker.count("GET /v1/audit"), 2u) << "both the takeover's refresh and the outer one load the lists";
  EXPECT_EQ(model().statusMessage(), "Local service checked");
  EXPECT_FALSE(model().localServiceReconcileInProgress());
  EXPECT_FALSE(model().isRefreshing());
  // The old broker never released the port: the install followed the whole takeover wait.
  EXPECT_EQ(fakes.clock->sleeps, std::vector<std::chrono::milliseconds>(25, std::chrono::milliseconds(200)));
}

TEST_F(RefreshCycleTest, ABrokerStillStaleAfterTheTakeoverNeedsRepair) {
  scriptRun(staleStatus());
  scriptRun(staleStatus());  // stop
  scriptRun(staleStatus());  // install
  // The takeover's refresh sees stale again but starts no second takeover.
  scriptRun(staleStatus());  // the takeover's own refresh: no second takeover
  refresh();
  EXPECT_EQ(commands(), (std::vector<LocalServiceCommand>{LocalServiceCommand::status, LocalServiceCommand::stop,
                                                          LocalServiceCommand::install, LocalServiceCommand::status}));
  EXPECT_EQ(model().statusMessage(), "Different ORV service needs repair");
  EXPECT_FALSE(model().localServiceReconcileInProgress());

  // A failed install ends the takeover at once.
  fakes.service->runs.clear();
  scriptRun(staleStatus());
  scriptRun(staleStatus());  // stop
  scriptFailedRun(Kind::commandFailed);
  refresh();
  EXPECT_EQ(commands(), (std::vector<LocalServiceCommand>{LocalServiceCommand::status, LocalServiceCommand::stop,
                                                          LocalServiceCommand::install}));
  EXPECT_EQ(model().statusMessage(), "Different ORV service needs repair");
  // The lists are never loaded after the failed install.
  EXPECT_EQ(broker.count("GET /v1/connectors"), 0u);
}

TEST_F(RefreshCycleTest, ARunningBrokerOfTheInstalledBuildStaysInPlace) {
  LocalServiceStatus status = staleStatus();
  // " build-7\n" trims to the build-7 the running posture reports, so the broker is kept in place.
  status.buildId = " build-7\n";
  test::writable(model().localServiceStatus) = status;
  test::writable(model().statusMessage) = "Ready";
  // The call returns true here without running the service or changing the banner.
  EXPECT_TRUE(test::runTask(model().reconcileServiceOnLaunch()));
  EXPECT_TRUE(fakes.service->runs.empty());
  EXPECT_EQ(model().statusMessage(), "Ready");
  EXPECT_FALSE(model().localServiceReconcileInProgress());

  // An empty channel, or a status without a root, forces the restart.
  broker.answer("GET /v1/local-posture", 200,
                R"({"loopbackOnly":true,"buildId":"build-7","buildChannel":"","serviceRoot":"/x"})");
  scriptFailedRun(Kind::commandFailed);  // stop
  scriptFailedRun(Kind::commandFailed);  // install
  EXPECT_FALSE(test::runTask(model().reconcileServiceOnLaunch()));
  // Stop and install both fail; the call returns false and the banner is left at its restarting
  // text.
  EXPECT_EQ(commands(), (std::vector<LocalServiceCommand>{LocalServiceCommand::stop, LocalServiceCommand::install}));
  EXPECT_EQ(model().statusMessage(), "Restarting the background service\u2026");

  // A takeover already running, or none needed, does nothing.
  test::writable(model().localServiceReconcileInProgress) = true;
  EXPECT_FALSE(test::runTask(model().reconcileServiceOnLaunch()));
  test::writable(model().localServiceReconcileInProgress) = false;
  test::writable(model().localServiceStatus) = serviceStatus("ready", "listening");
  EXPECT_FALSE(test::runTask(model().reconcileServiceOnLaunch()));
  // Neither later call ran anything: the count is still the two runs from the restart.
  EXPECT_EQ(fakes.service->runs.size(), 2u);
}

TEST_F(RefreshCycleTest, TheTakeoverWaitIsReadFromTheEnvironmentAndClamped) {
  const struct {
    std::optional<std::string> value;
    double seconds;
  } cases[] = {{std::nullopt, 5}, {"0.5", 1}, {"120", 60}, {"10", 10}, {" 10", 5},
               {"word", 5},       {"nan", 5}, {"inf", 60}, {"", 5},    {"-3", 1}};
  for (const auto& c : cases) {
    fakes.environment.clear();
    if (c.value) fakes.environment["ORV_TAKEOVER_WAIT_SECONDS"] = *c.value;
    EXPECT_EQ(test::internals(model()).takeoverWaitSeconds(), c.seconds) << c.value.value_or("(absent)");
  }
}

TEST_F(RefreshCycleTest, TheListenerWaitProbesTheIdentitysPortWhenTheURLHasNone) {
  // The URL has no port, so the wait probes the identity's port, which is the broker's.
  test::writable(model().brokerURL) = QUrl(QStringLiteral("http://127.0.0.1"));
  fakes.ports->listening = false;
  EXPECT_TRUE(test::runTask(test::internals(model()).waitForListenerFree(5)));
  EXPECT_EQ(fakes.ports->probedPorts, std::vector<uint16_t>{static_cast<uint16_t>(broker.port())});
  // A free port returns true at once with no sleep.
  EXPECT_TRUE(fakes.clock->sleeps.empty());

  fakes.ports->listening = true;
  EXPECT_FALSE(test::runTask(test::internals(model()).waitForListenerFree(1)));
  // A busy port with a 1 s wait gives up after 5 sleeps and returns false.
  EXPECT_EQ(fakes.clock->sleeps.size(), 5u);
}

TEST_F(RefreshCycleTest, TheStartPhaseIsReconciledOnEveryExit) {
  // A failed start is over once a refresh finds the broker healthy and verified...
  test::writable(model().localServiceStartPhase) = Phase::timedOut;
  scriptRun(serviceStatus("ready", "listening"));
  refresh();
  // A timed-out phase becomes ready once the broker is found healthy and verified.
  EXPECT_EQ(model().localServiceStartPhase(), Phase::ready);

  // ...and a ready phase falls back to idle when a refresh ends in a service failure.
  scriptRun(serviceStatus("start_failed", "not_listening"));
  refresh();
  // A service failure turns a ready phase back to idle.
  EXPECT_EQ(model().localServiceStartPhase(), Phase::idle);
}

}  // namespace
}  // namespace orv
