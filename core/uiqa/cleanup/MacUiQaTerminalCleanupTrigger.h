#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <string>
#include <tuple>

namespace orv::uiqa {

// One observation that may start the cleanup: its kind (one of the contract's `triggers`, though any
// text reads and the contract judges it), when it was seen, and the three facts the kinds depend on.
// Built from all 5 fields in field order.
struct MacUiQaTerminalCleanupTrigger {
  std::string kind;
  Instant observedAt;
  bool peerConnected;
  bool stopLatched;
  bool caseStopRequested;

  static constexpr auto fields() {
    using R = MacUiQaTerminalCleanupTrigger;
    return std::tuple{field("kind", &R::kind), field("observedAt", &R::observedAt),
                      field("peerConnected", &R::peerConnected), field("stopLatched", &R::stopLatched),
                      field("caseStopRequested", &R::caseStopRequested)};
  }
  friend bool operator==(const MacUiQaTerminalCleanupTrigger& a, const MacUiQaTerminalCleanupTrigger& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
