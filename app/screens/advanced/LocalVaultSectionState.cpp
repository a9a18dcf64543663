/*
 * Builds the local-vault section's display state in two steps: Inputs::read copies the operator
 * status, vault summary, unlock flag and state directory out of the vault and service faces, and
 * make turns those plain values into a symbol, a tint, three tiles, a state line and help text.
 * make reads only its Inputs, so equal inputs give equal states.
 */
#include "app/screens/advanced/LocalVaultSectionState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "core/OperatorSessionRules.h"

namespace orv {

using namespace LocalVaultSectionText;

LocalVaultSectionState::Inputs LocalVaultSectionState::Inputs::read(const VaultSessionFace& vault,
                                                                    const ServiceFace& service) {
  return {
      .operatorStatus = vault.operatorStatus(),
      .summary = vault.localVaultSummary(),
      .operatorUnlocked = vault.operatorUnlocked(),
      .stateDir = service.localServiceStatus().stateDir,
  };
}

LocalVaultSectionState LocalVaultSectionState::make(const Inputs& inputs) {
  // The legacy check alone picks the symbol, the header tint (shared by the first tile), the first
  // tile's value and the help text, so they agree. For example, a keychain backend gives "Legacy"
  // in amber with legacyHelp.
  const bool legacyBackend = inputs.operatorStatus.usesLegacyKeychain();
  const QColor& lookTint = legacyBackend ? BrandPalette::amber : BrandPalette::success;
  return {
      .legacyBackend = legacyBackend,
      .subtitle = inputs.summary,
      .symbol = std::string(legacyBackend ? legacySymbol : localSymbol),
      .tint = lookTint,
      .tiles = {{
          {std::string(legacyBackend ? legacy : local), std::string(unlockLabel), lookTint},
          {std::string(inputs.operatorUnlocked ? ready : locked), std::string(operatorLabel),
           inputs.operatorUnlocked ? BrandPalette::success : BrandPalette::amber},
          {std::string(none), std::string(promptLabel), BrandPalette::pewterLight},
      }},
      .stateLine = std::string(stateLinePrefix) + inputs.stateDir,
      .help = std::string(legacyBackend ? legacyHelp : localHelp),
  };
}

}  // namespace orv
