/*
 * Creates agent master keys through the broker and saves each new key as a setup profile in the
 * local agent profile store. The form's connector list is checked against the connected apps
 * before creation. A created key is then held as one shared copy, stored and read back under its
 * profile, and the verified flag and the on-screen key follow from that read-back. Saving and
 * verifying can be run again by hand later, and the key can be copied to the clipboard or dropped
 * from view.
 */
#include "app/model/AgentProfileName.h"
#include "app/model/AgentProfileStoreRun.h"
#include "app/model/FormLists.h"
#include "app/model/HandoffActionKeys.h"
#include "app/model/ModelOperation.h"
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

// A view over the array's bytes with no copy; it is valid only while the array is alive and
// unchanged.
std::string_view bytesOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The worker's store call, then whether the store now holds a key under the profile: it shares the
// one copy of the key, which no one changes.
std::function<bool(const LocalAgentProfileStore&)> storeKeyThenCheck(std::shared_ptr<const SecretBytes> key,
                                                                     std::string profile) {
  return [key = std::move(key), profile = std::move(profile)](const LocalAgentProfileStore& store) {
    // The result is the read-back, not the store call: a store that returns but leaves nothing
    // under the profile gives false, and a throw from the store leaves the lambda.
    store.storeOrvane(key->text(), profile);
    return store.hasOrvane(profile);
  };
}

// The creation answer, decoded; what the reader throws counts as the request's failure.
QCoro::Task<CreatedMasterKeyResponse> decodedCreation(QCoro::Task<QByteArray> request) {
  // answer stays alive until the decode finishes, so the view bytesOf gives over it stays valid.
  const QByteArray answer = co_await std::move(request);
  co_return decodeJSON<CreatedMasterKeyResponse>(bytesOf(answer));
}

}  // namespace

// --- The create form

std::vector<std::string> AppModel::requestedMasterKeyConnectorIDs() const {
  return commaSeparatedItems(newMasterKeyConnectorIDs());
}

std::string AppModel::suggestedMasterKeyConnectorIDs() const {
  // A set of byte strings: UTF-8 byte order is code-point order.
  std::string joined;
  // connectedConnectorIDs is a std::set, so the ids come sorted and unique: {github, slack} gives
  // "github,slack".
  for (const std::string& id : connectedConnectorIDs()) {
    if (!joined.empty()) joined += ",";
    joined += id;
  }
  return joined;
}

std::vector<std::string> AppModel::unconnectedMasterKeyConnectorIDs() const {
  const std::set<std::string> connected = connectedConnectorIDs();
  std::vector<std::string> unconnected;
  // The loop keeps the returned temporary vector alive, so its strings can be moved out. Example:
  // field "github,notion" with only github connected gives [notion].
  for (std::string& id : requestedMasterKeyConnectorIDs()) {
    if (!connected.contains(id)) unconnected.push_back(std::move(id));
  }
  return unconnected;
}

bool AppModel::canCreateMasterKey() const { return masterKeyCreateBlocker().empty(); }

std::string AppModel::masterKeyCreateBlocker() const {
  // Checks run in this order and the first that fails is the message; an empty string means
  // creation may go ahead, which is all canCreateMasterKey tests.
  if (!serviceHealthyAndVerified()) {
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
  // Example: unconnected [notion, slack] gives "Connect notion, slack before granting it to an
  // agent."
  return "Connect " + names + " before granting it to an agent.";
}

// --- Creation

QCoro::Task<void> AppModel::createMasterKey() { return asCommand(createMasterKeySteps()); }

QCoro::Task<void> AppModel::createMasterKeySteps() {
  // A second call while one is running returns without a message.
  if (isCreatingMasterKey()) co_return;
  if (!canCreateMasterKey()) {
    statusMessage = masterKeyCreateBlocker();
    co_return;
  }
  // alive lets each step after a suspension tell whether the model still exists before touching
  // it.
  const Alive alive(*this);
  isCreatingMasterKey = true;
  // Cleared on every way out, after the refresh where there is one.
  const auto endCreation = qScopeGuard([this, alive] {
    if (alive) isCreatingMasterKey = false;
  });
  statusMessage = std::string(Text::creating);

  std::vector<std::string> granted = requestedMasterKeyConnectorIDs();
  // An empty form field means every connected app is granted.
  if (granted.empty()) granted = commaSeparatedItems(suggestedMasterKeyConnectorIDs());
  if (granted.empty()) {
    statusMessage = std::string(Text::nothingToGrant);
    co_return;
  }
  // The form as held: the agent id is not trimmed, and only an empty name falls back.
  const std::string agentID = newMasterKeyAgentID();
  // Example: agent "codex" with an empty name field sends the name "codex".
  JSONObject body{{"agentId", agentID},
                  {"name", newMasterKeyName().empty() ? agentID : newMasterKeyName()},
                  {"connectorIds", JSON(granted)},
                  {"maxRisk", newMasterKeyMaxRisk()}};
  // The progress text is up already; the refresh comes once the key is stored.
  Request<CreatedMasterKeyResponse> creation{
      .progress = {},
      .send =
          [this, body] {
            return decodedCreation(
                client.postJSON(brokerURL(), QStringLiteral("/v1/master-keys"), body, operatorHeaders()));
          },
      .wording = FailureWording::friendly,
      .refreshAfter = false};
  QCoro::Task<std::optional<CreatedMasterKeyResponse>> request = runRequest(std::move(creation));
  std::optional<CreatedMasterKeyResponse> created = co_await std::move(request);
  // The guard still clears isCreatingMasterKey on this early return.
  if (!alive || !created) co_return;

  // The broker's key exists from here on, whatever happens to the local copy.
  const auto key = std::make_shared<const SecretBytes>(std::move(created->key));
  const std::string recordID = created->record.id;
  createdMasterKey = key;
  createdMasterKeyRecordID = recordID;
  // The agent the broker recorded, not the form's.
  createdMasterKeyProfile = AgentProfileName::forAgentID(created->record.agentId);
  const std::string profile = createdMasterKeyProfile();

  QCoro::Task<std::optional<CreatedKeyStorage>> storing =
      storeAndVerifyCreatedMasterKey(key, profile, WhenNoKeyHeld::clearVerified);
  const std::optional<CreatedKeyStorage> stored = co_await std::move(storing);
  if (!alive || !stored) co_return;
  // Three outcomes: the store failed (failure set), it saved and read back the key (held), or it
  // saved nothing readable.
  if (stored->failure) {
    statusMessage = "Created " + recordID + ", but the local setup profile did not save: " + *stored->failure;
  } else if (stored->held) {
    statusMessage = "Created and saved setup profile " + profile + " in the local vault.";
  } else {
    statusMessage = "Created " + recordID +
                    ", but the setup profile did not verify. Click Save Setup Profile before copying agent setup.";
  }
  // Runs for every outcome that reached here, including a failed local save, since the broker now
  // holds the new key.
  co_await refresh();
}

// Returns nullopt only when the model is gone after the store; otherwise a failure text or the
// read-back result, after recordCreatedKeyStorage has updated the model.
QCoro::Task<std::optional<AppModel::CreatedKeyStorage>> AppModel::storeAndVerifyCreatedMasterKey(
    std::shared_ptr<const SecretBytes> key, std::string profile, WhenNoKeyHeld whenNoKeyHeld) {
  const Alive alive(*this);
  QCoro::Task<Outcome<bool>> storing =
      attempt(runAgentProfileStore<bool>(storeKeyThenCheck(key, profile)), FailureWording::friendly);
  const Outcome<bool> held = co_await std::move(storing);
  if (!alive) co_return std::nullopt;
  // A failed store reaches recordCreatedKeyStorage as nullopt, which clears the verified flag
  // whatever whenNoKeyHeld says.
  recordCreatedKeyStorage(key, held ? std::optional<bool>(*held) : std::nullopt, whenNoKeyHeld);
  if (!held) co_return CreatedKeyStorage{.failure = held.failure()};
  co_return CreatedKeyStorage{.failure = std::nullopt, .held = *held};
}

void AppModel::recordCreatedKeyStorage(const std::shared_ptr<const SecretBytes>& key, std::optional<bool> held,
                                       WhenNoKeyHeld whenNoKeyHeld) {
  if (!held) {
    createdMasterKeyProfileVerified = false;
  } else if (*held) {
    // A key that changed meanwhile is not the one stored, and may be the only copy of another.
    if (createdMasterKey() == key) createdMasterKey = nullptr;
    createdMasterKeyProfileVerified = true;
  } else if (whenNoKeyHeld == WhenNoKeyHeld::clearVerified) {
    createdMasterKeyProfileVerified = false;
  }
}

// --- Setup profile

QCoro::Task<void> AppModel::storeCreatedMasterKeyProfile() { return asCommand(storeCreatedMasterKeyProfileSteps()); }

QCoro::Task<void> AppModel::storeCreatedMasterKeyProfileSteps() {
  if (!createdMasterKey()) {
    statusMessage = std::string(Text::createFirst);
    co_return;
  }
  const RunningAction running(*this, std::string(HandoffActionKeys::saveProfile));
  // The field keeps what was typed; only the store sees the trimmed name.
  const std::string profile = trimmed(createdMasterKeyProfile());
  if (profile.empty()) {
    statusMessage = std::string(Text::nameBeforeSaving);
    co_return;
  }
  QCoro::Task<std::optional<CreatedKeyStorage>> storing =
      storeAndVerifyCreatedMasterKey(createdMasterKey(), profile, WhenNoKeyHeld::keepVerified);
  const std::optional<CreatedKeyStorage> stored = co_await std::move(storing);
  if (!stored) co_return;
  if (stored->failure) {
    // A store failure goes through fail rather than only the status line.
    fail(*stored->failure);
  } else if (stored->held) {
    statusMessage = "Stored and verified profile " + profile + " in the local vault.";
  } else {
    statusMessage = std::string(Text::storageDidNotVerify);
  }
}

QCoro::Task<bool> AppModel::verifyCreatedMasterKeyProfile() { return asCommand(verifyCreatedMasterKeyProfileSteps()); }

QCoro::Task<bool> AppModel::verifyCreatedMasterKeyProfileSteps() {
  // Trimmed as the save trims, so " my-profile " is checked as "my-profile".
  const std::string profile = trimmed(createdMasterKeyProfile());
  if (profile.empty()) {
    statusMessage = std::string(Text::nameBeforeVerifying);
    co_return false;
  }
  const Alive alive(*this);
  QCoro::Task<Outcome<bool>> check =
      attempt(runAgentProfileStore<bool>(profileStoreHoldsKey(profile)), FailureWording::friendly);
  const Outcome<bool> held = co_await std::move(check);
  if (!alive) co_return false;
  // A failed check clears the flag: the profile is not known to hold the key.
  if (!held) {
    createdMasterKeyProfileVerified = false;
    fail(held.failure());
    co_return false;
  }
  createdMasterKeyProfileVerified = *held;
  statusMessage =
      *held ? "Verified profile " + profile + " in the local vault" : "No local setup profile found for " + profile;
  // Returns the flag just set, so a caller gets false both for a failed check and for a missing
  // profile.
  co_return createdMasterKeyProfileVerified();
}

void AppModel::copyCreatedMasterKey() {
  // Nothing to copy once a stored key has been dropped from view or cleared.
  if (!createdMasterKey()) return;
  const std::string_view key = createdMasterKey()->text();
  collaborators_.clipboard->replaceText(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), true);
  statusMessage = std::string(Text::keyCopied);
}

void AppModel::clearCreatedMasterKey() {
  // Drops only the model's reference; a store still running keeps its own copy through its shared
  // pointer.
  createdMasterKey = nullptr;
  statusMessage = std::string(Text::keyCleared);
}

}  // namespace orv
