/*
 * Tests the service status rules: which condition decides the status message, whether listening
 * settles, what the listening poll does next, and when the broker's identity counts as verified.
 * The table test runs each row through all three functions, so one set of conditions must agree
 * across them.
 */
#include "core/ServiceStatusCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

using namespace ServiceStatusCheck;

TEST(ServiceStatusCheck, TheServiceLineTakesTheFirstMatchingCondition) {
  // Rows run from the highest ranking condition down; the first row sets both answering and
  // portConflict and gets the port conflict message, so a conflict outranks answering.
  const struct {
    Conditions conditions;
    bool listeningObserved;
    bool settles;
    const char* message;
    ListeningPoll poll;
  } cases[] = {
      {{.answering = true, .portConflict = true},
       true,
       true,
       "Another local service is already running",
       ListeningPoll::listening},
      {{.portConflict = true}, false, true, "Another local service is already running", ListeningPoll::givenUp},
      {{.staleOrMismatched = true, .startFailed = true}, false, true, "Orvane could not start", ListeningPoll::givenUp},
      {{.staleOrMismatched = true}, false, true, "A different local service is running", ListeningPoll::givenUp},
      {{.answering = true}, true, true, "Local service is running", ListeningPoll::listening},
      {{}, true, false, "Local service is running", ListeningPoll::keepWaiting},
      {{}, false, false, "Local service is off", ListeningPoll::keepWaiting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(settlesListening(c.conditions), c.settles);
    // With no condition set, the message follows listeningObserved alone: true gives "running",
    // false gives "off".
    EXPECT_EQ(serviceMessage(c.conditions, c.listeningObserved), c.message);
    EXPECT_EQ(listeningPoll(c.conditions), c.poll);
  }
}

TEST(ServiceStatusCheck, TheIdentityCheckInspectsOnlyATrustedURLsListener) {
  int inspections = 0;
  // Builds an inspector that counts its calls, checks it is asked about port 47821, and returns
  // the chosen trust.
  auto verdict = [&](BrokerPeerTrust trust) {
    return [&inspections, trust](int port) {
      ++inspections;
      EXPECT_EQ(port, 47821);
      return BrokerPeerVerification{trust, std::nullopt, std::nullopt, {}};
    };
  };

  // An untrusted URL gives false without calling the inspector, as the count of zero shows.
  EXPECT_FALSE(brokerIdentityVerified(false, 47821, verdict(BrokerPeerTrust::trusted())));
  EXPECT_EQ(inspections, 0);

  EXPECT_TRUE(brokerIdentityVerified(true, 47821, verdict(BrokerPeerTrust::trusted())));
  // An unenforceable verdict still counts as verified; only a rejected peer fails.
  EXPECT_TRUE(brokerIdentityVerified(true, 47821, verdict(BrokerPeerTrust::unenforceable("no listener found"))));
  EXPECT_FALSE(brokerIdentityVerified(true, 47821, verdict(BrokerPeerTrust::rejected("uid:1001"))));
  // All three trusted-URL calls reached the inspector, one each.
  EXPECT_EQ(inspections, 3);
}

}  // namespace
}  // namespace orv
