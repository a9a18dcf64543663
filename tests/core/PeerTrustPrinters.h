/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, so each one sits in the
 * namespace of the type it prints. A failed comparison then shows the trust label, pids, team ids,
 * owner uid or inode.
 */
#pragma once

#include "core/BrokerPeerIdentity.h"
#include "platform/ProcessLookup.h"

#include <ostream>

// Readable failure messages instead of byte dumps.
namespace orv {

inline void PrintTo(const BrokerPeerTrust& trust, std::ostream* os) { *os << trust.label(); }

// An absent pid or team id prints as "none", and an absent peer prints as "no peer".
inline void PrintTo(const BrokerPeerVerification& verification, std::ostream* os) {
  *os << verification.trust.label() << ", pid "
      << (verification.peerPID ? std::to_string(*verification.peerPID) : "none") << ", peer team "
      << (verification.peer ? verification.peer->teamID.value_or("none") : "no peer") << ", own team "
      << verification.selfInfo.teamID.value_or("none");
}

namespace platform {
inline void PrintTo(const TCPListener& listener, std::ostream* os) {
  *os << "uid " << listener.ownerUID << " inode " << listener.inode;
}
inline void PrintTo(const TCPServerEnd& end, std::ostream* os) {
  *os << "uid " << end.ownerUID << " inode " << end.inode;
}
}  // namespace platform

}  // namespace orv
