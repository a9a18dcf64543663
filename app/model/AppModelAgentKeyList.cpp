/*
 * Backs the agent-key list and the create form's prefills: it filters the model's keys to the
 * active ones, fills the form from an agent preset, from the connected apps or from an existing
 * key, and revokes a key through the broker. The preset and template fills also set the profile
 * name and turn the verified flag off, since that name has not yet been checked against the local
 * store. Revocation runs as a command, marked by a per-key running action while the broker request
 * is under way.
 */
#include "app/model/ActiveKeys.h"
#include "app/model/AgentProfileName.h"
#include "app/model/ModelOperation.h"
#include "support/JSON.h"
#include "support/Text.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

namespace {

constexpr std::string_view connectorScopePrefix = "connector:";
// Joined with the key id to make the running-action key, such as "revokeKey:k1", so each key's
// revocation has its own action key.
const std::string revokeKeyActionPrefix = "revokeKey:";

// A set of byte strings: UTF-8 byte order is code-point order.
std::string joinedIDs(const std::set<std::string>& ids) {
  std::string joined;
  bool first = true;
  for (const std::string& id : ids) {
    if (!first) joined += ",";
    joined += id;
    first = false;
  }
  return joined;
}

}  // namespace

// --- The list

std::vector<MasterKeySummary> AppModel::activeMasterKeys() const { return activeKeysOf(masterKeys()); }

// Builds the full active list just to count it.
int64_t AppModel::activeMasterKeysCount() const { return static_cast<int64_t>(activeMasterKeys().size()); }

// --- The create form

void AppModel::applyAgentPreset(const std::string& id, const std::string& name) {
  newMasterKeyAgentID = id;
  newMasterKeyName = name;
  createdMasterKeyProfile = AgentProfileName::forAgentID(id);
  createdMasterKeyProfileVerified = false;
  statusMessage = "Selected " + name;
}

void AppModel::useSuggestedConnectorsForMasterKey() {
  // Replaces whatever was typed with every connected app; with no connected apps the field is
  // emptied and the status asks for one.
  newMasterKeyConnectorIDs = suggestedMasterKeyConnectorIDs();
  statusMessage = newMasterKeyConnectorIDs().empty() ? "Connect an app first" : "Using connected apps";
}

void AppModel::useAgentKeyAsReplacementTemplate(const MasterKeySummary& key) {
  newMasterKeyAgentID = key.agentId;
  newMasterKeyName = key.name;
  const std::set<std::string> connected = connectedConnectorIDs();
  std::set<std::string> ids;
  for (const std::string& scope : key.scopes) {
    const std::string trimmedScope = trimmed(scope);
    // Example: scopes " connector:slack ", "github" and "read", with only github connected, give
    // the ids {github, slack}, joined as "github,slack"; "read" is dropped.
    if (trimmedScope.starts_with(connectorScopePrefix)) {
      // A granted app by name, connected or not; the form drops an empty one.
      ids.insert(trimmedScope.substr(connectorScopePrefix.size()));
    } else if (connected.contains(trimmedScope)) {
      ids.insert(trimmedScope);
    }
  }
  newMasterKeyConnectorIDs = joinedIDs(ids);
  createdMasterKeyProfile = AgentProfileName::forAgentID(key.agentId);
  createdMasterKeyProfileVerified = false;
  statusMessage = "Loaded " + key.name +
                  " as a replacement template. Make a new agent key, verify setup, then revoke the stale key.";
}

// --- Revocation

QCoro::Task<QByteArray> AppModel::sendMasterKeyRevocation(const std::string& keyID) const {
  // The key id is its own path segment of v1/master-keys/<id>/revoke; the body is an empty JSON
  // object and the operator headers go with it.
  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("master-keys"),
                                        QString::fromStdString(keyID), QStringLiteral("revoke")};
  return client.postJSON(brokerURL(), path, JSONObject{}, operatorHeaders());
}

QCoro::Task<void> AppModel::revoke(MasterKeySummary key) { return asCommand(revokeMasterKeySteps(std::move(key))); }

QCoro::Task<void> AppModel::revokeMasterKeySteps(MasterKeySummary key) {
  // Held until after the refresh on success.
  const RunningAction running(*this, revokeKeyActionPrefix + key.id);
  // The client's own text: a refusal names the broker's status and message.
  Request<QByteArray> revocation{.progress = "Revoking " + key.id,
                                 .send = [this, id = key.id] { return sendMasterKeyRevocation(id); },
                                 .wording = FailureWording::brokerWords};
  // The optional result is only awaited, not read: nothing here follows from success or failure.
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(revocation));
  co_await std::move(sent);
}

}  // namespace orv
