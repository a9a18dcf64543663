// How the service script's last status and the model's state are judged.
#include "app/model/AppModel.h"
#include "app/model/ServiceConditions.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using namespace ServiceConditions;

// Copies the unavailable record for a fixed test home, then overwrites the three script words and
// the install-match flag. Leaving `matchesInstall` as nullopt means the record says nothing either
// way about whether the running broker matches the install.
LocalServiceStatus serviceStatus(std::string status, std::string launchAgent, std::string broker,
                                 std::optional<bool> matchesInstall = std::nullopt) {
  // The empty status word is overwritten at once; the identity only supplies the record's
  // remaining fields.
  LocalServiceStatus record = LocalServiceStatus::unavailable("", test::testIdentity("/home/al"));
  record.status = std::move(status);
  record.launchAgent = std::move(launchAgent);
  record.broker = std::move(broker);
  record.brokerMatchesInstall = matchesInstall;
  return record;
}

// Each row gives the expected answer of every predicate. A condition can come from the status word
// or from the broker word: port_conflict in either place is a port conflict. Broker "mismatch",
// status stale_broker or a false install-match flag each count as stale, while an absent flag does
// not (compare the three ready rows). Answering follows only the broker word "listening", whatever
// the status says.
TEST(ServiceConditions, OnTheStatusRecord) {
  const struct {
    LocalServiceStatus status;
    bool portConflict, staleOrMismatched, startFailed, answering, installed;
  } cases[] = {
      {serviceStatus("not_checked", "unknown", "not_listening"), false, false, false, false, false},
      {serviceStatus("port_conflict", "unknown", "not_listening"), true, false, false, false, true},
      {serviceStatus("listening", "unknown", "port_conflict"), true, false, false, false, false},
      {serviceStatus("stale_broker", "loaded", "listening"), false, true, false, true, true},
      {serviceStatus("running", "unknown", "mismatch"), false, true, false, false, false},
      {serviceStatus("ready", "loaded", "listening", false), false, true, false, true, true},
      {serviceStatus("ready", "loaded", "listening", true), false, false, false, true, true},
      {serviceStatus("ready", "loaded", "listening"), false, false, false, true, true},
      {serviceStatus("start_failed", "loaded", "not_listening"), false, false, true, false, true},
      {serviceStatus("stopped", "unknown", "start_failed"), false, false, true, false, false},
      {serviceStatus("installed", "unknown", "not_listening"), false, false, false, false, true},
      {serviceStatus("stopped", "installed", "not_listening"), false, false, false, false, true},
      {serviceStatus("stopped", "not_installed", "listening"), false, false, false, true, false},
      // Exact words only.
      {serviceStatus("Port_Conflict", "Loaded", "Listening "), false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // The trace names the three words, so a failed expectation points at its row.
    SCOPED_TRACE(c.status.status + " / " + c.status.launchAgent + " / " + c.status.broker);
    EXPECT_EQ(isPortConflict(c.status), c.portConflict);
    EXPECT_EQ(isStaleOrMismatched(c.status), c.staleOrMismatched);
    EXPECT_EQ(isStartFailed(c.status), c.startFailed);
    // Repair has no column of its own. It is expected to be exactly the OR of the three failure
    // predicates, so any row that sets one of them also needs repair.
    EXPECT_EQ(isRepairState(c.status), c.portConflict || c.staleOrMismatched || c.startFailed);
    EXPECT_EQ(isAnswering(c.status), c.answering);
    EXPECT_EQ(isInstalled(c.status), c.installed);
  }
}

// The four in-progress steps are working phases. The four named failures and failed(...) are
// failure phases, with failed counting even when its message is empty. idle, ready and
// needsApproval are neither.
TEST(ServiceConditions, StartPhaseGroups) {
  const struct {
    LocalServiceStartPhase phase;
    bool working, failure;
  } cases[] = {
      {LocalServiceStartPhase::idle, false, false},
      {LocalServiceStartPhase::installing, true, false},
      {LocalServiceStartPhase::starting, true, false},
      {LocalServiceStartPhase::waitingForBroker, true, false},
      {LocalServiceStartPhase::checkingKeychain, true, false},
      {LocalServiceStartPhase::ready, false, false},
      {LocalServiceStartPhase::needsApproval, false, false},
      {LocalServiceStartPhase::portConflict, false, true},
      {LocalServiceStartPhase::staleBroker, false, true},
      {LocalServiceStartPhase::startFailed, false, true},
      {LocalServiceStartPhase::timedOut, false, true},
      {LocalServiceStartPhase::failed("x"), false, true},
      {LocalServiceStartPhase::failed(""), false, true},
  };
  for (const auto& c : cases) {
    // Each phase's title labels its row in the trace.
    SCOPED_TRACE(c.phase.title());
    EXPECT_EQ(isWorkingPhase(c.phase), c.working);
    EXPECT_EQ(isFailurePhase(c.phase), c.failure);
  }
}

// Builds a health answer naming the given service; ok defaults to true, so only the name varies
// unless a row passes false.
BrokerHealth healthNaming(std::optional<std::string> service, bool ok = true) {
  BrokerHealth health;
  health.ok = ok;
  health.service = std::move(service);
  return health;
}

class ModelConditions : public ::testing::Test {
 protected:
  test::AppModelFakes fakes;
  // Declared after `fakes`, so the fakes exist before the model is built from their collaborators;
  // swapping the two members would construct the model from an unbuilt object.
  AppModel model{fakes.collaborators()};
};

// Readiness needs ok and a service name equal to the expected one, character for character. A
// trailing space, different case, ok false or no name each fail.
TEST_F(ModelConditions, HealthReadyNeedsTheExactServiceNameAndNoRepair) {
  test::writable(model.localServiceStatus) = serviceStatus("ready", "loaded", "listening");
  const struct {
    BrokerHealth health;
    bool ready;
  } cases[] = {
      {healthNaming("tarnlink-broker"), true},   {healthNaming("tarnlink-broker", false), false},
      {healthNaming("tarnlink-broker "), false}, {healthNaming("Tarnlink-Broker"), false},
      {healthNaming(std::nullopt), false},
  };
  // The status stays ready/loaded/listening throughout, so only the health answer decides each
  // row.
  for (const auto& c : cases) {
    test::writable(model.health) = c.health;
    EXPECT_EQ(model.brokerHealthReady(), c.ready) << c.health.service.value_or("(absent)");
  }

  // The health answer is good again here, so the false readiness below comes only from the repair
  // that a false install-match flag now requires.
  test::writable(model.health) = healthNaming("tarnlink-broker");
  test::writable(model.localServiceStatus) = serviceStatus("ready", "loaded", "listening", false);
  EXPECT_TRUE(model.localServiceRepairRequired());
  EXPECT_FALSE(model.brokerHealthReady());
}

// An unavailable status alone asks for no manual check and no repair, and health stays ready. Only
// once the start phase is timedOut do both conditions turn on, and readiness drops with them.
TEST_F(ModelConditions, AnUnavailableStatusNeedsRepairOnlyAfterAFailedStart) {
  test::writable(model.health) = healthNaming("tarnlink-broker");
  test::writable(model.localServiceStatus) = serviceStatus("unavailable", "unknown", "not_listening");
  EXPECT_FALSE(model.localServiceUnavailableNeedsManualCheck());
  EXPECT_FALSE(model.localServiceRepairRequired());
  EXPECT_TRUE(model.brokerHealthReady());

  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::timedOut;
  EXPECT_TRUE(model.localServiceUnavailableNeedsManualCheck());
  EXPECT_TRUE(model.localServiceRepairRequired());
  EXPECT_FALSE(model.brokerHealthReady());
}

// Healthy-and-verified also needs brokerIdentityVerified. A start counts as under way in a working
// phase, or while the action guard is set even at phase ready. An unavailable status means offline
// only until a listening broker has been observed.
TEST_F(ModelConditions, HealthyAndVerifiedStartUnderWayAndOffline) {
  test::writable(model.localServiceStatus) = serviceStatus("ready", "loaded", "listening");
  test::writable(model.health) = healthNaming("tarnlink-broker");
  EXPECT_FALSE(model.serviceHealthyAndVerified());
  test::writable(model.brokerIdentityVerified) = true;
  EXPECT_TRUE(model.serviceHealthyAndVerified());

  EXPECT_FALSE(model.localServiceStartUnderWay());
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::waitingForBroker;
  EXPECT_TRUE(model.localServiceStartUnderWay());
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::ready;
  test::writable(model.localServiceActionInProgress) = true;
  EXPECT_TRUE(model.localServiceStartUnderWay());

  test::writable(model.localServiceStatus) = serviceStatus("unavailable", "unknown", "not_listening");
  EXPECT_TRUE(model.localServiceOffline());
  test::writable(model.localServiceBrokerListeningObserved) = true;
  EXPECT_FALSE(model.localServiceOffline());
}

// With the agent loaded and the broker not listening, the grace ends once starting or
// waitingForBroker has run for 5 seconds: 4 gives false, 5 gives true. installing and idle never
// end it, even at 9.
TEST_F(ModelConditions, TheOfflineGraceEndsAfterFiveSecondsOfAStart) {
  test::writable(model.localServiceStatus) = serviceStatus("installed", "loaded", "not_listening");
  const struct {
    LocalServiceStartPhase phase;
    int64_t elapsed;
    bool elapsedGrace;
  } cases[] = {
      {LocalServiceStartPhase::starting, 4, false},
      {LocalServiceStartPhase::starting, 5, true},
      {LocalServiceStartPhase::waitingForBroker, 5, true},
      {LocalServiceStartPhase::installing, 9, false},
      {LocalServiceStartPhase::idle, 9, false},
  };
  for (const auto& c : cases) {
    test::writable(model.localServiceStartPhase) = c.phase;
    test::writable(model.localServiceStartElapsedSeconds) = c.elapsed;
    EXPECT_EQ(model.localServiceBrokerOfflineGraceElapsed(), c.elapsedGrace) << c.phase.title() << " " << c.elapsed;
  }

  // At 8 seconds into starting the grace has passed, so each false result below comes from the
  // status alone.
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::starting;
  test::writable(model.localServiceStartElapsedSeconds) = 8;
  test::writable(model.localServiceStatus) = serviceStatus("installed", "installed", "not_listening");
  EXPECT_FALSE(model.localServiceBrokerOfflineGraceElapsed());  // the agent is not loaded
  test::writable(model.localServiceStatus) = serviceStatus("installed", "loaded", "listening");
  EXPECT_FALSE(model.localServiceBrokerOfflineGraceElapsed());  // the broker answers
}

}  // namespace
}  // namespace orv
