/*
 * Decides whether the process behind the broker port runs as the same user as this process. Each
 * user ID becomes a team string "uid:<n>", so the signing-style checks in decide compare users.
 * verifyBroker runs its stages in order: this process's own identity, then every listener on the
 * port, then the owning process and its identity, each stage returning early with its verdict.
 * brokerListenersAreOurs and connectionReachesOurBroker re-ask the kernel through the same
 * listener rule for single requests and connections. The platform lookups can be replaced through
 * verifyBroker's reader parameters.
 */
#include "core/BrokerPeerIdentity.h"

#include "platform/ProcessLookup.h"

#include <unistd.h>

namespace orv {

namespace {

const char* const kHostNotSigned = "host app is not Developer ID signed";
const char* const kNoPeerProcess = "no identifiable process owns the broker port";

// Every team string comes from here, so team equality is user-ID equality: uid 1000 gives
// "uid:1000".
std::string teamIDForUser(uint32_t uid) { return "uid:" + std::to_string(uid); }

std::string teamMismatch(const std::string& peerTeam, const std::string& ownTeam) {
  return "broker team " + peerTeam + " does not match host team " + ownTeam;
}

}  // namespace

bool BrokerPeerSigningInfo::isDeveloperIdentitySigned() const {
  // A non-empty team is required as well as the flags. decide and verifyBroker rely on this before
  // reading selfInfo.teamID.
  return isSigned && isAppleAnchored && !isAdHoc && teamID && !teamID->empty();
}

std::string BrokerPeerTrust::label() const {
  switch (kind_) {
    case Kind::trusted: return "trusted";
    case Kind::unenforceable: return "unenforceable: " + reason_;
    case Kind::rejected: return "rejected: " + reason_;
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

namespace BrokerPeerIdentity {

std::optional<int32_t> resolveListeningPID(int port) { return platform::resolveListeningPID(port); }

// A peer counts as "anchored" only when its executable cannot be swapped by other users.
std::optional<BrokerPeerSigningInfo> signingInfo(int32_t pid) {
  const auto identity = platform::processIdentity(pid);
  if (!identity) return std::nullopt;
  BrokerPeerSigningInfo info;
  // Every process that can be identified is marked signed; only its executable's protection
  // decides isAppleAnchored.
  info.isSigned = true;
  info.isAppleAnchored = identity->executableIsProtected;
  info.teamID = teamIDForUser(identity->realUID);
  if (identity->executablePath) info.executablePath = identity->executablePath->string();
  return info;
}

// Our own executable is not judged by its file mode: a copy built in a group-writable tree must
// still compare its user with the broker's rather than fall back to "unenforceable".
BrokerPeerSigningInfo selfSigningInfo() {
  const auto identity = platform::ownProcessIdentity();
  // When this process's own identity cannot be read, the result is default and unsigned, which
  // verifyBroker turns into "unenforceable".
  if (!identity) return {};
  BrokerPeerSigningInfo info;
  info.isSigned = true;
  info.isAppleAnchored = true;
  info.teamID = teamIDForUser(identity->realUID);
  if (identity->executablePath) info.executablePath = identity->executablePath->string();
  return info;
}

std::vector<std::string> listenerTeamIDs(int port) {
  std::vector<std::string> teams;
  for (const platform::TCPListener& listener : platform::currentTCPListeners(port)) {
    teams.push_back(teamIDForUser(listener.ownerUID));
  }
  return teams;
}

ListenerRuleVerdict judgeListeners(const std::vector<std::string>& listenerTeams, const std::string& ownTeam) {
  for (const std::string& team : listenerTeams) {
    // The first foreign listener decides: with teams ["uid:1000", "uid:0"] and own team
    // "uid:1000", the result is {false, "uid:0"}.
    if (team != ownTeam) return {false, team};
  }
  // With no listeners the rule does not hold, but there is no foreign team either.
  return {!listenerTeams.empty(), std::nullopt};
}

bool brokerListenersAreOurs(int port) { return judgeListeners(listenerTeamIDs(port), teamIDForUser(::getuid())).holds; }

bool judgeConnection(const std::optional<platform::TCPServerEnd>& serverEnd, const std::string& ownTeam,
                     const std::function<std::vector<std::string>()>& listenerTeams) {
  if (!serverEnd) return false;
  // A nonzero inode marks an accepted socket with a known owner. A zero inode means it is still
  // queued, so only then are the listeners read.
  if (serverEnd->inode != 0) return teamIDForUser(serverEnd->ownerUID) == ownTeam;
  return judgeListeners(listenerTeams(), ownTeam).holds;
}

bool connectionReachesOurBroker(const platform::TCPConnectionEnds& connection) {
  return judgeConnection(platform::tcpServerEnd(connection), teamIDForUser(::getuid()),
                         [&connection] { return listenerTeamIDs(connection.remotePort); });
}

BrokerPeerTrust decide(const BrokerPeerSigningInfo& selfInfo, const std::optional<BrokerPeerSigningInfo>& peer) {
  if (!selfInfo.isDeveloperIdentitySigned()) return BrokerPeerTrust::unenforceable(kHostNotSigned);
  if (!peer) return BrokerPeerTrust::rejected(kNoPeerProcess);
  if (!peer->isSigned) return BrokerPeerTrust::rejected("broker process is unsigned");
  if (!peer->isAppleAnchored) return BrokerPeerTrust::rejected("broker signature is not Apple-anchored");
  if (!peer->teamID || peer->teamID->empty()) return BrokerPeerTrust::rejected("broker process has no team identifier");
  // The dereference of selfInfo.teamID is valid here because isDeveloperIdentitySigned passed
  // first.
  if (*peer->teamID != *selfInfo.teamID)
    return BrokerPeerTrust::rejected(teamMismatch(*peer->teamID, *selfInfo.teamID));
  return BrokerPeerTrust::trusted();
}

BrokerPeerVerification verifyBroker(int port, std::optional<BrokerPeerSigningInfo> selfInfoOverride,
                                    const PIDResolver& resolvePID, const PeerInfoReader& peerInfo,
                                    const ListenerTeamsReader& listenerTeams) {
  // An override replaces the lookup of this process's own identity.
  BrokerPeerSigningInfo selfInfo = selfInfoOverride ? std::move(*selfInfoOverride) : selfSigningInfo();
  if (!selfInfo.isDeveloperIdentitySigned()) {
    return {BrokerPeerTrust::unenforceable(kHostNotSigned), std::nullopt, std::nullopt, std::move(selfInfo)};
  }
  // No listener at all is left to the process lookup below, which then finds no peer.
  if (const ListenerRuleVerdict listeners = judgeListeners(listenerTeams(port), *selfInfo.teamID);
      listeners.foreignTeam) {
    return {BrokerPeerTrust::rejected(teamMismatch(*listeners.foreignTeam, *selfInfo.teamID)), std::nullopt,
            std::nullopt, std::move(selfInfo)};
  }
  const auto pid = resolvePID(port);
  // A port whose process cannot be resolved gives the same reason decide gives for a missing peer.
  if (!pid) return {BrokerPeerTrust::rejected(kNoPeerProcess), std::nullopt, std::nullopt, std::move(selfInfo)};
  auto peer = peerInfo(*pid);
  // decide repeats the self check, which passes here because it already passed above.
  BrokerPeerTrust trust = decide(selfInfo, peer);
  return {std::move(trust), pid, std::move(peer), std::move(selfInfo)};
}

}  // namespace BrokerPeerIdentity

}  // namespace orv
