/*
 * Turns the model's values and the password form's status into the texts and flags of the operator
 * unlock screen. read gathers every input in one place; make derives each field from those inputs
 * through the static text helpers, so the widget only copies the results. Because the state
 * compares with a defaulted ==, equal inputs give an equal state.
 */
#include "app/screens/unlock/NativeOperatorUnlockFallbackState.h"

#include "app/model/VaultSessionFace.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"
#include "app/screens/unlock/PasswordFormController.h"
#include "core/OperatorSessionRules.h"
#include "support/Text.h"

namespace orv {

using namespace NativeOperatorUnlockText;

NativeOperatorUnlockFallbackInputs NativeOperatorUnlockFallbackInputs::read(const VaultSessionFace& model,
                                                                            const PasswordFormStatus& form,
                                                                            bool showsRetryButton) {
  return {
      .operatorPassphraseRequired = model.operatorPassphraseRequired(),
      .unlockMethod = model.operatorStatus().unlockMethod,
      // Asked afresh each time: the computer's authentication can change while the screen shows.
      .available = model.availableUnlockMethod(),
      .statusMessage = model.statusMessage(),
      .operatorUnlockInProgress = model.operatorUnlockInProgress(),
      .showsRetryButton = showsRetryButton,
      .isUnlockingWithPassphrase = form.working,
      .isResettingLocalVault = form.resetting,
      .inlineError = form.error,
  };
}

std::string_view NativeOperatorUnlockFallbackState::subtitleText(bool operatorPassphraseRequired) {
  return operatorPassphraseRequired ? passphraseSubtitle : plainSubtitle;
}

std::optional<std::string> NativeOperatorUnlockFallbackState::hintText(bool operatorPassphraseRequired,
                                                                       std::string_view unlockMethod,
                                                                       VaultUnlockMethod available) {
  // The password case wins whatever the unlock method. Otherwise only the secure-enclave method
  // gets a hint, chosen by the computer's authentication. For example, secure enclave with
  // passwordOnly gives macPasswordHint.
  if (operatorPassphraseRequired) return std::string(passphraseHint);
  if (unlockMethod != secureEnclaveUnlockMethod) return std::nullopt;
  switch (available) {
    case VaultUnlockMethod::biometricsWithPasswordFallback: return std::string(touchIDHint);
    case VaultUnlockMethod::passwordOnly: return std::string(macPasswordHint);
    case VaultUnlockMethod::unavailable: return std::string(authenticationUnavailableHint);
  }
  // Reached only when `available` holds a value other than the three cases above.
  return std::nullopt;
}

std::string_view NativeOperatorUnlockFallbackState::primaryHelpText(std::string_view unlockMethod,
                                                                    VaultUnlockMethod available) {
  // Any method other than the secure-enclave one gets localVaultHelp whatever `available` is.
  // Under the secure-enclave method, both passwordOnly and unavailable fall to passwordPromptHelp.
  if (unlockMethod != secureEnclaveUnlockMethod) return localVaultHelp;
  return available == VaultUnlockMethod::biometricsWithPasswordFallback ? touchIDPromptHelp : passwordPromptHelp;
}

std::optional<std::string> NativeOperatorUnlockFallbackState::statusDetailText(std::string_view statusMessage) {
  // The message is trimmed before both tests, so a line of only spaces, or " Ready " with spaces
  // around it, also yields no status line.
  const std::string line = trimmed(statusMessage);
  if (line.empty() || line == initialStatus) return std::nullopt;
  // Worded from the whole message; drawn as one short line of it.
  return displayLine(ORVVaultPasswordCopy::message(std::nullopt, line));
}

NativeOperatorUnlockFallbackState NativeOperatorUnlockFallbackState::make(
    const NativeOperatorUnlockFallbackInputs& inputs) {
  const bool passphrase = inputs.operatorPassphraseRequired;
  // passphraseBusy covers both the unlock and the reset, while resetInFlight covers only the
  // reset. The inline error passes through displayLine, like the status detail, to become one
  // short line.
  return {
      .passphraseForm = passphrase,
      .subtitle = std::string(subtitleText(passphrase)),
      .hint = hintText(passphrase, inputs.unlockMethod, inputs.available),
      .showsRetryButton = inputs.showsRetryButton,
      .passphraseBusy = inputs.isUnlockingWithPassphrase || inputs.isResettingLocalVault,
      .resetInFlight = inputs.isResettingLocalVault,
      .inlineError = displayLine(inputs.inlineError),
      .plainBusy = inputs.operatorUnlockInProgress,
      .primaryHelp = std::string(primaryHelpText(inputs.unlockMethod, inputs.available)),
      .statusDetail = statusDetailText(inputs.statusMessage),
  };
}

}  // namespace orv
