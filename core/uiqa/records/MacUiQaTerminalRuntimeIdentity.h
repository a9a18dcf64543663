#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>

namespace orv::uiqa {

// One running process exactly, as the root authorizer observed it: the launched application under test.
// Recorded once in the cleanup record and observed again before every signal; equality decides whether
// the observed process is the recorded one, so a reused process id with another start time differs.
// The two process ids are 32-bit, and a JSON value outside that range does not read; the start time
// stays decimal text.
struct MacUiQaTerminalRuntimeIdentity {
  int32_t processId;
  std::string processStartTimeMicros;
  std::string auditTokenSha256;
  int64_t auditTokenPidVersion;
  std::string executablePath;
  std::string executableSha256;
  std::string executableCdHash;
  std::string bundleIdentifier;
  int64_t effectiveUid;
  int64_t effectiveGid;
  int64_t aquaSessionId;
  int32_t processGroupId;
  bool discoveredByRootDaemon;
  bool descendantOfAuthenticatedProcessGroup;
  bool auditTokenAuthenticated;
  bool codeIdentityVerified;

  static constexpr auto fields() {
    using R = MacUiQaTerminalRuntimeIdentity;
    return std::tuple{field("processId", &R::processId),
                      field("processStartTimeMicros", &R::processStartTimeMicros),
                      field("auditTokenSha256", &R::auditTokenSha256),
                      field("auditTokenPidVersion", &R::auditTokenPidVersion),
                      field("executablePath", &R::executablePath),
                      field("executableSha256", &R::executableSha256),
                      field("executableCdHash", &R::executableCdHash),
                      field("bundleIdentifier", &R::bundleIdentifier),
                      field("effectiveUid", &R::effectiveUid),
                      field("effectiveGid", &R::effectiveGid),
                      field("aquaSessionId", &R::aquaSessionId),
                      field("processGroupId", &R::processGroupId),
                      field("discoveredByRootDaemon", &R::discoveredByRootDaemon),
                      field("descendantOfAuthenticatedProcessGroup", &R::descendantOfAuthenticatedProcessGroup),
                      field("auditTokenAuthenticated", &R::auditTokenAuthenticated),
                      field("codeIdentityVerified", &R::codeIdentityVerified)};
  }
  friend bool operator==(const MacUiQaTerminalRuntimeIdentity& a, const MacUiQaTerminalRuntimeIdentity& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
