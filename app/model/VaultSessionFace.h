#pragma once

#include "app/broker/KeychainTrustRecords.h"
#include "app/broker/ServiceRecords.h"
#include "app/model/FormFields.h"
#include "core/VaultUnlockMethod.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>

namespace orv {

// The model's face for the vault and the operator session: the session, the unlock (password,
// hardware-sealed), the first-run unlock offer, backup and restore, and legacy keychain trust.
class VaultSessionFace : public BackupFields {
 public:
  Observable<OperatorStatus> operatorStatus{*this, "operatorStatus", OperatorStatus{}};
  // Empty: no session.
  Observable<std::string> operatorSessionID{*this, "operatorSessionID", ""};
  Observable<std::string> vaultStatus{*this, "vaultStatus", "Locked"};
  Observable<KeychainTrustStatusResponse> keychainTrustStatus{*this, "keychainTrustStatus",
                                                              KeychainTrustStatusResponse::empty};
  Observable<std::string> keychainTrustMessage{*this, "keychainTrustMessage", ""};
  Observable<bool> keychainTrustRepairInProgress{*this, "keychainTrustRepairInProgress", false};
  Observable<bool> operatorUnlockInProgress{*this, "operatorUnlockInProgress", false};
  Observable<bool> operatorPassphraseRequired{*this, "operatorPassphraseRequired", false};
  Observable<bool> shouldOfferTouchIDSetup{*this, "shouldOfferTouchIDSetup", false};
  Observable<bool> secureEnclaveUnlockInProgress{*this, "secureEnclaveUnlockInProgress", false};
  Observable<std::optional<std::string>> secureEnclaveUnlockFeedback{*this, "secureEnclaveUnlockFeedback",
                                                                     std::nullopt};
  Observable<bool> secureEnclaveUnlockFeedbackIsError{*this, "secureEnclaveUnlockFeedbackIsError", false};

  // --- Commands.
  // Drops the session and what was loaded with it; nothing is sent to the broker.
  virtual void lockOperatorSession() = 0;
  // The plain unlock: starts the service when the broker is not healthy (and unlocks nothing then),
  // else opens a session by the broker's unlock method and refreshes. Ignored while one runs; a
  // broker that wants the vault password sets `operatorPassphraseRequired`.
  virtual QCoro::Task<void> unlockOperatorSession() = 0;
  // Puts the broker's encrypted backup, under `backupPassphrase`, into `backupPayload` as
  // pretty-printed JSON with sorted keys. A failure leaves `backupPayload` as it was.
  virtual QCoro::Task<void> exportBackup() = 0;
  // Sends the JSON in `backupPayload` with `backupPassphrase` to the broker; nothing is sent when
  // the payload is not a JSON object or array. Neither field is changed.
  virtual QCoro::Task<void> restoreBackup() = 0;
  // Turns hardware-sealed unlock on: seals the plain unlock file, proves the sealed copy by opening it
  // under a real prompt, and only then removes the plain file, records the choice and restarts the
  // service so that it runs sealed. Reports through the three secureEnclaveUnlock properties and the
  // status line; a failure leaves the plain file and the recorded choice as they were.
  virtual QCoro::Task<void> enableSecureEnclaveUnlock() = 0;
  // Turns it off: removes the sealed copy and its key handle and records the choice; the service keeps
  // its mode until it is started again. Never throws; a sealed copy that cannot be removed is
  // reported and leaves the handle and the recorded choice as they were.
  virtual QCoro::Task<void> disableSecureEnclaveUnlock() = 0;
  // The first-run unlock offer's answers. "Enable" records that the offer was answered and clears it
  // before turning hardware-sealed unlock on, so a failure still counts as an answer. "Not now"
  // records the answer and clears the offer. Closing the offer unanswered does the same, unless a
  // choice was recorded already.
  virtual QCoro::Task<void> enableTouchIDFromFirstRunPrompt() = 0;
  virtual void declineUnlockOffer() = 0;
  virtual void dismissUnlockOffer() = 0;
  // The legacy keychain repair of the approval card: re-trusts the operator unlock item; outside
  // legacy mode or without a ready service it only sets its message.
  virtual QCoro::Task<void> repairOperatorKeychainTrust() = 0;
  // The keychain section's check and its repair of every item; the same gates, and one repair of
  // either kind at a time. Results go to `keychainTrustMessage`; a failure keeps the stored status.
  virtual QCoro::Task<void> refreshKeychainTrustStatus() = 0;
  virtual QCoro::Task<void> repairKeychainTrust() = 0;
  // Copies the stored trust record as sorted, pretty-printed JSON (it holds no secret); outside
  // legacy mode it copies nothing.
  virtual void copyKeychainDiagnostics() = 0;

  // Operations whose failure the calling screen shows. They report progress on the status line and
  // throw the error unchanged: a BrokerClientError keeps its status and message, which the screens
  // translate. A password is trimmed and then lives only in locals and request bodies.
  // First run: encrypts the vault with the password and opens a session with it. The rules are
  // checked before anything is sent.
  virtual QCoro::Task<void> setupVaultPassphrase(std::string passphrase, std::string confirm) = 0;
  // Opens a session with the password, then unlocks the vault with it.
  virtual QCoro::Task<void> unlockVaultPassphrase(std::string passphrase) = 0;
  // Forgets the session, the lists and the unlock-mode choices, and has the service wipe and
  // reinstall its state; the model then expects a new vault password. A failure is also shown on
  // the status line; what was cleared stays cleared. Returns at once while a reset runs.
  virtual QCoro::Task<void> resetLocalVaultForForgottenPassword() = 0;

  // --- Accessors.
  // How this computer can confirm its owner now (asked afresh on every read).
  virtual VaultUnlockMethod availableUnlockMethod() const = 0;
  // Whether the legacy keychain mode is switched on in this process's environment (read afresh).
  virtual bool legacyKeychainEnabled() const = 0;
  // The broker protects the operator with the legacy keychain unlock, whatever the legacy switch says.
  bool operatorUsesLegacyKeychain() const { return operatorStatus().usesLegacyKeychain(); }
  // Whether this computer has a hardware key store that can seal the unlock secret (asked afresh).
  virtual bool sealedUnlockSupported() const = 0;
  // Whether the sealed unlock is turned on: the recorded choice, read afresh.
  virtual bool sealedUnlockEnabled() const = 0;
  // The broker waits for the legacy keychain unlock, which only explicit legacy mode offers.
  virtual bool needsMacOSApproval() const = 0;
  virtual std::string operatorUnlockPromptMessage(const OperatorStatus& status) const = 0;
  virtual bool operatorUnlocked() const = 0;
  virtual bool operatorLocked() const = 0;
  virtual std::string keychainApprovalGuidance() const = 0;
  // Where the operator unlock secret lies, for the broker's unlock method.
  virtual std::string localVaultSummary() const = 0;
  // The legacy keychain items as the last trust answer lists them.
  virtual std::string keychainTrustSummary() const = 0;
  // The display text of a failure.
  virtual std::string friendlyErrorMessage(const std::exception& error) const = 0;

 protected:
  ~VaultSessionFace() = default;
};

}  // namespace orv
