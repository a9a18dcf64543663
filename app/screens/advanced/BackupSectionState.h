#pragma once

#include "app/screens/common/OperationButtonState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

class VaultSessionFace;

namespace BackupSectionText {
inline constexpr std::string_view title = "Encrypted backup";
inline constexpr std::string_view subtitle = "Passphrase-sealed export of local state";
inline constexpr std::string_view symbol = "archivebox.fill";
inline constexpr std::string_view passphrasePrompt = "Backup passphrase (12+ characters)";
inline constexpr std::string_view exportTitle = "Export";
inline constexpr std::string_view exportSymbol = "square.and.arrow.up";
inline constexpr std::string_view exportHelp = "Export a passphrase-sealed backup of local state";
inline constexpr std::string_view restoreTitle = "Restore";
inline constexpr std::string_view restoreSymbol = "arrow.counterclockwise";
inline constexpr std::string_view restoreHelp = "Restore local state from a backup payload";
inline constexpr std::string_view payloadLabel = "Backup payload";
// The running-action keys of the two operations.
inline constexpr std::string_view exportKey = "exportBackup";
inline constexpr std::string_view restoreKey = "restoreBackup";
}  // namespace BackupSectionText

// The backup section's two buttons and the payload the editor shows. The passphrase stays out of the
// state: only its length in characters comes in, and only whether it is long enough shows here.
struct BackupSectionState {
  struct Inputs {
    // User-perceived characters, as typed: blanks and line breaks count.
    int64_t passphraseCharacters = 0;
    std::string payload{};
    bool exporting = false;
    bool restoring = false;

    static Inputs read(const VaultSessionFace& vault);
  };

  OperationButtonState exportButton{};
  OperationButtonState restoreButton{};
  std::string payload{};

  friend bool operator==(const BackupSectionState&, const BackupSectionState&) = default;

  static BackupSectionState make(const Inputs& inputs);
};

}  // namespace orv
