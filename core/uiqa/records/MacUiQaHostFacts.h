#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// What the authorizer measured about the host and its users. Every versioned record that names a host
// must carry this `hostId` (and, where it has one, this hardware digest); the validation judges the
// values, the record takes any.
// Built from all 9 fields in field order.
struct MacUiQaHostFacts {
  std::string hostId;
  std::string hardwareIdentitySha256;
  std::string effectiveUser;
  std::string consoleUser;
  int64_t effectiveUid;
  int64_t effectiveGid;
  int64_t consoleUid;
  int64_t consoleGid;
  int64_t aquaSessionId;

  static constexpr auto fields() {
    return std::tuple{field("hostId", &MacUiQaHostFacts::hostId),
                      field("hardwareIdentitySha256", &MacUiQaHostFacts::hardwareIdentitySha256),
                      field("effectiveUser", &MacUiQaHostFacts::effectiveUser),
                      field("consoleUser", &MacUiQaHostFacts::consoleUser),
                      field("effectiveUid", &MacUiQaHostFacts::effectiveUid),
                      field("effectiveGid", &MacUiQaHostFacts::effectiveGid),
                      field("consoleUid", &MacUiQaHostFacts::consoleUid),
                      field("consoleGid", &MacUiQaHostFacts::consoleGid),
                      field("aquaSessionId", &MacUiQaHostFacts::aquaSessionId)};
  }
  friend bool operator==(const MacUiQaHostFacts& a, const MacUiQaHostFacts& b) { return recordsEqual(a, b); }
};

}  // namespace orv::uiqa
