#pragma once

// The broker records the model and screen tests build by hand: an app of the catalogue, a linked
// account, an agent key, an approval, a proxy profile. Each sets what the broker always sends and takes what tests
// vary; a test that needs more sets the record's fields after.
#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ApprovalRecords.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/ProxyRecords.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

// An app signed in with an API key, named by its id unless a name is given; with a runtime status,
// its runtime offers a health check.
inline ConnectorSummary app(std::string id, std::string name = {},
                            std::optional<std::string> runtimeStatus = std::nullopt) {
  ConnectorSummary record;
  record.displayName = name.empty() ? id : std::move(name);
  record.id = std::move(id);
  record.authType = "api_key";
  if (runtimeStatus) record.runtime = ConnectorRuntimeSummary{.status = std::move(*runtimeStatus), .healthCheck = true};
  return record;
}

// An account linked to an app.
inline ConnectionSummary link(std::string connectorId, std::string accountId = "default",
                              std::string status = "connected") {
  ConnectionSummary record;
  record.connectorId = std::move(connectorId);
  record.accountId = std::move(accountId);
  record.status = std::move(status);
  return record;
}

// An agent key of an agent.
inline MasterKeySummary key(std::string id, std::string status = "active", std::string agentId = "hermes") {
  MasterKeySummary record;
  record.id = std::move(id);
  record.agentId = std::move(agentId);
  record.status = std::move(status);
  return record;
}

// The active key of an agent, for tests that read only the agent.
inline MasterKeySummary keyOf(const std::string& agentId, std::string status = "active") {
  return key("mk_" + agentId, std::move(status), agentId);
}

// An approval the sample agent waits for: "codex" calling a GitHub tool, of `risk`.
inline ApprovalSummary approval(std::string id, std::string risk = "high", std::string toolId = "github.issue.create",
                                std::string connectorId = "github") {
  ApprovalSummary record;
  record.id = std::move(id);
  record.agentId = "codex";
  record.connectorId = std::move(connectorId);
  record.toolId = std::move(toolId);
  record.risk = std::move(risk);
  return record;
}

// Approvals of those ids, each as `approval` makes it.
inline std::vector<ApprovalSummary> approvals(std::initializer_list<const char*> ids) {
  std::vector<ApprovalSummary> made;
  for (const char* id : ids) made.push_back(approval(id));
  return made;
}

// A proxy profile named after its id, of an agent through agent key "k1", made at a fixed time; revoked
// at `revokedAt` when given.
inline ProxyProfileSummary proxyProfile(std::string id, std::optional<std::string> revokedAt = std::nullopt,
                                        std::string agentId = "hermes") {
  ProxyProfileSummary record;
  record.name = "Profile " + id;
  record.id = std::move(id);
  record.agentId = std::move(agentId);
  record.masterKeyId = "k1";
  record.createdAt = "2026-12-15T10:00:00Z";
  record.revokedAt = std::move(revokedAt);
  return record;
}

}  // namespace orv::test
