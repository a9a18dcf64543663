#include "app/model/AgentProfileName.h"
#include "app/model/AgentProfileStoreRun.h"
#include "app/model/AppModel.h"
#include "app/model/HandoffActionKeys.h"
#include "support/JSON.h"
#include "support/Text.h"

#include <QScopeGuard>

#include <optional>
#include <string_view>
#include <utility>

namespace orv {

namespace {

namespace Text {
constexpr std::string_view turnOnFirst = "Turn on or repair Orvane before creating an agent key.";
constexpr std::string_view unlockFirst = "Unlock the vault before creating an agent key.";
constexpr std::string_view connectAnApp = "Connect an app before granting it to an agent.";
constexpr std::string_view creating = "Creating master key";
constexpr std::string_view nothingToGrant = "Connect an app before creating a Master Key";
constexpr std::string_view createFirst = "Create a Master Key first";
constexpr std::string_view nameBeforeSaving = "Name the setup profile before saving it";
constexpr std::string_view nameBeforeVerifying = "Name the setup profile before verifying it";
constexpr std::string_view storageDidNotVerify = "Profile storage did not verify";
constexpr std::string_view keyCopied = "Master Key copied";
constexpr std::string_view keyCleared = "Master Key cleared from view";
}  // namespace Text

// Connector ids as typed: split at ",", each trimmed, empty ones dropped.
std::vector<std::string> connectorIDList(std::string_view text) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string_view::npos ? text.size() : comma;
    std::string id = trimmed(text.substr(start, end - start));
    if (!id.empty()) ids.push_back(std::move(id));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return ids;
}

std::string_view bytesOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::function<void(const LocalAgentProfileStore&)> storeKey(std::string key, std::string profile) {
  return [key = std::move(key), profile = std::move(profile)](const LocalAgentProfileStore& store) {
    store.storeOrvane(key, profile);
  };
}

}  // namespace

// --- The create form

std::vector<std::string> AppModel::requestedMasterKeyConnectorIDs() const {
  return connectorIDList(newMasterKeyConnectorIDs());
}

std::string AppModel::suggestedMasterKeyConnectorIDs() const {
  // A set of byte strings: UTF-8 byte order is code-point order.
  std::string joined;
  for (const std::string& id : connectedConnectorIDs()) {
    if (!joined.empty()) joined += ",";
    joined += id;
  }
  return joined;
}

std::vector<std::string> AppModel::unconnectedMasterKeyConnectorIDs() const {
  const std::set<std::string> connected = connectedConnectorIDs();
  std::vector<std::string> unconnected;
  for (std::string& id : requestedMasterKeyConnectorIDs()) {
    if (!connected.contains(id)) unconnected.push_back(std::move(id));
  }
  return unconnected;
}

bool AppModel::canCreateMasterKey() const { return masterKeyCreateBlocker().empty(); }

std::string AppModel::masterKeyCreateBlocker() const {
  if (!brokerHealthReady() || !brokerIdentityVerified() || localServiceRepairRequired()) {
    return std::string(Text::turnOnFirst);
  }
  if (!operatorUnlocked()) return std::string(Text::unlockFirst);
  if (connectedAccountsCount() == 0) return std::string(Text::connectAnApp);
  const std::vector<std::string> unconnected = unconnectedMasterKeyConnectorIDs();
  if (unconnected.empty()) return {};
  std::string names;
  for (const std::string& id : unconnected) {
    if (!names.empty()) names += ", ";
    names += id;
  }
  return "Connect " + names + " before granting it to an agent.";
}

// --- Creation

QCoro::Task<void> AppModel::createMasterKey() { return asCommand(createMasterKeySteps()); }

QCoro::Task<void> AppModel::createMasterKeySteps() {
  if (isCreatingMasterKey()) co_return;
  if (!canCreateMasterKey()) {
    statusMessage = masterKeyCreateBlocker();
    co_return;
  }
  const Alive alive(*this);
  isCreatingMasterKey = true;
  // Cleared on every way out, after the refresh where there is one.
  const auto endCreation = qScopeGuard([this, alive] {
    if (alive) isCreatingMasterKey = false;
  });
  statusMessage = std::string(Text::creating);

  std::vector<std::string> granted = requestedMasterKeyConnectorIDs();
  if (granted.empty()) granted = connectorIDList(suggestedMasterKeyConnectorIDs());
  if (granted.empty()) {
    statusMessage = std::string(Text::nothingToGrant);
    co_return;
  }
  // The form as held: the agent id is not trimmed, and only an empty name falls back.
  const std::string agentID = newMasterKeyAgentID();
  JSONObject body{{"agentId", agentID},
                  {"name", newMasterKeyName().empty() ? agentID : newMasterKeyName()},
                  {"connectorIds", JSON(granted)},
                  {"maxRisk", newMasterKeyMaxRisk()}};

  QCoro::Task<QByteArray> request =
      client.postJSON(brokerURL(), QStringLiteral("/v1/master-keys"), std::move(body), operatorHeaders());
  std::optional<CreatedMasterKeyResponse> created;
  std::optional<std::string> failure;
  try {
    const QByteArray answer = co_await std::move(request);
    created = decodeJSON<CreatedMasterKeyResponse>(bytesOf(answer));
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return;
  if (failure) {
    fail(*failure);
    co_return;
  }

  // The broker's key exists from here on, whatever happens to the local copy.
  const std::string key = created->key;
  const std::string recordID = created->record.id;
  createdMasterKey = key;
  createdMasterKeyRecordID = recordID;
  // The agent the broker recorded, not the form's.
  createdMasterKeyProfile = AgentProfileName::forAgentID(created->record.agentId);
  const std::string profile = createdMasterKeyProfile();

  std::optional<bool> held;
  try {
    QCoro::Task<void> store = runAgentProfileStore<void>(storeKey(key, profile));
    co_await std::move(store);
    QCoro::Task<bool> check = runAgentProfileStore<bool>(profileStoreHoldsKey(profile));
    held = co_await std::move(check);
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return;
  if (failure) {
    createdMasterKeyProfileVerified = false;
    statusMessage = "Created " + recordID + ", but the local setup profile did not save: " + *failure;
  } else if (*held) {
    // A key that changed meanwhile is not the one stored, and may be the only copy of another.
    if (createdMasterKey() == key) createdMasterKey = "";
    createdMasterKeyProfileVerified = true;
    statusMessage = "Created and saved setup profile " + profile + " in the local vault.";
  } else {
    createdMasterKeyProfileVerified = false;
    statusMessage = "Created " + recordID +
                    ", but the setup profile did not verify. Click Save Setup Profile before copying agent setup.";
  }
  co_await refresh();
}

// --- Setup profile

QCoro::Task<void> AppModel::storeCreatedMasterKeyProfile() { return asCommand(storeCreatedMasterKeyProfileSteps()); }

QCoro::Task<void> AppModel::storeCreatedMasterKeyProfileSteps() {
  if (createdMasterKey().empty()) {
    statusMessage = std::string(Text::createFirst);
    co_return;
  }
  const Alive alive(*this);
  insertRunningAction(std::string(HandoffActionKeys::saveProfile));
  const auto endSave = qScopeGuard([this, alive] {
    if (alive) removeRunningAction(std::string(HandoffActionKeys::saveProfile));
  });
  // The field keeps what was typed; only the store sees the trimmed name.
  const std::string profile = trimmed(createdMasterKeyProfile());
  if (profile.empty()) {
    statusMessage = std::string(Text::nameBeforeSaving);
    co_return;
  }
  const std::string key = createdMasterKey();

  std::optional<bool> held;
  std::optional<std::string> failure;
  try {
    QCoro::Task<void> store = runAgentProfileStore<void>(storeKey(key, profile));
    co_await std::move(store);
    QCoro::Task<bool> check = runAgentProfileStore<bool>(profileStoreHoldsKey(profile));
    held = co_await std::move(check);
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return;
  if (failure) {
    createdMasterKeyProfileVerified = false;
    fail(*failure);
  } else if (*held) {
    if (createdMasterKey() == key) createdMasterKey = "";
    createdMasterKeyProfileVerified = true;
    statusMessage = "Stored and verified profile " + profile + " in the local vault.";
  } else {
    statusMessage = std::string(Text::storageDidNotVerify);
  }
}

QCoro::Task<bool> AppModel::verifyCreatedMasterKeyProfile() { return asCommand(verifyCreatedMasterKeyProfileSteps()); }

QCoro::Task<bool> AppModel::verifyCreatedMasterKeyProfileSteps() {
  const std::string profile = trimmed(createdMasterKeyProfile());
  if (profile.empty()) {
    statusMessage = std::string(Text::nameBeforeVerifying);
    co_return false;
  }
  const Alive alive(*this);
  std::optional<bool> held;
  std::optional<std::string> failure;
  try {
    QCoro::Task<bool> check = runAgentProfileStore<bool>(profileStoreHoldsKey(profile));
    held = co_await std::move(check);
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return false;
  if (failure) {
    createdMasterKeyProfileVerified = false;
    fail(*failure);
    co_return false;
  }
  createdMasterKeyProfileVerified = *held;
  statusMessage =
      *held ? "Verified profile " + profile + " in the local vault" : "No local setup profile found for " + profile;
  co_return createdMasterKeyProfileVerified();
}

void AppModel::copyCreatedMasterKey() {
  if (createdMasterKey().empty()) return;
  collaborators_.clipboard->replaceText(QString::fromStdString(createdMasterKey()), true);
  statusMessage = std::string(Text::keyCopied);
}

void AppModel::clearCreatedMasterKey() {
  createdMasterKey = "";
  statusMessage = std::string(Text::keyCleared);
}

}  // namespace orv
