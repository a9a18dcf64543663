/*
 * Tests two paths of the app model: attaching a model that is mid-start to a broker already
 * listening for the dashboard, and the confirmed start-or-repair primary action. In each attach
 * case a fresh broker double answers healthy by default, with single routes overridden. A new
 * model is put into the installing state by putInStart, and after
 * attachToObservedBrokerForDashboardHandoff runs the test reads which of health, posture, vault
 * status, first-run flag, status line, phase and session mints changed. The start-or-repair cases
 * script the service's run results and check, from the recorded commands, whether an install ran.
 */
#include "app/model/AppModel.h"
#include "tests/app/model/PhasePrinting.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FastClock.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::BrokerDouble;

class DashboardAttach : public test::ModelWithBroker {
 protected:
  // The model as a start leaves it while `install` still runs.
  static void putInStart(AppModel& m) {
    test::writable(m.localServiceActionInProgress) = true;
    test::writable(m.localServiceStartPhase) = LocalServiceStartPhase::installing;
    test::writable(m.vaultStatus) = "before";
    test::writable(m.statusMessage) = "Installing local service\u2026";
  }

  // Written before each model is built, into the state directory.
  void writeLocalSecret() {
    const auto file = stateDirectory() / "operator-bootstrap.local";
    // The file is then set to mode 0600, so only its owner can read or write it.
    test::writeFile(file, "orv_boot_7");
    ::chmod(file.c_str(), 0600);
  }
};

TEST_F(DashboardAttach, AttachesToTheSystemBrokerAndChecksOnlyWhatTheDashboardNeeds) {
  // Unset optional fields keep the double's healthy answer for that route. The expectation
  // defaults describe a stored, unlocked, ready attach with no session minted.
  struct Case {
    std::string name{};
    std::optional<std::string> health{};          // replaces the healthy answer
    std::optional<std::string> posture{};         // replaces the matching posture
    std::optional<std::string> operatorStatus{};  // replaces the session-free status
    BrokerPeerTrust trust = BrokerPeerTrust::trusted();
    std::string heldSession{};
    EnvironmentMap environment{};
    // Expectations.
    bool stored = true;
    std::string vaultStatus{};
    bool webFirstRunKept = true;
    std::string statusMessage{};
    LocalServiceStartPhase phase{};
    size_t sessionMints = 0;
  };
  const std::string running = "Local service is running";
  // A posture for another lane or a rejected peer still stores the answers, but keeps the phase
  // installing and shows a verification line. An "unconfigured" vault word is matched trimmed and
  // without case, clears the first-run flag, and is kept verbatim as the vault status.
  const std::vector<Case> cases = {
      {.name = "healthy broker",
       .vaultStatus = "unlocked",
       .statusMessage = running,
       .phase = LocalServiceStartPhase::ready},
      {.name = "another service on the port",
       .health = R"({"ok":true,"service":"other-broker","vault":"unlocked"})",
       .stored = false,
       .vaultStatus = "before",
       .statusMessage = "Installing local service\u2026",
       .phase = LocalServiceStartPhase::installing},
      {.name = "no service name",
       .health = R"({"ok":true,"vault":"unlocked"})",
       .stored = false,
       .vaultStatus = "before",
       .statusMessage = "Installing local service\u2026",
       .phase = LocalServiceStartPhase::installing},
      {.name = "no vault word",
       .health = R"({"ok":true,"service":"tarnlink-broker"})",
       .vaultStatus = "Local vault active",
       .statusMessage = running,
       .phase = LocalServiceStartPhase::ready},
      {.name = "unconfigured vault, any case and blanks",
       .health = R"({"ok":true,"service":"tarnlink-broker","vault":" UnConfigured "})",
       .vaultStatus = " UnConfigured ",
       .webFirstRunKept = false,
       .statusMessage = running,
       .phase = LocalServiceStartPhase::ready},
      {.name = "posture of another lane",
       .posture = R"({"loopbackOnly":true,"runtimeLane":"production","keychainMode":"file"})",
       .vaultStatus = "unlocked",
       .statusMessage = "Verify the development broker identity before loading the dashboard.",
       .phase = LocalServiceStartPhase::installing},
      {.name = "listener of another user",
       .trust = BrokerPeerTrust::rejected("another user"),
       .vaultStatus = "unlocked",
       .statusMessage = "Verify the local broker before loading the dashboard.",
       .phase = LocalServiceStartPhase::installing},
      {.name = "plain unlock file mints a session",
       .operatorStatus = BrokerDouble::operatorStatus(true, "local-file"),
       .vaultStatus = "unlocked",
       .statusMessage = running,
       .phase = LocalServiceStartPhase::ready,
       .sessionMints = 1},
      {.name = "hardware-sealed unlock mints nothing",
       .operatorStatus = BrokerDouble::operatorStatus(true, "secure-enclave"),
       .vaultStatus = "unlocked",
       .statusMessage = running,
       .phase = LocalServiceStartPhase::ready},
      {.name = "session already held",
       .operatorStatus = BrokerDouble::operatorStatus(true, "local-file"),
       .heldSession = "held-session",
       .vaultStatus = "unlocked",
       .statusMessage = running,
       .phase = LocalServiceStartPhase::ready},
      // The legacy keychain approval is pending: the line says the service runs, the phase stays.
      {.name = "legacy keychain approval pending",
       .operatorStatus = BrokerDouble::operatorStatus(true, "mac-keychain"),
       .environment = {{"ORV_ENABLE_LEGACY_KEYCHAIN", "1"}},
       .vaultStatus = "unlocked",
       .statusMessage = running,
       .phase = LocalServiceStartPhase::installing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh double per case gives request counts starting at zero. fakes.identity then points at
    // this double's own port.
    BrokerDouble caseBroker;
    fakes.identity = test::testIdentity(home.path(), caseBroker.port());
    caseBroker.answerHealthy(fakes.identity);
    // Set after answerHealthy, so these answers replace the healthy ones for their routes.
    if (c.health) caseBroker.answer("GET /health", 200, *c.health);
    if (c.posture) caseBroker.answer("GET /v1/local-posture", 200, *c.posture);
    if (c.operatorStatus) caseBroker.answer("GET /v1/operator/status", 200, *c.operatorStatus);
    fakes.peers->trust = c.trust;
    fakes.environment = c.environment;
    // The first-run preference is set true before each model, so a case expecting false shows that
    // the attach itself cleared it.
    fakes.preferences->setValue(AppModel::webFirstRunCompletedKey, true);
    writeLocalSecret();
    // The model is constructed only after the fakes are configured, since it takes the
    // collaborators at construction.
    AppModel model(fakes.collaborators());
    putInStart(model);
    test::writable(model.operatorSessionID) = c.heldSession;

    test::runTask(model.attachToObservedBrokerForDashboardHandoff());

    EXPECT_EQ(model.health().service.has_value(), c.stored);
    EXPECT_EQ(model.localPosture().runtimeLane.has_value(), c.stored);
    EXPECT_EQ(model.localServiceBrokerListeningObserved(), c.stored);
    EXPECT_EQ(model.vaultStatus(), c.vaultStatus);
    EXPECT_EQ(model.webFirstRunCompleted(), c.webFirstRunKept);
    EXPECT_EQ(model.statusMessage(), c.statusMessage);
    EXPECT_EQ(model.localServiceStartPhase(), c.phase);
    EXPECT_EQ(caseBroker.count("POST /v1/operator/session"), c.sessionMints);
    // The attach flag is cleared after every outcome, including a broker that was rejected.
    EXPECT_FALSE(test::internals(model).brokerAttachInProgress());
    // The attach loads no lists.
    EXPECT_EQ(caseBroker.count("GET /v1/connectors"), 0u);
  }
}

// The first call comes while a start runs but the status reports start_failed. The second comes
// with no action running and the phase ready. Neither call reaches the broker, and the phase stays
// ready.
TEST_F(DashboardAttach, DoesNothingWithoutAStartOrWhileTheScriptReportsARepairState) {
  AppModel& m = model();
  putInStart(m);
  test::writable(m.localServiceStatus) = serviceStatus("start_failed", "not_listening");
  test::runTask(m.attachToObservedBrokerForDashboardHandoff());

  test::writable(m.localServiceStatus) = serviceStatus("installed", "not_listening");
  test::writable(m.localServiceActionInProgress) = false;
  test::writable(m.localServiceStartPhase) = LocalServiceStartPhase::ready;
  test::runTask(m.attachToObservedBrokerForDashboardHandoff());

  EXPECT_TRUE(broker.requests().empty());
  EXPECT_EQ(m.vaultStatus(), "before");
  EXPECT_EQ(m.localServiceStartPhase(), LocalServiceStartPhase::ready);
}

// The primary action of the first-run and overview screens: a start that failed or a stale broker
// goes to the takeover first; a takeover that keeps the broker is followed by a refresh only.
using StartOrRepair = test::ModelWithBroker;

// The stale_broker status, whose build and root match the installed identity, is handled by the
// takeover alone. start_failed and unavailable have no listening broker, so an install follows.
TEST_F(StartOrRepair, ConfirmedPrimaryActionTriesTheTakeoverBeforeAStart) {
  struct Case {
    std::string status;
    std::string brokerWord;
    bool installs;
  };
  const std::vector<Case> cases = {
      // The broker on the port runs the installed build from the installed root: it stays.
      {"stale_broker", "mismatch", false},
      // Nothing to take over: a full start follows.
      {"start_failed", "not_listening", true},
      {"unavailable", "not_listening", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fakes.service->runs.clear();
    fakes.service->outcomes.clear();
    // Clearing and re-queuing the results keeps one case's runs and outcomes from leaking into the
    // next.
    for (int run = 0; run < 8; ++run) scriptRun(serviceStatus("ready", "listening"));
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = std::make_shared<test::FastClock>();
    AppModel model(collaborators);
    // The status carries a build id, channel and service root equal to fakes.identity's service
    // root.
    LocalServiceStatus current = serviceStatus(c.status, c.brokerWord);
    current.buildId = "build-7";
    current.buildChannel = "dev";
    current.serviceRoot = fakes.identity.serviceRootURL.string();
    test::writable(model.localServiceStatus) = current;

    test::runTask(model.confirmLocalServiceStartOrRepair());

    bool installed = false;
    // Any install command among the recorded runs marks the case as installing.
    for (const auto& run : fakes.service->runs) installed |= run.command == LocalServiceCommand::install;
    EXPECT_EQ(installed, c.installs);
    // Some service command runs in every case, including the stale broker that needs no install.
    EXPECT_FALSE(fakes.service->runs.empty());
    EXPECT_FALSE(model.localServiceActionInProgress());
  }
}

}  // namespace
}  // namespace orv
