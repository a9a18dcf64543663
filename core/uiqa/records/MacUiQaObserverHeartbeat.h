#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace orv::uiqa {

// The screen observer's latest sign of life for one lease and case. A run permit is bound to exactly
// one heartbeat through its `observerHeartbeatAt`. `schema` is expected to hold MacUiQaSchemas::observer.
// Built from all 12 fields in field order.
struct MacUiQaObserverHeartbeat {
  std::string schema;
  std::string observerKind;
  std::string observerSessionId;
  std::string hostId;
  std::string hardwareIdentitySha256;
  std::string campaignId;
  std::string leaseId;
  std::string testCase;
  int64_t leaseGeneration;
  int64_t stopEpoch;
  Instant heartbeatAt;
  bool safeMetadataOnly;

  static constexpr auto fields() {
    return std::tuple{field("schema", &MacUiQaObserverHeartbeat::schema),
                      field("observerKind", &MacUiQaObserverHeartbeat::observerKind),
                      field("observerSessionId", &MacUiQaObserverHeartbeat::observerSessionId),
                      field("hostId", &MacUiQaObserverHeartbeat::hostId),
                      field("hardwareIdentitySha256", &MacUiQaObserverHeartbeat::hardwareIdentitySha256),
                      field("campaignId", &MacUiQaObserverHeartbeat::campaignId),
                      field("leaseId", &MacUiQaObserverHeartbeat::leaseId),
                      field("testCase", &MacUiQaObserverHeartbeat::testCase),
                      field("leaseGeneration", &MacUiQaObserverHeartbeat::leaseGeneration),
                      field("stopEpoch", &MacUiQaObserverHeartbeat::stopEpoch),
                      field("heartbeatAt", &MacUiQaObserverHeartbeat::heartbeatAt),
                      field("safeMetadataOnly", &MacUiQaObserverHeartbeat::safeMetadataOnly)};
  }
  friend bool operator==(const MacUiQaObserverHeartbeat& a, const MacUiQaObserverHeartbeat& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
