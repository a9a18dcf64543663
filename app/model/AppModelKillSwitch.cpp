#include "app/model/AppModel.h"

#include "app/model/Outcome.h"
#include "support/JSON.h"

#include <QScopeGuard>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

namespace {

const std::string emergencyRevokeActionKey = "emergencyRevokeAll";

// "1 agent key", "3 agent keys": plain decimal, singular exactly for one.
std::string agentKeyCount(size_t count) { return std::to_string(count) + (count == 1 ? " agent key" : " agent keys"); }

// How texts name a key: its name, or its id when it has none.
std::string keyLabel(const MasterKeySummary& key) { return key.name.empty() ? key.id : key.name; }

QCoro::Task<QByteArray> sendKillSwitch(const BrokerClient& client, const QUrl& brokerURL, bool enabled,
                                       BrokerClient::Headers headers) {
  return client.postJSON(brokerURL, QStringLiteral("/v1/killswitch"), JSONObject{{"enabled", enabled}},
                         std::move(headers));
}

}  // namespace

QCoro::Task<void> AppModel::setKillSwitch(bool enabled) { return asCommand(setKillSwitchSteps(enabled)); }

QCoro::Task<void> AppModel::setKillSwitchSteps(bool enabled) {
  const Alive alive(*this);
  statusMessage = enabled ? "Enabling kill switch" : "Disabling kill switch";
  QCoro::Task<QByteArray> request = sendKillSwitch(client, brokerURL(), enabled, operatorHeaders());
  Outcome<QByteArray> sent = co_await outcomeOf(std::move(request));
  if (!alive) co_return;
  if (!sent) {
    fail(sent.failure());
    co_return;
  }
  killSwitchActive = enabled;
  // The refresh's own text is the last word.
  co_await refresh();
}

QCoro::Task<void> AppModel::emergencyRevokeAllAgentKeys() { return asCommand(emergencyRevokeSteps()); }

QCoro::Task<void> AppModel::emergencyRevokeSteps() {
  const Alive alive(*this);
  insertRunningAction(emergencyRevokeActionKey);
  const auto endRun = qScopeGuard([this, alive] {
    if (alive) removeRunningAction(emergencyRevokeActionKey);
  });
  // Taken once: the refresh below replaces the list, not this run's work.
  const std::vector<MasterKeySummary> keys = activeMasterKeys();
  statusMessage = keys.empty() ? std::string("Engaging kill switch") : "Revoking " + agentKeyCount(keys.size());

  QCoro::Task<QByteArray> engage = sendKillSwitch(client, brokerURL(), true, operatorHeaders());
  Outcome<QByteArray> engaged = co_await outcomeOf(std::move(engage));
  if (!alive) co_return;
  if (!engaged) {
    fail(engaged.failure());
    co_return;
  }
  killSwitchActive = true;

  // One at a time; a failure is noted by the key's label and the next key follows.
  std::vector<std::string> failedLabels;
  for (const MasterKeySummary& key : keys) {
    QCoro::Task<QByteArray> revocation = sendMasterKeyRevocation(key.id);
    Outcome<QByteArray> revoked = co_await outcomeOf(std::move(revocation));
    if (!alive) co_return;
    if (!revoked) failedLabels.push_back(keyLabel(key));
  }

  co_await refresh();
  if (!alive) co_return;

  // Set after the refresh so that the summary is the last text.
  if (!failedLabels.empty()) {
    std::string names;
    for (const std::string& label : failedLabels) {
      if (!names.empty()) names += ", ";
      names += label;
    }
    fail("Kill switch engaged, but " + agentKeyCount(failedLabels.size()) + " could not be revoked: " + names);
  } else if (!keys.empty()) {
    statusMessage = "Emergency revoke complete: " + agentKeyCount(keys.size()) + " revoked.";
  } else {
    statusMessage = "Kill switch engaged. No active agent keys needed revoking.";
  }
}

}  // namespace orv
