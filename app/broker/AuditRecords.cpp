/*
 * Decodes the broker's audit log entries. `sequence` is read as an integer, `connectorId` is
 * optional and every other member is a required string, with the hash-chain values copied exactly
 * as given.
 */
#include "app/broker/AuditRecords.h"

#include "support/JSON.h"

namespace orv {

AuditEvent AuditEvent::decode(const JSON& value) {
  return AuditEvent{
      .id = json::requireString(value, "id"),
      .sequence = json::requireInt(value, "sequence"),
      .timestamp = json::requireString(value, "timestamp"),
      .actor = json::requireString(value, "actor"),
      .action = json::requireString(value, "action"),
      .connectorId = json::optionalString(value, "connectorId"),
      .decision = json::requireString(value, "decision"),
      .correlationId = json::requireString(value, "correlationId"),
      .previousHash = json::requireString(value, "previousHash"),
      .hash = json::requireString(value, "hash"),
  };
}

// Each element of "events" is decoded by `AuditEvent::decode`.
AuditResponse AuditResponse::decode(const JSON& value) {
  return AuditResponse{json::requireRecordArray<AuditEvent>(value, "events")};
}

}  // namespace orv
