/*
 * Releases the broker URL only when all three checks pass; any single failed check yields nothing.
 */
#include "app/dashboard/DashboardInputs.h"

#include "app/model/ORVBrokerURLTrust.h"

namespace orv {

std::optional<QUrl> DashboardInputs::trustedURL(const ORVRuntimeIdentity& identity) const {
  if (!brokerIdentityVerified || !brokerHealthReady || !ORVBrokerURLTrust::isTrustedLoopbackURL(identity, brokerURL))
    return std::nullopt;
  return brokerURL;
}

}  // namespace orv
