#pragma once

#include "app/model/BrokerAnswers.h"
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The vault word of a locked vault; the unconfigured word is the model's.
inline constexpr std::string_view lockedVaultWord = "locked";

// The vault word the main window follows: the health answer's when it sent one, else the model's own
// vault status, unchanged.
std::string dashboardVaultWord(const std::optional<std::string>& healthVault, std::string_view vaultStatus);

// Which native vault screen stands in for the dashboard: the vault word, trimmed of white space and
// lower-cased as the model reads it, asks for the password setup when unconfigured and for the
// password unlock when locked; any other word for neither.
std::optional<NativeVaultSecurityFallbackMode> dashboardVaultSecurityMode(const std::optional<std::string>& healthVault,
                                                                          std::string_view vaultStatus);

}  // namespace orv
