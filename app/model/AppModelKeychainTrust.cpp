/*
 * Reads and repairs trust for the legacy macOS unlock items through the local broker, and turns
 * the model's vault and trust state into user-facing lines. The check and both repairs end in
 * receiveKeychainTrust, which stores a successful answer in keychainTrustStatus and sets
 * keychainTrustMessage through a reading function the caller picks; a failure replaces only the
 * message. Each call stops early with its own message when legacy unlock is disabled or the
 * service is not healthy and verified. The two repairs share keychainTrustRepairInProgress, so a
 * repair asked for while one runs does nothing.
 */
#include "app/model/ModelOperation.h"

#include "core/OperatorSessionRules.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace {

// Sent as the single repair target by repairOperatorKeychainTrust, and the id operatorItemReading
// looks for among the repair results.
const std::string operatorItemID = "operator-bootstrap";
const QString trustStatusPath = QStringLiteral("/v1/local/keychain/trust-status");
const QString repairTrustPath = QStringLiteral("/v1/local/keychain/repair-trust");

namespace Text {
constexpr std::string_view trustReady = "Legacy unlock trust looks ready";
constexpr std::string_view trustNeedsAttention = "Legacy unlock trust needs attention";
constexpr std::string_view repairDisabled =
    "Legacy unlock repair is disabled. Use Repair & Restart to restore the local vault path.";
constexpr std::string_view repairNeedsService = "Turn on Orvane before repairing legacy unlock trust";
constexpr std::string_view ownerOnlyVault =
    "ORV is using its owner-only local vault. No macOS credential prompt is needed.";
}  // namespace Text

std::string okReading(const KeychainTrustStatusResponse& answer) {
  return std::string(answer.ok ? Text::trustReady : Text::trustNeedsAttention);
}

// The operator item's own result when the answer has one, else the answer's overall verdict.
std::string operatorItemReading(const KeychainTrustStatusResponse& answer) {
  if (answer.repairResults) {
    for (const KeychainTrustRepairItemResult& result : *answer.repairResults) {
      // Only the first result with the operator id is read; any status other than repaired or
      // missing reads as needing attention.
      if (result.id != operatorItemID) continue;
      if (result.status == "repaired") return "Unlock trust repaired. Choose Always Allow if macOS asks once more.";
      if (result.status == "missing")
        return "No unlock item to repair yet. It appears after you first unlock the vault.";
      return "Unlock trust repair needs attention. Try unlocking the vault again.";
    }
  }
  return okReading(answer);
}

std::string allItemsReading(const KeychainTrustStatusResponse& answer) {
  return answer.ok ? "Legacy unlock trust repaired" : "Legacy unlock trust repair needs attention";
}

// Turns the repair's raw reply into the same response type the check returns, so both can share
// receiveKeychainTrust.
QCoro::Task<KeychainTrustStatusResponse> decodedTrust(QCoro::Task<QByteArray> posted) {
  const QByteArray bytes = co_await std::move(posted);
  co_return decodeJSON<KeychainTrustStatusResponse>(std::string_view(bytes.constData(), size_t(bytes.size())));
}

}  // namespace

std::string AppModel::keychainApprovalGuidance() const {
  // The local-file method outranks the legacy setting: with the operator enabled and that method
  // set, the macOS prompt advice is never shown.
  if (operatorStatus().enabled && operatorStatus().unlockMethod == localFileUnlockMethod) {
    return "Unlock the vault from the local owner-only file. No macOS password prompt is expected.";
  }
  if (legacyKeychainEnabled()) {
    return "The first time, macOS may ask for your login password. Choose Always Allow so Orvane won't ask again.";
  }
  return "This install is still reporting the legacy macOS unlock backend. Repair & Restart migrates the local "
         "service back to ORV's owner-only local vault.";
}

std::string AppModel::localVaultSummary() const {
  const OperatorStatus& status = operatorStatus();
  // Checked in order: legacy backend first, then Secure Enclave, then the owner-only vault.
  if (status.usesLegacyKeychain()) {
    return legacyKeychainEnabled()
               ? "Legacy macOS unlock is enabled for this environment."
               : "Legacy macOS unlock is disabled; use Repair & Restart to return to the local vault.";
  }
  if (status.unlockMethod == secureEnclaveUnlockMethod) {
    return "Your operator unlock secret is sealed in this Mac's Secure Enclave and released with " +
           std::string(availableUnlockMethod().methodPhrase()) + ".";
  }
  // The owner-only line shows when the operator is off or a session is already open; only an
  // enabled operator still waiting for a session gets the ready-for-unlock line.
  if (!status.enabled || !operatorSessionID().empty()) return std::string(Text::ownerOnlyVault);
  return "Local vault is ready for unlock from ORV's owner-only state file.";
}

std::string AppModel::keychainTrustSummary() const {
  if (!legacyKeychainEnabled()) {
    if (operatorUsesLegacyKeychain()) {
      return "Legacy macOS unlock is disabled. Repair & Restart the local service to use ORV's local vault.";
    }
    return "ORV is using the owner-only local vault. Legacy unlock repair controls are hidden.";
  }
  const KeychainTrustStatusResponse& trust = keychainTrustStatus();
  if (!trust.keychainEnabled) return "Legacy unlock trust will appear after the local service is running.";
  // Unavailable items win over present ones: with two unavailable and five present, the line
  // reports 2 and says nothing of presence.
  const auto unavailable = std::ranges::count_if(
      trust.items, [](const KeychainTrustItemStatus& item) { return item.status == "unavailable"; });
  if (unavailable > 0) {
    return std::to_string(unavailable) +
           " legacy unlock item needs attention. Repair access, then unlock the vault again.";
  }
  const auto present =
      std::ranges::count_if(trust.items, [](const KeychainTrustItemStatus& item) { return item.present; });
  if (present == 0)
    return "No ORV legacy unlock items found yet. They will appear after setup creates the local vault.";
  // Plural for every count but one: 1 gives "item", 3 gives "items".
  return std::to_string(present) + " ORV legacy unlock item" + (present == 1 ? "" : "s") +
         " found. The app and helper are trusted for the current install.";
}

QCoro::Task<void> AppModel::receiveKeychainTrust(QCoro::Task<KeychainTrustStatusResponse> request,
                                                 KeychainTrustReading reading) {
  // Taken before the await: if the model is destroyed while the request runs, nothing below is
  // written.
  const Alive alive(*this);
  const Outcome<KeychainTrustStatusResponse> answer = co_await attempt(std::move(request), FailureWording::friendly);
  if (!alive) co_return;
  if (!answer) {
    // The last good answer stays.
    keychainTrustMessage = answer.failure();
    co_return;
  }
  keychainTrustStatus = *answer;
  // The caller's reading picks the text, so one answer can read as a check result or a repair
  // result.
  keychainTrustMessage = reading(*answer);
}

QCoro::Task<void> AppModel::refreshKeychainTrustStatus() {
  if (!legacyKeychainEnabled()) {
    keychainTrustMessage = "Legacy unlock is disabled in this build. ORV uses the local vault.";
    co_return;
  }
  if (!serviceHealthyAndVerified()) {
    keychainTrustMessage = "Turn on Orvane before checking legacy unlock status";
    co_return;
  }
  // Held across the await below, so the check shows as running until the answer is stored.
  const RunningAction checking(*this, "checkKeychain");
  // The trust calls carry no session header: they serve the unlock that comes before a session.
  QCoro::Task<KeychainTrustStatusResponse> request =
      unguardedClient.get<KeychainTrustStatusResponse>(brokerURL(), trustStatusPath);
  co_await receiveKeychainTrust(std::move(request), okReading);
}

QCoro::Task<void> AppModel::repairOperatorKeychainTrust() {
  return runKeychainTrustRepair("Repairing the legacy macOS unlock item",
                                JSONObject{{"targets", JSON::array({operatorItemID})}}, operatorItemReading);
}

QCoro::Task<void> AppModel::repairKeychainTrust() {
  return runKeychainTrustRepair("Repairing legacy unlock trust from the recovery action",
                                JSONObject{{"repairAll", true}}, allItemsReading);
}

QCoro::Task<void> AppModel::runKeychainTrustRepair(std::string progress, JSONObject body,
                                                   KeychainTrustReading reading) {
  if (!legacyKeychainEnabled()) {
    keychainTrustMessage = std::string(Text::repairDisabled);
    co_return;
  }
  if (!serviceHealthyAndVerified()) {
    keychainTrustMessage = std::string(Text::repairNeedsService);
    co_return;
  }
  // Both repairs share the flag: one repair at a time, of either kind.
  if (keychainTrustRepairInProgress()) co_return;
  const Alive alive(*this);
  // Raised only after both gates and the in-progress test pass, so an early return never leaves
  // the flag up.
  keychainTrustRepairInProgress = true;
  keychainTrustMessage = std::move(progress);

  // No header, as for the check.
  QCoro::Task<KeychainTrustStatusResponse> request =
      decodedTrust(unguardedClient.postJSON(brokerURL(), repairTrustPath, std::move(body)));
  co_await receiveKeychainTrust(std::move(request), reading);
  if (!alive) co_return;
  // Cleared after success and failure alike, since receiveKeychainTrust takes any failure into the
  // message instead of passing it on.
  keychainTrustRepairInProgress = false;
}

void AppModel::copyKeychainDiagnostics() {
  if (!legacyKeychainEnabled()) {
    statusMessage = "Legacy unlock diagnostics are hidden because ORV is using the local vault";
    return;
  }
  // Encoding and writing run inside attempt, so an error there goes to fail and nothing reaches
  // the clipboard.
  const Outcome<std::string> text = attempt<std::string>(
      [this] { return writeJSON(keychainTrustStatus().encode(), prettySortedJSON); }, FailureWording::friendly);
  if (!text) {
    fail(text.failure());
    return;
  }
  // The trust record holds paths, item labels, statuses and dates, never a secret: an ordinary copy.
  collaborators_.clipboard->replaceText(QString::fromStdString(*text));
  statusMessage = "Redacted legacy unlock diagnostics copied";
}

}  // namespace orv
