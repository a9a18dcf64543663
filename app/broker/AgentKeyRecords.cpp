/*
 * Decodes broker answers about agent keys, reading each member as required or optional through the
 * json helpers, which reject a missing required member or one of the wrong type. Only the creation
 * answer holds a secret. Its plain key text is moved into `SecretBytes`, and the intermediate
 * string is blanked before it goes.
 */
#include "app/broker/AgentKeyRecords.h"

#include "support/JSON.h"

#include <cstddef>
#include <string>
#include <utility>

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

// The record is decoded before the key, so a malformed record fails before any secret copy exists.
CreatedMasterKeyResponse CreatedMasterKeyResponse::decode(const JSON& value) {
  Record record = json::requireRecord<Record>(value, "record");
  std::string text = json::requireString(value, "key");
  SecretBytes key = SecretBytes::fromText(text);
  // The one plain copy made here goes no further: overwritten through volatile, so the stores stay.
  volatile char* plain = text.data();
  // Writing through a volatile pointer keeps the compiler from dropping these stores even though
  // `text` is destroyed right after the return.
  for (size_t index = 0; index < text.size(); ++index) plain[index] = '\0';
  return CreatedMasterKeyResponse{.key = std::move(key), .record = std::move(record)};
}

// `brokerAccepted` must be a JSON boolean, while `configPath` and `keyId` may be absent.
BrokerAgentConnectResponse BrokerAgentConnectResponse::decode(const JSON& value) {
  return BrokerAgentConnectResponse{
      .action = json::requireString(value, "action"),
      .configPath = json::optionalString(value, "configPath"),
      .profile = json::requireString(value, "profile"),
      .keyId = json::optionalString(value, "keyId"),
      .brokerAccepted = json::requireBool(value, "brokerAccepted"),
  };
}

// Each element of "keys" is decoded by `MasterKeySummary::decode`.
MasterKeysResponse MasterKeysResponse::decode(const JSON& value) {
  return MasterKeysResponse{json::requireRecordArray<MasterKeySummary>(value, "keys")};
}

}  // namespace orv
