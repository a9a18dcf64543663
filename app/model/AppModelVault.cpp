#include "app/model/BrokerAnswers.h"
#include "app/model/ModelOperation.h"
#include "app/model/Outcome.h"
#include "app/model/ServiceConditions.h"
#include "app/model/VaultPassphraseRules.h"
#include "app/service/UnlockModePreferences.h"
#include "app/session/OperatorSessionCalls.h"
#include "core/OperatorSessionRules.h"
#include "core/ServiceStatusCheck.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"

#include <QScopeGuard>

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

namespace orv {

namespace {

namespace Text {
constexpr std::string_view checkingUnlock = "Checking Orvane unlock";
constexpr std::string_view unlockNotRequired = "ORV unlock is not required on this Mac";
constexpr std::string_view settingUpVault = "Setting up your encrypted vault";
constexpr std::string_view vaultSetUp = "Vault encrypted and unlocked";
constexpr std::string_view unlockingVault = "Unlocking your encrypted vault";
constexpr std::string_view vaultUnlocked = "Vault unlocked";
constexpr std::string_view resettingVault = "Resetting local ORV vault";
constexpr std::string_view vaultReset = "Local ORV vault reset. Create a new ORV password to continue.";
constexpr std::string_view exportingBackup = "Exporting encrypted backup";
constexpr std::string_view backupExported = "Encrypted backup exported";
constexpr std::string_view restoringBackup = "Restoring encrypted backup";
constexpr std::string_view backupNotContainer = "The backup must be a JSON object or array.";
}  // namespace Text

// Session labels of the password mints, so the broker can tell them from the unlock-secret mint.
constexpr std::string_view setupSessionLabel = "mac-app-vault-setup";
constexpr std::string_view unlockSessionLabel = "mac-app-vault-unlock";
constexpr std::string_view backupNote = "Mac app export";

const std::string resetActionKey = "resetLocalVault";
const std::string exportActionKey = "exportBackup";
const std::string restoreActionKey = "restoreBackup";

std::string_view bytesOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A backup as the broker writes it and takes it back: a JSON object or array, never a bare value.
JSON parseBackup(std::string_view bytes) {
  JSON value = parseJSON(bytes);
  if (!value.is_object() && !value.is_array()) throw JSONDecodingError(std::string(Text::backupNotContainer));
  return value;
}

// The exported backup as the export shows it: pretty-printed JSON with sorted keys. What the reader
// throws counts as the request's failure.
QCoro::Task<std::string> prettyBackup(QCoro::Task<QByteArray> request) {
  const QByteArray answer = co_await std::move(request);
  co_return writeJSON(parseBackup(bytesOf(answer)), prettySortedJSON);
}

}  // namespace

// --- Unlock with the unlock secret

QCoro::Task<void> AppModel::unlockOperatorSession() { return asCommand(unlockOperatorSessionSteps()); }

QCoro::Task<void> AppModel::unlockOperatorSessionSteps() {
  if (operatorUnlockInProgress()) co_return;
  if (!brokerHealthReady()) {
    // The user unlocks once the service runs; the start guards itself against a second start.
    co_await installOrStartSteps();
    co_return;
  }
  const Alive alive(*this);
  operatorUnlockInProgress = true;
  // Set last on every way out, after the status line.
  const auto endUnlock = qScopeGuard([this, alive] {
    if (alive) operatorUnlockInProgress = false;
  });
  statusMessage = std::string(Text::checkingUnlock);

  const Outcome<bool> opened = co_await attempt(openOperatorSessionSteps(), FailureWording::friendly);
  if (!alive) co_return;
  if (!opened) {
    if (opened.readError<std::exception>(isOperatorPassphraseRequired).value_or(false)) {
      operatorPassphraseRequired = true;
      statusMessage = std::string(OperatorSessionText::passphraseNeeded);
      co_return;
    }
    fail(opened.failure());
    co_return;
  }
  if (*opened) co_await refreshSteps();
}

QCoro::Task<bool> AppModel::openOperatorSessionSteps() {
  const Alive alive(*this);
  const OperatorStatus status =
      co_await unguardedClient.get<OperatorStatus>(brokerURL(), QStringLiteral("/v1/operator/status"));
  if (!alive) co_return false;
  operatorStatus = status;
  if (!status.enabled) {
    statusMessage = std::string(Text::unlockNotRequired);
    co_return false;
  }
  statusMessage = operatorUnlockPromptMessage(status);
  co_await ensureOperatorSession(status);
  co_return true;
}

// --- Vault password

QCoro::Task<void> AppModel::setupVaultPassphrase(std::string passphrase, std::string confirm) {
  const std::string password = VaultPassphraseRules::checkedNewPassphrase(passphrase, confirm);
  const Alive alive(*this);
  statusMessage = std::string(Text::settingUpVault);

  const OperatorStatus status =
      co_await unguardedClient.get<OperatorStatus>(brokerURL(), QStringLiteral("/v1/operator/status"));
  if (!alive) co_return;
  operatorStatus = status;
  const BrokerClient::Headers headers = co_await firstRunVaultSetupHeaders(status);
  if (!alive) co_return;
  JSONObject body{{"passphrase", password}};
  requireBrokerListenersOurs();
  co_await client.postJSON(brokerURL(), QStringLiteral("/v1/vault/setup"), std::move(body), headers);
  if (!alive) co_return;
  const OperatorSessionResponse session =
      co_await mintOperatorSessionWithPassphrase(password, std::string(setupSessionLabel));
  if (!alive) co_return;

  operatorSessionID = session.sessionId;
  vaultStatus = std::string(BrokerAnswers::unlockedVaultWord);
  statusMessage = std::string(Text::vaultSetUp);
  co_await refreshSteps();
}

QCoro::Task<void> AppModel::unlockVaultPassphrase(std::string passphrase) {
  const std::string password = VaultPassphraseRules::checkedUnlockPassphrase(passphrase);
  const Alive alive(*this);
  statusMessage = std::string(Text::unlockingVault);

  // The session first: a refused password never reaches the vault call. A failed vault call keeps
  // the session.
  const OperatorSessionResponse session =
      co_await mintOperatorSessionWithPassphrase(password, std::string(unlockSessionLabel));
  if (!alive) co_return;
  JSONObject body{{"passphrase", password}};
  requireBrokerListenersOurs();
  co_await client.postJSON(brokerURL(), QStringLiteral("/v1/vault/unlock"), std::move(body),
                           operatorHeaders(session.sessionId));
  if (!alive) co_return;

  operatorSessionID = session.sessionId;
  vaultStatus = std::string(BrokerAnswers::unlockedVaultWord);
  statusMessage = std::string(Text::vaultUnlocked);
  co_await refreshSteps();
}

QCoro::Task<OperatorSessionResponse> AppModel::mintOperatorSessionWithPassphrase(std::string passphrase,
                                                                                 std::string label) {
  const Alive alive(*this);
  const uint64_t generation = brokerAddressGeneration;
  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!alive) co_return OperatorSessionResponse{};
  if (!verified) throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);

  JSONObject body{{"label", std::move(label)}, {"passphrase", std::move(passphrase)}};
  requireBrokerListenersOurs();
  const QByteArray answer =
      co_await client.postJSON(brokerURL(), QStringLiteral("/v1/operator/session"), std::move(body));
  OperatorSessionResponse session = decodeJSON<OperatorSessionResponse>(bytesOf(answer));
  if (!alive) co_return session;
  // Minted at an address the window has since left: not kept for the new one.
  if (generation != brokerAddressGeneration) {
    throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  }
  operatorSessionID = session.sessionId;
  operatorPassphraseRequired = false;
  co_return session;
}

QCoro::Task<BrokerClient::Headers> AppModel::firstRunVaultSetupHeaders(OperatorStatus status) {
  const Alive alive(*this);
  // Whichever headers follow, the setup call carries the new password, so even a held session or
  // a broker that requires none does not excuse a listener that fails the check.
  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!alive) co_return BrokerClient::Headers{};
  if (!verified) throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);

  if (!operatorSessionID().empty()) co_return operatorHeaders();
  if (!status.enabled) co_return BrokerClient::Headers{};
  const std::optional<SecretBytes> secret = co_await operatorBootstrapSecret(status);
  if (!alive) co_return BrokerClient::Headers{};
  // One text for every unlock method: at first run the plain file is where the secret should be.
  if (!secret || secret->empty()) {
    throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::localFileMissing);
  }
  co_return OperatorSessionCalls::operatorBootstrapHeaders(*secret);
}

// --- Forgotten-password reset

QCoro::Task<void> AppModel::resetLocalVaultForForgottenPassword() {
  if (runningActions().contains(resetActionKey)) co_return;
  const Alive alive(*this);
  const std::shared_ptr<LocalServiceRunner> runner = localService;
  const RunningAction running(*this, resetActionKey);
  statusMessage = std::string(Text::resettingVault);

  cancelBrokerListenerHandoffWatchdog();
  operatorSessionID = "";
  operatorPassphraseRequired = false;
  brokerIdentityVerified = false;
  localServiceBrokerListeningObserved = false;
  emptySessionBoundLists();
  connectors = {};
  latestProof = std::nullopt;
  lastAgentHandoffVerification = std::nullopt;
  clearWebFirstRunCompleted();
  collaborators_.preferences->remove(UnlockModePreferences::operatorVaultModeChosen);
  collaborators_.preferences->remove(UnlockModePreferences::operatorSealedEnabled);

  const Outcome<LocalServiceStatus> status = co_await attempt(runner->resetLocalVaultState(), FailureWording::friendly);
  if (!status) {
    if (alive) {
      fail(status.failure());
      localServiceMessage =
          *status.readError<std::exception>([](const std::exception& error) { return std::string(error.what()); });
    }
    // The cleared state stays cleared; the caller shows the failure in its own words.
    std::rethrow_exception(status.error());
  }
  if (!alive) co_return;

  localServiceStatus = *status;
  const bool listening = ServiceConditions::isAnswering(*status);
  localServiceBrokerListeningObserved = listening;
  vaultStatus = std::string(BrokerAnswers::unconfiguredVaultWord);
  localServiceMessage =
      std::string(listening ? ServiceStatusCheck::serviceRunningMessage : ServiceStatusCheck::serviceOffMessage);
  statusMessage = std::string(Text::vaultReset);
  co_await refreshSteps();
}

// --- Backup

QCoro::Task<void> AppModel::exportBackup() { return asCommand(exportBackupSteps()); }

QCoro::Task<void> AppModel::exportBackupSteps() {
  const RunningAction running(*this, exportActionKey);
  // The broker's own words (or the reader's), not the friendly mapping; on failure the last export stays.
  Request<std::string> backup{
      .progress = std::string(Text::exportingBackup),
      .send =
          [this] {
            JSONObject body{{"passphrase", std::string(backupPassphrase().text())}, {"note", std::string(backupNote)}};
            return prettyBackup(
                client.postJSON(brokerURL(), QStringLiteral("/v1/backups/export"), std::move(body), operatorHeaders()));
          },
      .wording = FailureWording::brokerWords,
      .onSuccess =
          [this](std::string& payload) {
            backupPayload = std::move(payload);
            statusMessage = std::string(Text::backupExported);
          }};
  QCoro::Task<std::optional<std::string>> exported = runRequest(std::move(backup));
  co_await std::move(exported);
}

QCoro::Task<void> AppModel::restoreBackup() { return asCommand(restoreBackupSteps()); }

QCoro::Task<void> AppModel::restoreBackupSteps() {
  const RunningAction running(*this, restoreActionKey);
  // A payload that is no backup fails as the reader words it, and nothing is sent.
  Request<QByteArray> restore{.progress = std::string(Text::restoringBackup),
                              .send =
                                  [this] {
                                    // Nested as a JSON value: the broker reads the backup's members, not a string
                                    // holding them.
                                    JSONObject body{{"passphrase", std::string(backupPassphrase().text())},
                                                    {"backup", parseBackup(backupPayload())}};
                                    return client.postJSON(brokerURL(), QStringLiteral("/v1/backups/restore"),
                                                           std::move(body), operatorHeaders());
                                  },
                              .wording = FailureWording::brokerWords};
  QCoro::Task<std::optional<QByteArray>> restored = runRequest(std::move(restore));
  co_await std::move(restored);
}

}  // namespace orv
