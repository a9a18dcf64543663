#include "app/model/AppModel.h"

#include "core/OperatorSessionRules.h"
#include "support/JSON.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace {

const std::string operatorItemID = "operator-bootstrap";

}  // namespace

std::string AppModel::keychainApprovalGuidance() const {
  if (operatorStatus().enabled && operatorStatus().unlockMethod == localFileUnlockMethod) {
    return "Unlock the vault from the local owner-only file. No macOS password prompt is expected.";
  }
  if (legacyKeychainEnabled()) {
    return "The first time, macOS may ask for your login password. Choose Always Allow so Orvane won't ask again.";
  }
  return "This install is still reporting the legacy macOS unlock backend. Repair & Restart migrates the local "
         "service back to ORV's owner-only local vault.";
}

QCoro::Task<void> AppModel::repairOperatorKeychainTrust() {
  if (!legacyKeychainEnabled()) {
    keychainTrustMessage = "Legacy unlock repair is disabled. Use Repair & Restart to restore the local vault path.";
    co_return;
  }
  if (!brokerHealthReady() || !brokerIdentityVerified()) {
    keychainTrustMessage = "Turn on Orvane before repairing legacy unlock trust";
    co_return;
  }
  if (keychainTrustRepairInProgress()) co_return;
  const Alive alive(*this);
  keychainTrustRepairInProgress = true;
  keychainTrustMessage = "Repairing the legacy macOS unlock item";

  // The trust calls carry no session header: they serve the unlock that comes before a session.
  QCoro::Task<QByteArray> request = client.postJSON(brokerURL(), QStringLiteral("/v1/local/keychain/repair-trust"),
                                                    JSONObject{{"targets", JSON::array({operatorItemID})}});
  std::optional<KeychainTrustStatusResponse> answer;
  std::string failure;
  try {
    const QByteArray bytes = co_await std::move(request);
    answer = decodeJSON<KeychainTrustStatusResponse>(std::string_view(bytes.constData(), size_t(bytes.size())));
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return;
  if (answer) {
    keychainTrustStatus = *answer;
    std::optional<std::string> itemStatus;
    if (answer->repairResults) {
      for (const KeychainTrustRepairItemResult& result : *answer->repairResults) {
        if (result.id == operatorItemID) {
          itemStatus = result.status;
          break;
        }
      }
    }
    if (!itemStatus) {
      keychainTrustMessage = answer->ok ? "Legacy unlock trust looks ready" : "Legacy unlock trust needs attention";
    } else if (*itemStatus == "repaired") {
      keychainTrustMessage = "Unlock trust repaired. Choose Always Allow if macOS asks once more.";
    } else if (*itemStatus == "missing") {
      keychainTrustMessage = "No unlock item to repair yet. It appears after you first unlock the vault.";
    } else {
      keychainTrustMessage = "Unlock trust repair needs attention. Try unlocking the vault again.";
    }
  } else {
    keychainTrustMessage = failure;
  }
  keychainTrustRepairInProgress = false;
}

}  // namespace orv
