/*
 * Checks how KeychainVault reads the operator bootstrap item through a fake secret store: which
 * service and account it queries in each runtime lane, how stored bytes are trimmed or rejected,
 * and how store failures surface as KeychainVaultError. The fixture builds a new vault on each
 * call, pointing at the fixture's own store, so items, failures and the last recorded query carry
 * over between loads within one test. A final test uses the default store instead.
 */
#include "app/session/KeychainVault.h"

#include "tests/support/FakeSecretStore.h"
#include "vault/OperatorBootstrap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

// One load code yields a fixed permission message that leaves out the number; the other codes
// shown are appended after a colon, and status() returns the code unchanged.
TEST(KeychainVaultError, DescriptionsCarryTheResultCode) {
  EXPECT_STREQ(KeychainVaultError::loadFailed(-25308).what(), "Legacy unlock permission required");
  EXPECT_STREQ(KeychainVaultError::loadFailed(-25293).what(),
               "Unable to load local root key from the legacy macOS store: -25293");
  EXPECT_STREQ(KeychainVaultError::randomGenerationFailed(-50).what(), "Unable to generate local root key: -50");
  EXPECT_STREQ(KeychainVaultError::storeFailed(-25299).what(), "Unable to store local legacy unlock item: -25299");
  EXPECT_EQ(KeychainVaultError::storeFailed(-25299).status(), -25299);
}

class KeychainVaultTest : public ::testing::Test {
 protected:
  KeychainVault vault(ORVRuntimeLane lane = ORVRuntimeLane::development) const {
    ORVRuntimeIdentity identity;
    identity.lane = lane;
    identity.operatorKeychainService = "Orvane Dev Operator Unlock";
    return {identity, "local.tarnlink.vault.dev", "root-key", "operator-bootstrap", &store};
  }

  // Turns the secret into text, or nullopt when the vault reports none, so each case compares
  // directly with an optional string.
  std::optional<std::string> load(const std::optional<std::string>& service = std::nullopt,
                                  ORVRuntimeLane lane = ORVRuntimeLane::development) const {
    const auto secret = vault(lane).loadOperatorBootstrapSecret(service);
    if (!secret) return std::nullopt;
    return std::string(OperatorBootstrap::text(*secret));
  }

  test::FakeSecretStore store;
};

TEST_F(KeychainVaultTest, ReadsTheOperatorItemTrimmedAndTreatsAnythingElseAsNone) {
  const std::pair<std::string, std::string> item{"Orvane Dev Operator Unlock", "operator-bootstrap"};
  EXPECT_EQ(load(), std::nullopt);

  // Surrounding whitespace is trimmed. All-whitespace data, a truncated multi-byte sequence and an
  // item with no data all read as no secret rather than as an error.
  const struct {
    std::string data;
    std::optional<std::string> expected;
  } cases[] = {
      {" orv_boot_legacy\n", "orv_boot_legacy"},
      {"\n \t", std::nullopt},
      {"orv\xc3", std::nullopt},
      {test::FakeSecretStore::noData, std::nullopt},
  };
  for (const auto& c : cases) {
    store.items[item] = c.data;
    EXPECT_EQ(load(), c.expected) << c.data;
  }
  // Every load queried the development identity's operator service with the operator-bootstrap
  // account.
  EXPECT_EQ(store.lastQuery(), item);
}

// In development the given service is ignored and the identity's service is queried; only in
// production is it used, with its spaces trimmed.
TEST_F(KeychainVaultTest, TheBrokersServiceCountsOnlyInProduction) {
  EXPECT_EQ(load(std::string(" Broker Unlock ")), std::nullopt);
  EXPECT_EQ(store.lastQuery().first, "Orvane Dev Operator Unlock");
  EXPECT_EQ(load(std::string(" Broker Unlock "), ORVRuntimeLane::production), std::nullopt);
  EXPECT_EQ(store.lastQuery().first, "Broker Unlock");
}

TEST_F(KeychainVaultTest, AStoreFailureOtherThanNotFoundIsThrown) {
  // Both the interaction-not-allowed status and another code throw loadFailed carrying the store's
  // status, so only not-found is read as no secret.
  for (const int32_t status : {platform::SecretStore::interactionNotAllowed, -25293}) {
    store.failure = status;
    try {
      load();
      ADD_FAILURE() << "no error for " << status;
    } catch (const KeychainVaultError& error) {
      EXPECT_EQ(error.kind(), KeychainVaultError::Kind::loadFailed);
      EXPECT_EQ(error.status(), status);
    }
  }
}

// Without a store argument the vault uses the computer's default store, where this test expects no
// such item, so the result is no secret rather than a thrown error.
TEST(KeychainVaultDefaultStore, FindsNoItemOnThisComputer) {
  KeychainVault vault{{}, "local.tarnlink.vault.dev", "root-key", "operator-bootstrap"};
  EXPECT_FALSE(vault.loadOperatorBootstrapSecret(std::nullopt).has_value());
}

}  // namespace
}  // namespace orv
