/*
 * Tests the broker peer trust rules. BrokerPeerTrust is trusted, unenforceable or rejected, each
 * with a label. BrokerPeerIdentity::decide compares the host's signing info with the broker's, and
 * the first failing rule decides. verifyBroker gathers, in order, the listener teams, the owning
 * process and that process's signing info, and stops at the first result that settles the outcome.
 * judgeConnection decides a single connection from its server end, and reads the listener teams
 * only for a connection that is still queued. A host without a developer identity makes the check
 * unenforceable, which counts as trusted but not as positively bound.
 */
#include "tests/core/PeerTrustPrinters.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Kind = BrokerPeerTrust::Kind;

// Passes every developer-identity condition for the given team; the other fields keep their
// defaults.
BrokerPeerSigningInfo signedBy(std::string team) {
  BrokerPeerSigningInfo info;
  info.isSigned = true;
  info.isAppleAnchored = true;
  info.teamID = std::move(team);
  return info;
}

// Starts from the passing info and lets one case break a single condition.
template <typename Adjust>
BrokerPeerSigningInfo signedBy(std::string team, Adjust adjust) {
  BrokerPeerSigningInfo info = signedBy(std::move(team));
  adjust(info);
  return info;
}

// Unenforceable counts as trusted but not bound; each label is the kind, then ": " and the reason.
TEST(BrokerPeerTrust, LabelsAndDerivedFlags) {
  const struct {
    BrokerPeerTrust trust;
    bool isTrusted;
    bool isPositivelyBound;
    const char* label;
  } cases[] = {
      {BrokerPeerTrust::trusted(), true, true, "trusted"},
      {BrokerPeerTrust::unenforceable("why"), true, false, "unenforceable: why"},
      {BrokerPeerTrust::rejected("why"), false, false, "rejected: why"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.trust.isTrusted(), c.isTrusted) << c.label;
    EXPECT_EQ(c.trust.isPositivelyBound(), c.isPositivelyBound) << c.label;
    EXPECT_EQ(c.trust.label(), c.label);
  }
  // Equality needs the same kind and the same reason.
  EXPECT_EQ(BrokerPeerTrust::rejected("a"), BrokerPeerTrust::rejected("a"));
  EXPECT_NE(BrokerPeerTrust::rejected("a"), BrokerPeerTrust::rejected("b"));
  EXPECT_NE(BrokerPeerTrust::rejected("a"), BrokerPeerTrust::unenforceable("a"));
}

// Hardened runtime is not required; an empty team counts as no team at all.
TEST(BrokerPeerSigningInfo, DeveloperIdentityNeedsSignatureAnchorAndTeamWithoutAdHoc) {
  EXPECT_TRUE(signedBy("uid:0").isDeveloperIdentitySigned());
  EXPECT_TRUE(signedBy("uid:0", [](auto& i) { i.isHardenedRuntime = false; }).isDeveloperIdentitySigned());
  EXPECT_FALSE(signedBy("uid:0", [](auto& i) { i.isSigned = false; }).isDeveloperIdentitySigned());
  EXPECT_FALSE(signedBy("uid:0", [](auto& i) { i.isAppleAnchored = false; }).isDeveloperIdentitySigned());
  EXPECT_FALSE(signedBy("uid:0", [](auto& i) { i.isAdHoc = true; }).isDeveloperIdentitySigned());
  EXPECT_FALSE(signedBy("").isDeveloperIdentitySigned());
  EXPECT_FALSE(signedBy("uid:0", [](auto& i) { i.teamID.reset(); }).isDeveloperIdentitySigned());
}

struct DecideCase {
  const char* name;
  BrokerPeerSigningInfo self;
  std::optional<BrokerPeerSigningInfo> peer;
  BrokerPeerTrust expected;
  friend void PrintTo(const DecideCase& c, std::ostream* os) { *os << c.name; }
};

class Decide : public ::testing::TestWithParam<DecideCase> {};

TEST_P(Decide, FirstMatchingRuleWins) {
  const DecideCase& c = GetParam();
  EXPECT_EQ(BrokerPeerIdentity::decide(c.self, c.peer), c.expected);
}

// Both host failures, ad hoc and no team, give this same reason.
const BrokerPeerTrust kHostNotSigned = BrokerPeerTrust::unenforceable("host app is not Developer ID signed");

// Host checks come first: adHocHost has no peer, yet is unenforceable rather than rejected. Peer
// checks then run in order: present, signed, anchored, has a team, same team. The mismatch label
// names the broker's team first, and team IDs compare case-sensitively.
INSTANTIATE_TEST_SUITE_P(
    Table, Decide,
    ::testing::Values(
        DecideCase{"adHocHost", signedBy("uid:0", [](auto& i) { i.isAdHoc = true; }), std::nullopt, kHostNotSigned},
        DecideCase{"hostWithoutTeam", signedBy("", [](auto& i) { i.teamID.reset(); }), signedBy("uid:0"),
                   kHostNotSigned},
        DecideCase{"noPeer", signedBy("uid:0"), std::nullopt,
                   BrokerPeerTrust::rejected("no identifiable process owns the broker port")},
        DecideCase{"unsignedPeerOfSameTeam", signedBy("uid:0"), signedBy("uid:0", [](auto& i) { i.isSigned = false; }),
                   BrokerPeerTrust::rejected("broker process is unsigned")},
        DecideCase{"unanchoredPeerOfSameTeam", signedBy("uid:0"),
                   signedBy("uid:0", [](auto& i) { i.isAppleAnchored = false; }),
                   BrokerPeerTrust::rejected("broker signature is not Apple-anchored")},
        DecideCase{"peerWithoutTeam", signedBy("uid:0"), signedBy("uid:0", [](auto& i) { i.teamID.reset(); }),
                   BrokerPeerTrust::rejected("broker process has no team identifier")},
        DecideCase{"peerWithEmptyTeam", signedBy("uid:0"), signedBy(""),
                   BrokerPeerTrust::rejected("broker process has no team identifier")},
        DecideCase{"otherTeamNamesPeerFirst", signedBy("uid:0"), signedBy("uid:65534"),
                   BrokerPeerTrust::rejected("broker team uid:65534 does not match host team uid:0")},
        DecideCase{"teamsCompareCaseSensitively", signedBy("TEAM1"), signedBy("team1"),
                   BrokerPeerTrust::rejected("broker team team1 does not match host team TEAM1")},
        DecideCase{"flagsPathAndHashDoNotCount", signedBy("uid:0"),
                   signedBy("uid:0",
                            [](auto& i) {
                              // An ad hoc peer still passes, though an ad hoc host does not, so
                              // the peer is not judged by isDeveloperIdentitySigned.
                              i.isAdHoc = true;
                              i.isHardenedRuntime = false;
                              i.isPlatformBinary = true;
                              i.executablePath = "/tmp/x";
                              i.cdHash = "00ff";
                            }),
                   BrokerPeerTrust::trusted()}),
    [](const auto& test) { return std::string(test.param.name); });

// Lookups that record their calls, so a test can tell which ones verifyBroker consulted.
struct Lookups {
  // Fixed answers for the three lookups, which verify records in calls each time they are used.
  Lookups(std::vector<std::string> teams, std::optional<int32_t> resolved, std::optional<BrokerPeerSigningInfo> info)
      : listenerTeams(std::move(teams)), pid(resolved), peer(std::move(info)) {}

  std::vector<std::string> listenerTeams;
  std::optional<int32_t> pid;
  std::optional<BrokerPeerSigningInfo> peer;
  std::vector<std::string> calls;

  BrokerPeerVerification verify(int port, const BrokerPeerSigningInfo& self) {
    return BrokerPeerIdentity::verifyBroker(
        port, self,
        [this](int p) {
          calls.push_back("resolvePID " + std::to_string(p));
          return pid;
        },
        [this](int32_t p) {
          calls.push_back("peerInfo " + std::to_string(p));
          return peer;
        },
        [this](int p) {
          calls.push_back("listenerTeams " + std::to_string(p));
          return listenerTeams;
        });
  }
};

// With either host failure, no lookup is made at all.
TEST(VerifyBroker, UnsignedHostIsUnenforceableWithoutLookingAtThePort) {
  for (const auto& self : {signedBy("uid:0", [](auto& i) { i.isAdHoc = true; }), signedBy("")}) {
    Lookups lookups{{"uid:65534"}, 7, signedBy("uid:0")};
    const auto verification = lookups.verify(47381, self);
    EXPECT_EQ(verification, (BrokerPeerVerification{kHostNotSigned, std::nullopt, std::nullopt, self}));
    EXPECT_EQ(verification.trust.label(), "unenforceable: host app is not Developer ID signed");
    EXPECT_TRUE(lookups.calls.empty());
  }
}

TEST(VerifyBroker, NoProcessOrNoReadablePeerIsRejected) {
  // No listener teams does not stop the check; the port lookup then finds no process, and signing
  // info is never asked for.
  Lookups none{{}, std::nullopt, signedBy("uid:0")};
  auto verification = none.verify(47382, signedBy("uid:0"));
  EXPECT_EQ(verification.trust.label(), "rejected: no identifiable process owns the broker port");
  EXPECT_EQ(verification.peerPID, std::nullopt);
  EXPECT_EQ(none.calls, (std::vector<std::string>{"listenerTeams 47382", "resolvePID 47382"}));

  // A process found without readable signing info gets the same rejection, but its PID is still
  // reported.
  Lookups unreadable{{"uid:0"}, 4242, std::nullopt};
  verification = unreadable.verify(47382, signedBy("uid:0"));
  EXPECT_EQ(verification.trust, BrokerPeerTrust::rejected("no identifiable process owns the broker port"));
  EXPECT_EQ(verification.peerPID, 4242);
  EXPECT_EQ(verification.peer, std::nullopt);
}

TEST(VerifyBroker, SameTeamPeerIsTrustedAndReported) {
  const auto self = signedBy("uid:1000", [](auto& i) { i.executablePath = "/opt/orvane/Orvane"; });
  const auto peer = signedBy("uid:1000", [](auto& i) { i.executablePath = "/usr/bin/node"; });
  // Both listeners belong to the host's team, so all three lookups run in order and the peer is
  // trusted.
  Lookups lookups{{"uid:1000", "uid:1000"}, 31337, peer};
  EXPECT_EQ(lookups.verify(47381, self), (BrokerPeerVerification{BrokerPeerTrust::trusted(), 31337, peer, self}));
  EXPECT_EQ(lookups.calls, (std::vector<std::string>{"listenerTeams 47381", "resolvePID 47381", "peerInfo 31337"}));
}

TEST(VerifyBroker, AnyListenerOfAnotherTeamRejectsBeforeTheProcessIsResolved) {
  // Our own listener on one address must not vouch for another user's on the same port.
  Lookups lookups{{"uid:0", "uid:65534"}, 1, signedBy("uid:0")};
  const auto verification = lookups.verify(47381, signedBy("uid:0"));
  EXPECT_EQ(verification.trust, BrokerPeerTrust::rejected("broker team uid:65534 does not match host team uid:0"));
  EXPECT_EQ(verification.peerPID, std::nullopt);
  // The foreign listener ends the check before any process lookup.
  EXPECT_EQ(lookups.calls, (std::vector<std::string>{"listenerTeams 47381"}));
}

// The rule each connection to the broker passes before its first byte. The listeners are read only for a
// connection that no process has accepted yet, and then once.
TEST(ConnectionRule, AcceptedEndsByTheirOwnerQueuedOnesByEveryListener) {
  using platform::TCPServerEnd;
  // Two listeners each: both the host's, or one of them foreign.
  const std::vector<std::string> ours = {"uid:1000", "uid:1000"};
  const std::vector<std::string> foreign = {"uid:1000", "uid:65534"};
  const struct {
    const char* name;
    std::optional<TCPServerEnd> serverEnd;
    std::vector<std::string> listenerTeams;
    bool holds;
    int listenerReads;
  } cases[] = {
      {"accepted by us", TCPServerEnd{1000, 41}, {}, true, 0},
      {"accepted by us beside a foreign listener", TCPServerEnd{1000, 41}, foreign, true, 0},
      {"accepted by another user", TCPServerEnd{65534, 41}, ours, false, 0},
      {"accepted by root", TCPServerEnd{0, 41}, ours, false, 0},
      {"queued with our listeners", TCPServerEnd{0, 0}, ours, true, 1},
      {"queued with a foreign listener", TCPServerEnd{0, 0}, foreign, false, 1},
      // Newer kernels report a queued connection's listener's user: still no owner to go by.
      {"queued, reported as ours, with a foreign listener", TCPServerEnd{1000, 0}, foreign, false, 1},
      {"queued with no listener left", TCPServerEnd{0, 0}, {}, false, 1},
      {"not found", std::nullopt, ours, false, 0},
  };
  // Reads counts how often listenerTeams is called. Any end with a non-zero second field is judged
  // only by its first field against the host's uid:1000, with no listener read. A zero second
  // field means a queued connection: the listeners are read once and must all be the host's, with
  // at least one present. A missing end is refused without reading anything.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0;
    const auto listenerTeams = [&] {
      ++reads;
      return c.listenerTeams;
    };
    EXPECT_EQ(BrokerPeerIdentity::judgeConnection(c.serverEnd, "uid:1000", listenerTeams), c.holds);
    EXPECT_EQ(reads, c.listenerReads);
  }
}

}  // namespace
}  // namespace orv
