/*
 * Decodes the broker's health, local posture, operator status and operator session answers, each
 * from a JSON object. Every decode reads members by name into designated fields, as required or
 * optional as the header's types make them. Only OperatorStatus adds a rule of its own: whether
 * the gate uses the legacy keychain unlock.
 */
#include "app/broker/ServiceRecords.h"

#include "core/OperatorSessionRules.h"

namespace orv {

BrokerHealth BrokerHealth::decode(const JSON& value) {
  return BrokerHealth{
      .ok = json::requireBool(value, "ok"),
      .service = json::optionalString(value, "service"),
      .error = json::optionalString(value, "error"),
      .vault = json::optionalString(value, "vault"),
  };
}

// Only loopbackOnly is required; brokerPort is an optional integer, every other member an optional
// text.
LocalPosture LocalPosture::decode(const JSON& value) {
  return LocalPosture{
      .bindMode = json::optionalString(value, "bindMode"),
      .workerMode = json::optionalString(value, "workerMode"),
      .loopbackOnly = json::requireBool(value, "loopbackOnly"),
      .brokerUrl = json::optionalString(value, "brokerUrl"),
      .brokerPort = json::optionalInt(value, "brokerPort"),
      .runtimeLane = json::optionalString(value, "runtimeLane"),
      .serviceLabel = json::optionalString(value, "serviceLabel"),
      .appBundleId = json::optionalString(value, "appBundleId"),
      .stateDir = json::optionalString(value, "stateDir"),
      .profileStoreDir = json::optionalString(value, "profileStoreDir"),
      .logDir = json::optionalString(value, "logDir"),
      .applicationSupportRoot = json::optionalString(value, "applicationSupportRoot"),
      .keychainMode = json::optionalString(value, "keychainMode"),
      .operatorBootstrapMode = json::optionalString(value, "operatorBootstrapMode"),
      .buildId = json::optionalString(value, "buildId"),
      .buildChannel = json::optionalString(value, "buildChannel"),
      .serviceRoot = json::optionalString(value, "serviceRoot"),
      .serviceRootDisplay = json::optionalString(value, "serviceRootDisplay"),
      .entrypoint = json::optionalString(value, "entrypoint"),
      .wrapperCommand = json::optionalString(value, "wrapperCommand"),
  };
}

// Both conditions must hold: a disabled gate reporting the keychain method gives false, and the
// method must match the word exactly, so another case or spelling also gives false.
bool OperatorStatus::usesLegacyKeychain() const { return enabled && unlockMethod == legacyKeychainUnlockMethod; }

// unlockMethod is required, so a decoded status always replaces the default "local-file";
// keychainService alone may be absent.
OperatorStatus OperatorStatus::decode(const JSON& value) {
  return OperatorStatus{
      .enabled = json::requireBool(value, "enabled"),
      .activeSessions = json::requireInt(value, "activeSessions"),
      .sessionTtlSeconds = json::requireInt(value, "sessionTtlSeconds"),
      .unlockMethod = json::requireString(value, "unlockMethod"),
      .keychainService = json::optionalString(value, "keychainService"),
  };
}

// Both members are required.
OperatorSessionResponse OperatorSessionResponse::decode(const JSON& value) {
  return OperatorSessionResponse{
      .sessionId = json::requireString(value, "sessionId"),
      .expiresAt = json::requireString(value, "expiresAt"),
  };
}

}  // namespace orv
