#pragma once

#include "support/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// How the broker reports on itself and its operator gate. Decoded strictly: a required member that
// is missing, null or of another JSON type fails the whole record; optional members may be missing
// or null; members not listed here are ignored; texts are kept exactly as sent.
// The default values are what the application holds before the first answer.

// GET /health
struct BrokerHealth {
  bool ok = false;
  std::optional<std::string> service;  // the system's own broker says "tarnlink-broker"
  std::optional<std::string> error;
  std::optional<std::string> vault;  // vault state word, e.g. "unconfigured" or "locked"

  static BrokerHealth decode(const JSON& value);
};

// GET /v1/local-posture: how the running broker service is set up.
struct LocalPosture {
  std::optional<std::string> bindMode;
  std::optional<std::string> workerMode;
  bool loopbackOnly = false;
  std::optional<std::string> brokerUrl;
  std::optional<int64_t> brokerPort;
  std::optional<std::string> runtimeLane;
  std::optional<std::string> serviceLabel;
  std::optional<std::string> appBundleId;
  std::optional<std::string> stateDir;
  std::optional<std::string> profileStoreDir;
  std::optional<std::string> logDir;
  std::optional<std::string> applicationSupportRoot;
  std::optional<std::string> keychainMode;
  std::optional<std::string> operatorBootstrapMode;
  std::optional<std::string> buildId;
  std::optional<std::string> buildChannel;
  std::optional<std::string> serviceRoot;
  std::optional<std::string> serviceRootDisplay;
  std::optional<std::string> entrypoint;
  std::optional<std::string> wrapperCommand;

  static LocalPosture decode(const JSON& value);
};

// GET /v1/operator/status
struct OperatorStatus {
  bool enabled = false;  // while false the operator counts as unlocked
  int64_t activeSessions = 0;
  int64_t sessionTtlSeconds = 0;
  std::string unlockMethod = "local-file";  // "local-file", "secure-enclave" or the legacy "mac-keychain"
  std::optional<std::string> keychainService;

  // The broker protects the operator with the legacy keychain unlock: enabled, and exactly that word
  // (another spelling is not the legacy backend).
  bool usesLegacyKeychain() const;

  static OperatorStatus decode(const JSON& value);
};

// POST /v1/operator/session
struct OperatorSessionResponse {
  std::string sessionId;
  std::string expiresAt;  // must be present; nothing else reads it

  static OperatorSessionResponse decode(const JSON& value);
};

}  // namespace orv
