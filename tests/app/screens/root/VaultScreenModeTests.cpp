// The one rule from the vault word to the native vault screen, read by the root view and the dashboard
// fallback alike.
#include "app/screens/root/VaultScreenMode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

using Mode = NativeVaultSecurityFallbackMode;

TEST(VaultScreenMode, TheHealthAnswersWordWinsTrimmedAndInAnyCase) {
  const std::optional<std::string> absent;
  const struct {
    std::optional<std::string> healthVault;
    const char* vaultStatus;
    std::optional<Mode> mode;
  } cases[] = {
      // Padded and upper case: blanks, tabs, newlines and Unicode spaces fall away.
      {" LOCKED\n", "unlocked", Mode::unlock},
      {"\tUnconfigured ", "", Mode::setup},
      {"\u00a0UNCONFIGURED\u2003", "Locked", Mode::setup},
      {"unconfigured", "Locked", Mode::setup},
      // The health answer's word decides even when it asks for nothing.
      {"unlocked", "Locked", std::nullopt},
      {"", "Locked", std::nullopt},
      // Unknown words, and the words inside longer text, ask for nothing.
      {"locked out", "Locked", std::nullopt},
      {"un configured", "", std::nullopt},
      // No word in the health answer: the model's own vault status decides, by the same rule.
      {absent, "Locked", Mode::unlock},
      {absent, " unconfigured ", Mode::setup},
      {absent, "Local vault active", std::nullopt},
      {absent, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dashboardVaultSecurityMode(c.healthVault, c.vaultStatus), c.mode)
        << c.healthVault.value_or("(none)") << " / " << c.vaultStatus;
  }
  // The word itself is handed on unchanged, for the dashboard's load key.
  EXPECT_EQ(dashboardVaultWord(" Locked\n", "unlocked"), " Locked\n");
  EXPECT_EQ(dashboardVaultWord(absent, " Unlocked "), " Unlocked ");
}

}  // namespace
}  // namespace orv
