// The signer's key store with its keys in a TPM (a software one per test).
#include "platform/TpmKeyBackend.h"
#include "tests/support/FakeKeychainKeyStore.h"
#include "tests/support/SoftwareTpm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/pop-signer/SignatureVerification.h"
#include "tools/pop-signer/PopSignerKeyStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

// A backend as a new run of the program would select it.
std::unique_ptr<platform::KeyBackend> backendFor(const test::SoftwareTpm& tpm) {
  platform::TpmSelection selection = platform::selectTpmKeyBackend(
      platform::TpmAccess{tpm.tcti(), std::nullopt, platform::TpmAccess::system().providerFolder});
  EXPECT_NE(selection.backend, nullptr) << selection.reason;
  return std::move(selection.backend);
}

TEST(TpmPopSignerKeyStoreTest, KeysAreHeldByTheTPMAndFoundAgainByALaterRun) {
  ORV_REQUIRE_SWTPM();
  const test::SoftwareTpm tpm;
  const test::ScopedTpmEnvironment environment(tpm.tcti());
  const test::TemporaryFolder folder;
  const test::FakeKeychainKeyStore keychain;
  const std::vector<uint8_t> message = {'p', 'r', 'o', 'o', 'f'};

  PopSignerDescriptor first;
  {
    const std::unique_ptr<platform::KeyBackend> backend = backendFor(tpm);
    ASSERT_NE(backend, nullptr);
    const PopSignerKeyStore store(true, std::nullopt, folder.path(), *backend, keychain);
    first = store.descriptor("agent-1");
    EXPECT_EQ(first.custody, "secure-enclave");
    EXPECT_EQ(first.publicKeyPem.size(), 178u);
    EXPECT_TRUE(test::verifiesSignature(first.publicKeyPem, message, store.sign(message, "agent-1")));
  }
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "com.orvane.pop.secure-enclave.v1" / "agent-1.sekey"));

  const std::unique_ptr<platform::KeyBackend> backend = backendFor(tpm);
  ASSERT_NE(backend, nullptr);
  const PopSignerKeyStore later(true, std::nullopt, folder.path(), *backend, keychain);
  EXPECT_EQ(later.descriptor("agent-1"), first);
  EXPECT_TRUE(test::verifiesSignature(first.publicKeyPem, message, later.sign(message, "agent-1")));
  EXPECT_EQ(keychain.creations, 0);
}

}  // namespace
}  // namespace orv
