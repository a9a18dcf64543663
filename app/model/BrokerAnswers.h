#pragma once

#include "app/broker/ServiceRecords.h"

#include <string>
#include <string_view>

namespace orv {

// What the model reads from the broker's three unauthenticated answers (health, posture, operator
// status), shared by the refresh and the dashboard-handoff attach. Pure.
namespace BrokerAnswers {

// The vault word of a broker whose vault was never set up; compared trimmed of whitespace and
// newlines, without regard to case.
inline constexpr std::string_view unconfiguredVaultWord = "unconfigured";
bool isUnconfiguredVault(std::string_view vaultWord);
// The vault word the model sets itself once a password setup or unlock has opened the vault.
inline constexpr std::string_view unlockedVaultWord = "unlocked";

// The health answer names the system's own broker, exactly.
bool namesSystemBroker(const BrokerHealth& health);

// The vault line for a health answer: its vault word exactly as sent, else whether the broker is ok.
std::string vaultStatus(const BrokerHealth& health);

namespace Text {
inline constexpr std::string_view localVaultActive = "Local vault active";
inline constexpr std::string_view vaultLocked = "Locked";
inline constexpr std::string_view verifyDevelopmentBroker =
    "Verify the development broker identity before loading the dashboard.";
inline constexpr std::string_view verifyBroker = "Verify the local broker before loading the dashboard.";
}  // namespace Text

}  // namespace BrokerAnswers

}  // namespace orv
