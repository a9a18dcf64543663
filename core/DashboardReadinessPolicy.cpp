/*
 * Decides when a probed dashboard page may be shown. Content counts as rendered only with a root
 * element, non-empty root and body text, and a readyState other than "loading". A rendered page is
 * revealed at once if its ready flag is set and is otherwise confirmed with a snapshot; once
 * snapshots are exhausted, rendering alone decides.
 */
#include "core/DashboardReadinessPolicy.h"

namespace orv::DashboardReadinessPolicy {

bool contentIsRendered(const DashboardReadinessProbe& probe) {
  return probe.hasRoot && probe.rootTextLength >= 1 && probe.readyState != "loading" && probe.bodyTextLength >= 1;
}

DashboardRevealDecision decideOnProbe(const DashboardReadinessProbe& probe) {
  if (!contentIsRendered(probe)) return DashboardRevealDecision::notRendered;
  return probe.webReadyFlag ? DashboardRevealDecision::reveal : DashboardRevealDecision::confirmWithSnapshot;
}

DashboardRevealDecision decideOnSnapshotExhausted(const DashboardReadinessProbe& probe) {
  return contentIsRendered(probe) ? DashboardRevealDecision::reveal : DashboardRevealDecision::notRendered;
}

}  // namespace orv::DashboardReadinessPolicy
