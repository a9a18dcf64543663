#pragma once

#include "app/broker/RecordFields.h"
#include "support/JSONFwd.h"
#include "support/SecretBytes.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orv {

// Agent keys the broker has issued (master keys in its interface) and its answer to connecting an
// agent client. Only the creation answer ever carries a key itself.

// Identity in lists: `id`. Equality and hashing are field-wise (RecordFields.h).
struct MasterKeySummary {
  std::string id{};
  std::string name{};
  std::string agentId{};
  std::vector<std::string> scopes{};
  std::string createdAt{};
  std::optional<std::string> lastUsedAt{};
  std::optional<std::string> revokedAt{};
  std::string status{};

  static MasterKeySummary decode(const JSON& value);
  auto fields() const { return std::tie(id, name, agentId, scopes, createdAt, lastUsedAt, revokedAt, status); }
};

struct CreatedMasterKeyResponse {
  struct Record {
    std::string id{};
    std::string name{};
    std::string agentId{};
    std::vector<std::string> scopes{};
    std::string createdAt{};

    static Record decode(const JSON& value);
  };

  // The new agent key in plain text, held where it is wiped when it goes.
  SecretBytes key{};
  Record record{};

  static CreatedMasterKeyResponse decode(const JSON& value);
};

struct BrokerAgentConnectResponse {
  std::string action{};
  std::optional<std::string> configPath{};
  std::string profile{};
  std::optional<std::string> keyId{};
  bool brokerAccepted = false;

  static BrokerAgentConnectResponse decode(const JSON& value);
};

struct MasterKeysResponse {
  std::vector<MasterKeySummary> keys{};

  static MasterKeysResponse decode(const JSON& value);
};

}  // namespace orv
