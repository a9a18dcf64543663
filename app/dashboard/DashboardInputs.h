#pragma once

#include "core/ORVRuntimeIdentity.h"

#include <QUrl>

#include <optional>
#include <string>

namespace orv {

// What the embedded dashboard is built from, as the root view hands it over: the broker's address,
// the operator session id (empty when there is none), the web first-run flag, whether the broker's
// identity was verified and whether its health is ready. The page gets it whole when it is built and
// again whenever it changes.
struct DashboardInputs {
  QUrl brokerURL{};
  std::string sessionId{};
  bool firstRunCompleted = false;
  bool brokerIdentityVerified = false;
  bool brokerHealthReady = false;

  friend bool operator==(const DashboardInputs&, const DashboardInputs&) = default;

  // The broker URL when the broker is healthy and verified and the URL is a trusted loopback address of
  // `identity`. A verified broker whose port another program has taken since is no longer ready: its
  // page is neither loaded nor seeded with the session.
  std::optional<QUrl> trustedURL(const ORVRuntimeIdentity& identity) const;
};

}  // namespace orv
