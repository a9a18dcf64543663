// The refresh cycle's decisions on the start phase and on a development broker's posture.
#include "app/model/RefreshDecisions.h"
#include "tests/app/model/PhasePrinting.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/BrokerDouble.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

using Phase = LocalServiceStartPhase;

// Each row gives the phase before, whether the service is healthy and verified, whether approval
// is needed, and the phase the reconciler should return. Working phases such as installing and
// checkingKeychain stay whatever the flags say. The ready row with both flags set shows that
// approval outranks health: it yields needsApproval rather than keeping ready.
TEST(RefreshDecisions, StartPhaseReconciliation) {
  const struct {
    Phase before;
    bool healthyAndVerified;
    bool needsApproval;
    std::optional<Phase> after;  // nothing: the phase stays
  } cases[] = {
      // A working phase belongs to the start.
      {Phase::installing, true, false, std::nullopt},    {Phase::checkingKeychain, true, true, std::nullopt},
      {Phase::ready, false, false, Phase::idle},         {Phase::ready, true, false, std::nullopt},
      {Phase::ready, true, true, Phase::needsApproval},  {Phase::timedOut, true, false, Phase::ready},
      {Phase::timedOut, false, false, std::nullopt},     {Phase::timedOut, true, true, Phase::needsApproval},
      {Phase::needsApproval, true, false, Phase::ready}, {Phase::needsApproval, false, false, Phase::idle},
      {Phase::needsApproval, false, true, std::nullopt}, {Phase::idle, true, false, std::nullopt},
      {Phase::idle, false, true, Phase::needsApproval},  {Phase::failed("x"), true, false, Phase::ready},
      {Phase::failed("x"), false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // The trace label joins the phase name with the set flags, for example "ready healthy
    // approval", so a failing expectation names its row.
    SCOPED_TRACE(ORVFirstRunDiagnostics::phaseName(c.before) + (c.healthyAndVerified ? " healthy" : "") +
                 (c.needsApproval ? " approval" : ""));
    // The second argument false means no start or stop is running, so the table's expected phase
    // applies. Example: timedOut while healthy becomes ready, but timedOut while unhealthy stays.
    EXPECT_EQ(RefreshDecisions::reconcileStartPhase(c.before, false, c.needsApproval, c.healthyAndVerified), c.after);
    // While a start or stop runs, the phase is the start's own.
    EXPECT_EQ(RefreshDecisions::reconcileStartPhase(c.before, true, c.needsApproval, c.healthyAndVerified),
              std::nullopt);
  }
}

// The broker double builds the matching posture from the same identity. The first check proves
// this baseline matches, so each later failure comes from its single change alone.
TEST(RefreshDecisions, ADevelopmentBrokerMatchesOnlyWithEveryField) {
  const ORVRuntimeIdentity identity = test::testIdentity("/home/al", 47382);
  const LocalPosture matching = decodeJSON<LocalPosture>(test::BrokerDouble::matchingPosture(identity));
  EXPECT_TRUE(RefreshDecisions::developmentBrokerMatchesRuntime(matching, identity));

  // Each entry changes or removes exactly one field. Both a missing value and a different value
  // must break the match for the keychain mode, the lane and the port.
  const std::vector<std::pair<std::string, std::function<void(LocalPosture&)>>> mismatches = {
      {"no keychain mode", [](LocalPosture& p) { p.keychainMode.reset(); }},
      {"keychain mode", [](LocalPosture& p) { p.keychainMode = "keychain"; }},
      {"unlock-secret mode", [](LocalPosture& p) { p.operatorBootstrapMode = "keychain"; }},
      {"no lane", [](LocalPosture& p) { p.runtimeLane.reset(); }},
      {"production lane", [](LocalPosture& p) { p.runtimeLane = "production"; }},
      {"service label", [](LocalPosture& p) { p.serviceLabel = "com.orvane.local"; }},
      {"bundle identifier", [](LocalPosture& p) { p.appBundleId = "com.orvane.mac"; }},
      {"port", [](LocalPosture& p) { p.brokerPort = 1; }},
      {"no port", [](LocalPosture& p) { p.brokerPort.reset(); }},
      {"state folder with a slash", [](LocalPosture& p) { *p.stateDir += "/"; }},
      {"profile folder", [](LocalPosture& p) { p.profileStoreDir = "/home/al/profiles"; }},
      {"log folder", [](LocalPosture& p) { p.logDir.reset(); }},
      {"support folder", [](LocalPosture& p) { p.applicationSupportRoot = "/home/al"; }},
  };
  for (const auto& [name, change] : mismatches) {
    // Each change starts from a fresh copy of the matching posture, so changes never pile up
    // across entries.
    LocalPosture other = matching;
    change(other);
    // The entry's name is streamed into the failure message to show which field failed to break
    // the match.
    EXPECT_FALSE(RefreshDecisions::developmentBrokerMatchesRuntime(other, identity)) << name;
  }

  // The identity's folders count without a trailing slash.
  ORVRuntimeIdentity slashed = identity;
  // Only the identity's state folder gains the slash; the posture stays the matching one.
  slashed.stateDirectoryURL = identity.stateDirectoryURL.string() + "/";
  EXPECT_TRUE(RefreshDecisions::developmentBrokerMatchesRuntime(matching, slashed));
}

}  // namespace
}  // namespace orv
