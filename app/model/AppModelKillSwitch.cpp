#include "app/model/ActiveKeys.h"
#include "app/model/ModelOperation.h"
#include "app/model/Outcome.h"
#include "support/JSON.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

void AppModel::requestKillSwitchConfirmation() { emit killSwitchConfirmationRequested(); }

QMetaObject::Connection AppModel::onKillSwitchConfirmationRequested(QObject* receiver, std::function<void()> show) {
  return connect(this, &AppModel::killSwitchConfirmationRequested, receiver, std::move(show));
}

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
  // The refresh's own text is the last word.
  Request<QByteArray> toggle{
      .progress = enabled ? "Enabling kill switch" : "Disabling kill switch",
      .send = [this, enabled] { return sendKillSwitch(client, brokerURL(), enabled, operatorHeaders()); },
      .wording = FailureWording::brokerWords,
      .onSuccess = [this, enabled](QByteArray&) { killSwitchActive = enabled; }};
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(toggle));
  co_await std::move(sent);
}

QCoro::Task<void> AppModel::emergencyRevokeAllAgentKeys() { return asCommand(emergencyRevokeSteps()); }

QCoro::Task<void> AppModel::emergencyRevokeSteps() {
  const Alive alive(*this);
  const RunningAction running(*this, emergencyRevokeActionKey);
  // Taken once: the refresh below replaces the list, not this run's work.
  std::vector<MasterKeySummary> keys = activeMasterKeys();
  Request<QByteArray> engage{
      .progress = keys.empty() ? std::string("Engaging kill switch") : "Revoking " + agentKeyCount(keys.size()),
      .send = [this] { return sendKillSwitch(client, brokerURL(), true, operatorHeaders()); },
      .wording = FailureWording::brokerWords,
      .onSuccess = [this](QByteArray&) { killSwitchActive = true; },
      .refreshAfter = false};
  QCoro::Task<std::optional<QByteArray>> engaging = runRequest(std::move(engage));
  const std::optional<QByteArray> engaged = co_await std::move(engaging);
  if (!alive || !engaged) co_return;

  // A key made since the last refresh (in the dashboard, say) is as active as the ones the model knew:
  // once the switch holds, the broker's own list is read and its active keys join the run. Without that
  // list the run goes on with the keys it took.
  QCoro::Task<MasterKeysResponse> listing = sendToTrustedBroker<MasterKeysResponse>([this] {
    return client.get<MasterKeysResponse>(brokerURL(), QStringLiteral("/v1/master-keys"), operatorHeaders());
  });
  const Outcome<MasterKeysResponse> listed = co_await outcomeOf(std::move(listing));
  if (!alive) co_return;
  if (listed) keys = withActiveKeysOf(std::move(keys), listed->keys);

  // One at a time; a failure is noted by the key's label and the next key follows.
  std::vector<std::string> failedLabels;
  for (const MasterKeySummary& key : keys) {
    QCoro::Task<QByteArray> revocation =
        sendToTrustedBroker<QByteArray>([this, id = key.id] { return sendMasterKeyRevocation(id); });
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
