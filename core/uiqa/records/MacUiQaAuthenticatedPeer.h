#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>

namespace orv::uiqa {

// What the authorizer established about the process that runs the UI tests: its audit token, its
// capability channel and that channel's binding, its code identity, the run it belongs to, its process
// group and the ids it runs under. Facts only; the peer checks judge them. A record comes only from its
// JSON form (decodeRecord); after that every field can be set.
class MacUiQaAuthenticatedPeer {
 public:
  bool auditTokenAuthenticated{};
  bool inheritedCapabilityChannel{};
  std::string capabilityChannelBindingSha256;
  bool codeIdentityVerified{};
  std::string testExecutableCdHash;
  std::string runSessionId;
  int64_t runGeneration{};
  bool authenticatedProcessGroup{};
  int64_t effectiveUid{};
  int64_t effectiveGid{};

  static constexpr auto fields() {
    using R = MacUiQaAuthenticatedPeer;
    return std::tuple{field("auditTokenAuthenticated", &R::auditTokenAuthenticated),
                      field("inheritedCapabilityChannel", &R::inheritedCapabilityChannel),
                      field("capabilityChannelBindingSha256", &R::capabilityChannelBindingSha256),
                      field("codeIdentityVerified", &R::codeIdentityVerified),
                      field("testExecutableCdHash", &R::testExecutableCdHash),
                      field("runSessionId", &R::runSessionId),
                      field("runGeneration", &R::runGeneration),
                      field("authenticatedProcessGroup", &R::authenticatedProcessGroup),
                      field("effectiveUid", &R::effectiveUid),
                      field("effectiveGid", &R::effectiveGid)};
  }
  friend bool operator==(const MacUiQaAuthenticatedPeer& a, const MacUiQaAuthenticatedPeer& b) {
    return recordsEqual(a, b);
  }

 private:
  // Only the JSON reader makes one.
  MacUiQaAuthenticatedPeer() = default;
  friend struct MacUiQaRecordAccess;
};

}  // namespace orv::uiqa
