#include "app/broker/AgentKeyRecords.h"

#include "support/JSON.h"

namespace orv {

MasterKeySummary MasterKeySummary::decode(const JSON& value) {
  return MasterKeySummary{
      .id = json::requireString(value, "id"),
      .name = json::requireString(value, "name"),
      .agentId = json::requireString(value, "agentId"),
      .scopes = json::requireStringArray(value, "scopes"),
      .createdAt = json::requireString(value, "createdAt"),
      .lastUsedAt = json::optionalString(value, "lastUsedAt"),
      .revokedAt = json::optionalString(value, "revokedAt"),
      .status = json::requireString(value, "status"),
  };
}

CreatedMasterKeyResponse::Record CreatedMasterKeyResponse::Record::decode(const JSON& value) {
  return Record{
      .id = json::requireString(value, "id"),
      .name = json::requireString(value, "name"),
      .agentId = json::requireString(value, "agentId"),
      .scopes = json::requireStringArray(value, "scopes"),
      .createdAt = json::requireString(value, "createdAt"),
  };
}

CreatedMasterKeyResponse CreatedMasterKeyResponse::decode(const JSON& value) {
  return CreatedMasterKeyResponse{
      .key = json::requireString(value, "key"),
      .record = json::requireRecord<Record>(value, "record"),
  };
}

BrokerAgentConnectResponse BrokerAgentConnectResponse::decode(const JSON& value) {
  return BrokerAgentConnectResponse{
      .action = json::requireString(value, "action"),
      .configPath = json::optionalString(value, "configPath"),
      .profile = json::requireString(value, "profile"),
      .keyId = json::optionalString(value, "keyId"),
      .brokerAccepted = json::requireBool(value, "brokerAccepted"),
  };
}

MasterKeysResponse MasterKeysResponse::decode(const JSON& value) {
  return MasterKeysResponse{json::requireRecordArray<MasterKeySummary>(value, "keys")};
}

}  // namespace orv
