/*
 * Turns the vault model into the plain values the Security pane shows. Inputs::read gathers every
 * model query in one place. make is a function of those Inputs alone, so a state can be built and
 * compared with operator== without any widget. The pane's render path calls read, then make, then
 * applies the result.
 */
#include "app/screens/settings/SecuritySettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/VaultSessionFace.h"
#include "core/OperatorSessionRules.h"
#include "platform/Preferences.h"
#include "support/Text.h"

namespace orv {

namespace Text = SecuritySettingsPaneText;

SecuritySettingsPaneState::Inputs SecuritySettingsPaneState::Inputs::read(const VaultSessionFace& vault) {
  const OperatorStatus& status = vault.operatorStatus();
  return Inputs{
      .sealedUnlockSupported = vault.sealedUnlockSupported(),
      .method = vault.availableUnlockMethod(),
      .sealedEnabled = vault.sealedUnlockEnabled(),
      .inProgress = vault.secureEnclaveUnlockInProgress(),
      .operatorStatus = status,
      .feedback = vault.secureEnclaveUnlockFeedback(),
      .feedbackIsError = vault.secureEnclaveUnlockFeedbackIsError(),
  };
}

SecuritySettingsPaneState SecuritySettingsPaneState::make(const Inputs& inputs) {
  SecuritySettingsPaneState state;
  // A legacy keychain backend gives an amber warning value; otherwise the line reads owner-only in
  // the success tint.
  const bool legacy = inputs.operatorStatus.usesLegacyKeychain();
  state.operatorTrust = std::string(legacy ? Text::legacyBackend : Text::ownerOnly);
  state.operatorTrustTint = legacy ? BrandPalette::amber : BrandPalette::success;

  const std::string phrase(inputs.method.methodPhrase());
  const std::string feature(inputs.method.featureName());
  state.description = std::string(Text::descriptionStart) + phrase + std::string(Text::descriptionEnd);
  state.offersDisable = inputs.sealedEnabled;
  // For a feature name F, the title reads "Disable F" when sealing is on and "Enable F" when it is
  // off.
  state.buttonTitle = (inputs.sealedEnabled ? "Disable " : "Enable ") + feature;
  state.buttonSymbol = std::string(inputs.method.symbolName());
  state.busy = inputs.inProgress;

  // Holds why enabling can't work. The missing Secure Enclave is checked first, so it wins over an
  // unavailable prompt. The note is set in both cases, even when sealing is already on.
  std::optional<std::string> impossible;
  if (!inputs.sealedUnlockSupported) {
    impossible = std::string(Text::noSecureEnclaveHelp);
    state.note = std::string(Text::noSecureEnclaveNote);
  } else if (!inputs.method.canAuthenticate()) {
    impossible = std::string(OperatorSessionText::cannotPrompt);
    state.note = std::string(OperatorSessionText::cannotPrompt);
  }
  if (inputs.sealedEnabled) {
    // Turning it off needs neither the key store nor a prompt.
    state.buttonEnabled = !inputs.inProgress;
    state.buttonHelp = std::string(Text::disableHelp);
  } else {
    // Enabling is blocked by either an impossible reason or an operation in progress. The tooltip
    // shows the reason if there is one, else enableHelpStart, then the method phrase, then ")".
    state.buttonEnabled = !impossible && !inputs.inProgress;
    state.buttonHelp = impossible.value_or(std::string(Text::enableHelpStart) + phrase + ")");
  }

  // An error chooses the warning triangle and the danger tint; any other feedback chooses the
  // check mark and the success tint.
  if (inputs.feedback) {
    state.feedback = Feedback{
        .text = displayLine(*inputs.feedback),
        .symbol = inputs.feedbackIsError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
        .tint = inputs.feedbackIsError ? BrandPalette::danger : BrandPalette::success,
    };
  }
  return state;
}

}  // namespace orv
