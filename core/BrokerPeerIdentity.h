#pragma once

#include "platform/ProcessLookup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// What is known of one process's identity. On Linux the "team" is the user the process runs as
// ("uid:<n>"): a peer run by another user is never our broker.
struct BrokerPeerSigningInfo {
  bool isSigned = false;
  bool isAppleAnchored = false;
  std::optional<std::string> teamID;
  bool isAdHoc = false;
  bool isHardenedRuntime = false;
  bool isPlatformBinary = false;
  std::optional<std::string> executablePath;
  std::optional<std::string> cdHash;

  bool isDeveloperIdentitySigned() const;

  bool operator==(const BrokerPeerSigningInfo&) const = default;
};

class BrokerPeerTrust {
 public:
  enum class Kind { trusted, unenforceable, rejected };

  static BrokerPeerTrust trusted() { return BrokerPeerTrust(Kind::trusted, {}); }
  static BrokerPeerTrust unenforceable(std::string reason) {
    return BrokerPeerTrust(Kind::unenforceable, std::move(reason));
  }
  static BrokerPeerTrust rejected(std::string reason) { return BrokerPeerTrust(Kind::rejected, std::move(reason)); }

  Kind kind() const { return kind_; }
  // Empty for `trusted`.
  const std::string& reason() const { return reason_; }

  // Whether the broker may be used: an unenforceable check does not block a development build.
  bool isTrusted() const { return kind_ != Kind::rejected; }
  bool isPositivelyBound() const { return kind_ == Kind::trusted; }
  std::string label() const;

  bool operator==(const BrokerPeerTrust&) const = default;

 private:
  BrokerPeerTrust(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

  Kind kind_;
  std::string reason_;
};

struct BrokerPeerVerification {
  BrokerPeerTrust trust;
  std::optional<int32_t> peerPID;
  std::optional<BrokerPeerSigningInfo> peer;
  BrokerPeerSigningInfo selfInfo;

  bool operator==(const BrokerPeerVerification&) const = default;
};

// Checks that the process listening on the broker port belongs to the same owner as this
// application. Blocking (walks /proc): keep it off the main thread.
namespace BrokerPeerIdentity {

using PIDResolver = std::function<std::optional<int32_t>(int port)>;
using PeerInfoReader = std::function<std::optional<BrokerPeerSigningInfo>(int32_t pid)>;
using ListenerTeamsReader = std::function<std::vector<std::string>(int port)>;

std::optional<int32_t> resolveListeningPID(int port);
std::optional<BrokerPeerSigningInfo> signingInfo(int32_t pid);
BrokerPeerSigningInfo selfSigningInfo();
// The team of every TCP listener on the port, on any address, whether or not its process can be seen.
std::vector<std::string> listenerTeamIDs(int port);

// The listener rule: the port has at least one TCP listener, and every one of them, on any address, is
// of `ownTeam`. `foreignTeam` names the first listener of another team.
struct ListenerRuleVerdict {
  bool holds = false;
  std::optional<std::string> foreignTeam;

  bool operator==(const ListenerRuleVerdict&) const = default;
};
ListenerRuleVerdict judgeListeners(const std::vector<std::string>& listenerTeams, const std::string& ownTeam);

// The listener rule for this process's real user, read afresh from the kernel with no process walk and
// no cache: cheap enough to run on the main thread just before every request that carries the
// operator session or a secret. A held verification says what was true then; this says what is now.
bool brokerListenersAreOurs(int port);

// The connection rule, for one connection to the broker port once it is established and before its first
// byte: `serverEnd` is what the kernel knows of the connection's other end (nothing when it knows none).
// A server end that a process has accepted (it has an inode) must be owned by `ownTeam`. One still
// waiting in a listener's queue has no owner to judge: it belongs to one of the port's listeners, so all
// of them must be of `ownTeam`, by the listener rule; `listenerTeams` is asked for them only then, so it
// reads them at that moment. A connection the kernel does not know is refused.
bool judgeConnection(const std::optional<platform::TCPServerEnd>& serverEnd, const std::string& ownTeam,
                     const std::function<std::vector<std::string>()>& listenerTeams);

// The connection rule for this process's real user, with the kernel's answers of now: one exact lookup of
// the server end, and the listeners of the connection's remote port when it has not been accepted yet.
// Blocking but brief, free of shared state: it may run on any thread.
bool connectionReachesOurBroker(const platform::TCPConnectionEnds& connection);

BrokerPeerTrust decide(const BrokerPeerSigningInfo& selfInfo, const std::optional<BrokerPeerSigningInfo>& peer);

// `listenerTeamIDs` is checked before the process is resolved: a listener of another team on any
// address of the port rejects the broker, so our own listener elsewhere cannot vouch for it.
BrokerPeerVerification verifyBroker(int port, std::optional<BrokerPeerSigningInfo> selfInfoOverride = std::nullopt,
                                    const PIDResolver& resolvePID = resolveListeningPID,
                                    const PeerInfoReader& peerInfo = signingInfo,
                                    const ListenerTeamsReader& listenerTeams = listenerTeamIDs);

}  // namespace BrokerPeerIdentity

}  // namespace orv
