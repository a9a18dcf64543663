#pragma once

#include "app/broker/BrokerJSONValue.h"
#include "app/broker/RecordFields.h"
#include "support/JSONFwd.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orv {

// A protected call's input as the broker chooses to show it: member names with any JSON value.
// Two inputs are equal when they have the same names with equal values, in any order.
using ApprovalDisplayInput = std::map<std::string, BrokerJSONValue>;

// One protected call waiting for the operator's decision. Identity in lists: `id`.
// Equality and hashing are field-wise (RecordFields.h).
struct ApprovalSummary {
  std::string id{};
  std::string agentId{};
  std::string connectorId{};
  std::string toolId{};
  std::string risk{};
  std::string expiresAt{};
  std::optional<ApprovalDisplayInput> displayInput{};
  std::optional<std::string> requestDigest{};

  static ApprovalSummary decode(const JSON& value);
  auto fields() const {
    return std::tie(id, agentId, connectorId, toolId, risk, expiresAt, displayInput, requestDigest);
  }
};

struct ApprovalsResponse {
  std::vector<ApprovalSummary> approvals{};

  static ApprovalsResponse decode(const JSON& value);
};

}  // namespace orv
