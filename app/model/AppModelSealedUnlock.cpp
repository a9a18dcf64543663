#include "app/model/ModelOperation.h"
#include "app/service/UnlockModePreferences.h"
#include "core/OperatorSessionRules.h"
#include "vault/OperatorBootstrap.h"
#include "vault/SealedVault.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

namespace {

namespace Text {
constexpr std::string_view checkingSecret = "Checking local unlock secret\u2026";
constexpr std::string_view noSecureEnclave = "This Mac has no Secure Enclave, so keys can't be hardware-sealed.";
constexpr std::string_view noLocalSecret = "No local unlock secret to seal yet. Turn on the service first.";
constexpr std::string_view verificationMismatch =
    "Sealed unlock verification did not match the original secret. The plaintext copy was kept.";
constexpr std::string_view enabledRestarting = " enabled. Restarting the local service to apply\u2026";
constexpr std::string_view disabling = "Disabling ";
constexpr std::string_view disabledRestart =
    " disabled. Restart the service to apply \u2014 ORV will return to the owner-only local vault.";
constexpr std::string_view couldNotEnable = "Couldn't enable ";
constexpr std::string_view tryAgainInSettings = " \u2014 you can try again in Settings \u2192 Security";
}  // namespace Text

// A worker's result handed back as it was thrown: through the future it would arrive wrapped in
// QUnhandledException.
// Shared, not copied: the future hands its result out by copy.
struct SealedStep {
  std::shared_ptr<const SecretBytes> opened;
  std::exception_ptr error;
};

// Steps 6 and 7 of turning the feature on, off the main thread: sealing may create the hardware key,
// and the prompt waits for the user. The worker holds no part of the model, which may be gone when
// it ends; the presence check and the key backend outlive the model.
SealedStep sealAndReopen(const std::filesystem::path& directory, const std::shared_ptr<const SecretBytes>& secret,
                         const platform::UserPresence* presence, const platform::KeyBackend* backend) {
  try {
    OperatorBootstrap::writeSealed(directory, *secret, *backend);
    std::optional<SecretBytes> opened = OperatorBootstrap::openSealedForVerification(directory, *presence, *backend);
    if (!opened) return {};
    return {std::make_shared<const SecretBytes>(std::move(*opened)), nullptr};
  } catch (...) {
    return {nullptr, std::current_exception()};
  }
}

}  // namespace

std::string AppModel::secureEnclaveUnlockFeatureName() const {
  return std::string(VaultUnlockAuth::availableMethod(*collaborators_.userPresence).featureName());
}

void AppModel::setSecureEnclaveUnlockFeedback(const std::string& message, bool isError) {
  secureEnclaveUnlockFeedback = message;
  secureEnclaveUnlockFeedbackIsError = isError;
  if (isError) {
    fail(message);
  } else {
    statusMessage = message;
  }
}

void AppModel::stopSecureEnclaveUnlock(const std::string& message) {
  setSecureEnclaveUnlockFeedback(message, true);
  secureEnclaveUnlockInProgress = false;
}

QCoro::Task<void> AppModel::enableSecureEnclaveUnlock() {
  const Alive alive(*this);
  secureEnclaveUnlockInProgress = true;
  secureEnclaveUnlockFeedback = std::string(Text::checkingSecret);
  secureEnclaveUnlockFeedbackIsError = false;

  if (!SealedVault::isSupported(*collaborators_.keyBackend)) {
    stopSecureEnclaveUnlock(std::string(Text::noSecureEnclave));
    co_return;
  }
  if (!VaultUnlockAuth::availableMethod(*collaborators_.userPresence).canAuthenticate()) {
    stopSecureEnclaveUnlock(std::string(OperatorSessionText::cannotPrompt));
    co_return;
  }

  // Fixed before anything is written: a status refreshed during the prompt may name another state
  // folder, whose sealed copy a cleanup there would destroy while leaving this attempt's copy behind.
  const std::filesystem::path directory =
      OperatorBootstrap::stateDirectory(localServiceStatus().stateDir, collaborators_.homeDirectory);
  QCoro::Task<Outcome<void>> sealing = attempt(sealOperatorBootstrapSteps(directory), FailureWording::friendly);
  const Outcome<void> sealed = co_await std::move(sealing);
  if (!alive || sealed) co_return;
  OperatorBootstrap::discardSealed(directory);
  stopSecureEnclaveUnlock(sealed.failure());
}

QCoro::Task<void> AppModel::sealOperatorBootstrapSteps(std::filesystem::path directory) {
  const Alive alive(*this);
  std::optional<SecretBytes> secret = co_await readLocalOperatorBootstrap(localServiceStatus().stateDir);
  if (!alive) co_return;
  if (!secret) {
    stopSecureEnclaveUnlock(std::string(Text::noLocalSecret));
    co_return;
  }

  const auto original = std::make_shared<const SecretBytes>(std::move(*secret));
  const QFuture<SealedStep> running =
      QtConcurrent::run(sealAndReopen, directory, original, collaborators_.userPresence, collaborators_.keyBackend);
  const SealedStep step = co_await running;
  if (!alive) co_return;
  if (step.error) std::rethrow_exception(step.error);
  if (!step.opened || OperatorBootstrap::text(*step.opened) != OperatorBootstrap::text(*original)) {
    throw SealedVaultError::userAuthenticationFailed(std::string(Text::verificationMismatch));
  }

  // Proven: only now is the plain copy given up.
  OperatorBootstrap::removeLocal(directory);
  collaborators_.preferences->setValue(UnlockModePreferences::operatorSealedEnabled, true);
  setSecureEnclaveUnlockFeedback(secureEnclaveUnlockFeatureName() + std::string(Text::enabledRestarting), false);
  // The restart gives the service its sealed-unlock switch.
  co_await installOrStartLocalService();
  if (!alive) co_return;
  secureEnclaveUnlockInProgress = false;
}

QCoro::Task<void> AppModel::disableSecureEnclaveUnlock() {
  secureEnclaveUnlockInProgress = true;
  secureEnclaveUnlockFeedback = std::string(Text::disabling) + secureEnclaveUnlockFeatureName() + "\u2026";
  secureEnclaveUnlockFeedbackIsError = false;

  const std::filesystem::path directory =
      OperatorBootstrap::stateDirectory(localServiceStatus().stateDir, collaborators_.homeDirectory);
  const Outcome<void> removed =
      attempt<void>([&directory] { OperatorBootstrap::removeSealed(directory); }, FailureWording::friendly);
  if (!removed) {
    // The sealed copy stays, so its key handle and the recorded choice stay with it.
    stopSecureEnclaveUnlock(removed.failure());
    co_return;
  }
  OperatorBootstrap::discardKeyHandle(directory);
  // Nothing is restarted: the service keeps its mode until it next starts without the sealed switch.
  collaborators_.preferences->setValue(UnlockModePreferences::operatorSealedEnabled, false);
  setSecureEnclaveUnlockFeedback(secureEnclaveUnlockFeatureName() + std::string(Text::disabledRestart), false);
  secureEnclaveUnlockInProgress = false;
}

QCoro::Task<void> AppModel::enableTouchIDFromFirstRunPrompt() {
  const Alive alive(*this);
  // Answered before anything can fail, so the offer is not made again.
  collaborators_.preferences->setValue(UnlockModePreferences::operatorVaultModeChosen, true);
  shouldOfferTouchIDSetup = false;
  co_await enableSecureEnclaveUnlock();
  if (!alive) co_return;
  if (!sealedUnlockEnabled()) {
    statusMessage =
        std::string(Text::couldNotEnable) + secureEnclaveUnlockFeatureName() + std::string(Text::tryAgainInSettings);
  }
}

void AppModel::declineUnlockOffer() {
  collaborators_.preferences->setValue(UnlockModePreferences::operatorVaultModeChosen, true);
  shouldOfferTouchIDSetup = false;
}

void AppModel::dismissUnlockOffer() {
  // Only the first dismissal is an answer; once a choice is recorded, closing changes nothing.
  if (collaborators_.preferences->boolValue(UnlockModePreferences::operatorVaultModeChosen)) return;
  declineUnlockOffer();
}

VaultUnlockMethod AppModel::availableUnlockMethod() const {
  return VaultUnlockAuth::availableMethod(*collaborators_.userPresence);
}

bool AppModel::sealedUnlockSupported() const { return SealedVault::isSupported(*collaborators_.keyBackend); }

bool AppModel::sealedUnlockEnabled() const {
  return collaborators_.preferences->boolValue(UnlockModePreferences::operatorSealedEnabled);
}

}  // namespace orv
