#pragma once

#include "app/broker/RecordFields.h"
#include "support/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orv {

// One entry of the broker's hash-chained audit log. The chain values are shown, not verified.
// Identity in lists: `id`. Equality and hashing are field-wise (RecordFields.h).
struct AuditEvent {
  std::string id{};
  int64_t sequence = 0;
  std::string timestamp{};
  std::string actor{};
  std::string action{};
  std::optional<std::string> connectorId{};
  std::string decision{};
  std::string correlationId{};
  std::string previousHash{};
  std::string hash{};

  static AuditEvent decode(const JSON& value);
  auto fields() const {
    return std::tie(id, sequence, timestamp, actor, action, connectorId, decision, correlationId, previousHash, hash);
  }
};

struct AuditResponse {
  std::vector<AuditEvent> events{};

  static AuditResponse decode(const JSON& value);
};

}  // namespace orv
