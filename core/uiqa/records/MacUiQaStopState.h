#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// The host's stop latch. While latched, only cleanup may proceed; leases and permits carry the epoch
// they were issued under. `schema` is expected to hold MacUiQaSchemas::stop.
// Built from all 5 fields in field order.
struct MacUiQaStopState {
  std::string schema;
  std::string hostId;
  int64_t stopEpoch;
  bool latched;
  Instant updatedAt;

  static constexpr auto fields() {
    return std::tuple{field("schema", &MacUiQaStopState::schema), field("hostId", &MacUiQaStopState::hostId),
                      field("stopEpoch", &MacUiQaStopState::stopEpoch), field("latched", &MacUiQaStopState::latched),
                      field("updatedAt", &MacUiQaStopState::updatedAt)};
  }
  friend bool operator==(const MacUiQaStopState& a, const MacUiQaStopState& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
