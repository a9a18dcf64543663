#pragma once

#include <cstdint>
#include <string>

namespace orv {

// What the page reported about itself when probed.
struct DashboardReadinessProbe {
  bool hasRoot = false;
  int64_t rootTextLength = 0;
  int64_t bodyTextLength = 0;
  std::string readyState;
  bool webReadyFlag = false;

  friend bool operator==(const DashboardReadinessProbe&, const DashboardReadinessProbe&) = default;
};

enum class DashboardRevealDecision { reveal, confirmWithSnapshot, notRendered };

// A dashboard is revealed only once it has really rendered, so no blank page ever shows.
namespace DashboardReadinessPolicy {

bool contentIsRendered(const DashboardReadinessProbe& probe);
DashboardRevealDecision decideOnProbe(const DashboardReadinessProbe& probe);
DashboardRevealDecision decideOnSnapshotExhausted(const DashboardReadinessProbe& probe);

}  // namespace DashboardReadinessPolicy

}  // namespace orv
