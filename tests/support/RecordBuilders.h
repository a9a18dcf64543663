#pragma once

// The broker records the model and screen tests build by hand: an app of the catalogue, a linked
// account, an agent key. Each sets what the broker always sends and takes what tests vary; a test
// that needs more sets the record's fields after.
#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ConnectorRecords.h"

#include <optional>
#include <string>
#include <utility>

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

}  // namespace orv::test
