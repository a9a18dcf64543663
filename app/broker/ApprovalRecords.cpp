/*
 * Decodes the list of protected calls awaiting approval. `displayInput` is optional, but when it
 * is present it must be an object, and each of its members becomes a `BrokerJSONValue` in a map
 * keyed by member name.
 */
#include "app/broker/ApprovalRecords.h"

#include "support/JSON.h"

namespace orv {

namespace {

// Any member value is accepted; only the input itself must be an object.
std::optional<ApprovalDisplayInput> optionalDisplayInput(const JSON& value) {
  const JSON* input = json::member(value, "displayInput");
  if (!input) return std::nullopt;
  json::requireObject(*input, "key \"displayInput\"");
  ApprovalDisplayInput members;
  // The map orders members by name, so the broker's order is not kept, and `emplace` leaves a name
  // it already holds unchanged.
  for (const auto& [name, member] : input->items()) members.emplace(name, BrokerJSONValue::decode(member));
  return members;
}

}  // namespace

// Six identifying strings are required; the display input and request digest may each be absent.
ApprovalSummary ApprovalSummary::decode(const JSON& value) {
  return ApprovalSummary{
      .id = json::requireString(value, "id"),
      .agentId = json::requireString(value, "agentId"),
      .connectorId = json::requireString(value, "connectorId"),
      .toolId = json::requireString(value, "toolId"),
      .risk = json::requireString(value, "risk"),
      .expiresAt = json::requireString(value, "expiresAt"),
      .displayInput = optionalDisplayInput(value),
      .requestDigest = json::optionalString(value, "requestDigest"),
  };
}

ApprovalsResponse ApprovalsResponse::decode(const JSON& value) {
  return ApprovalsResponse{json::requireRecordArray<ApprovalSummary>(value, "approvals")};
}

}  // namespace orv
