#include "app/screens/advanced/BackupSectionState.h"

#include "app/model/VaultSessionFace.h"
#include "support/Text.h"

namespace orv {

using namespace BackupSectionText;

namespace {

constexpr int64_t kMinimumPassphraseCharacters = 12;

}  // namespace

BackupSectionState::Inputs BackupSectionState::Inputs::read(const VaultSessionFace& vault) {
  const std::set<std::string>& running = vault.runningActions();
  return {
      .passphraseCharacters = characterCount(vault.backupPassphrase().text()),
      .payload = vault.backupPayload(),
      .exporting = running.contains(std::string(exportKey)),
      .restoring = running.contains(std::string(restoreKey)),
  };
}

BackupSectionState BackupSectionState::make(const Inputs& inputs) {
  const bool longEnough = inputs.passphraseCharacters >= kMinimumPassphraseCharacters;
  // Each button tests only its own key, so an export and a restore may run side by side.
  return {
      .exportButton = OperationButtonState::of(inputs.exporting, longEnough),
      .restoreButton = OperationButtonState::of(inputs.restoring, longEnough && !inputs.payload.empty()),
      .payload = inputs.payload,
  };
}

}  // namespace orv
