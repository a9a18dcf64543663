/*
 * Derives every visible value of the vault password screen from its mode and the password form's
 * busy flags and error.
 */
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"

#include "app/screens/unlock/PasswordFormController.h"
#include "support/Text.h"

namespace orv {

NativeVaultSecurityFallbackState NativeVaultSecurityFallbackState::make(NativeVaultSecurityFallbackMode mode,
                                                                        bool isWorking, bool isResettingLocalVault,
                                                                        std::string inlineError) {
  using namespace NativeVaultSecurityText;
  // This one flag picks every text and which of the extras shows: setup shows the confirm field,
  // unlock the reset link.
  const bool setup = mode == NativeVaultSecurityFallbackMode::setup;
  // busy is true for either flag, so a running reset also disables the fields and the primary
  // button.
  return {
      .headerSymbol = std::string(setup ? setupSymbol : unlockSymbol),
      .title = std::string(setup ? setupTitle : unlockTitle),
      .subtitle = std::string(setup ? setupSubtitle : unlockSubtitle),
      .primaryTitle = std::string(setup ? setupAction : unlockAction),
      .showsConfirmField = setup,
      .showsResetLink = !setup,
      .busy = isWorking || isResettingLocalVault,
      .resetInFlight = isResettingLocalVault,
      .inlineError = displayLine(inlineError),
  };
}

NativeVaultSecurityFallbackState NativeVaultSecurityFallbackState::make(NativeVaultSecurityFallbackMode mode,
                                                                        const PasswordFormStatus& form) {
  // Only the form's two flags and its error are read.
  return make(mode, form.working, form.resetting, form.error);
}

}  // namespace orv
