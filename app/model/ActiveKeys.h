#pragma once

#include "app/broker/AgentKeyRecords.h"

#include <algorithm>
#include <vector>

namespace orv {

// The keys whose status is exactly "active" (the broker's own word, no case folding), in list order.
inline std::vector<MasterKeySummary> activeKeysOf(const std::vector<MasterKeySummary>& keys) {
  std::vector<MasterKeySummary> active;
  std::copy_if(keys.begin(), keys.end(), std::back_inserter(active),
               [](const MasterKeySummary& key) { return key.status == "active"; });
  return active;
}

// `taken`, followed by the active keys of `listed` that `taken` does not hold (by id), in list order.
inline std::vector<MasterKeySummary> withActiveKeysOf(std::vector<MasterKeySummary> taken,
                                                      const std::vector<MasterKeySummary>& listed) {
  for (const MasterKeySummary& key : activeKeysOf(listed)) {
    const bool held =
        std::any_of(taken.begin(), taken.end(), [&](const MasterKeySummary& other) { return other.id == key.id; });
    if (!held) taken.push_back(key);
  }
  return taken;
}

}  // namespace orv
