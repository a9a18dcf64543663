// The sealed vault and the agent key store on a TPM (a software one per test).
#include "platform/TpmKeyBackend.h"
#include "tests/support/SoftwareTpm.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/LocalAgentProfileStore.h"
#include "vault/SealedVault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using Configuration = SealedVault::Configuration;

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
// Copies the secret into a plain vector so gtest can compare and print it.
std::vector<uint8_t> copyOf(const SecretBytes& secret) { return {secret.bytes().begin(), secret.bytes().end()}; }

class TpmSealedVaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV_REQUIRE_SWTPM();
    tpm = std::make_unique<test::SoftwareTpm>();
    environment = std::make_unique<test::ScopedTpmEnvironment>(tpm->tcti());
    // Each test starts with a TPM, its environment and a backend selected from them.
    backend = newBackend();
    ASSERT_NE(backend, nullptr);
  }

  // A backend as a later process would select it; the TPM takes one connection at a time, so the
  // current one goes first.
  std::unique_ptr<platform::KeyBackend> newBackend() {
    // The old backend is released before the new selection, so only one connection is ever open.
    backend.reset();
    platform::TpmSelection selection = platform::selectTpmKeyBackend(
        platform::TpmAccess{tpm->tcti(), std::nullopt, platform::TpmAccess::system().providerFolder});
    EXPECT_NE(selection.backend, nullptr) << selection.reason;
    return std::move(selection.backend);
  }

  SealedVault vault(const Configuration& configuration = Configuration::agentKeys()) const {
    return SealedVault(stateDirectory(), configuration, *backend);
  }
  fs::path stateDirectory() const { return folder.path() / "state"; }
  fs::path handle(const Configuration& configuration = Configuration::agentKeys()) const {
    // The handle file for a configuration sits in the seal folder under the state directory.
    return stateDirectory() / "seal" / configuration.handleFileName;
  }

  test::TemporaryFolder folder;
  std::unique_ptr<test::SoftwareTpm> tpm;
  std::unique_ptr<test::ScopedTpmEnvironment> environment;
  std::unique_ptr<platform::KeyBackend> backend;
};

TEST_F(TpmSealedVaultTest, AgentKeysSealAndOpenAcrossInstancesWithOneHandleWrittenOnce) {
  const std::vector<uint8_t> plaintext = bytes("orv_agent_key_1234");
  const std::vector<uint8_t> envelope = vault().seal(plaintext);
  // 99 bytes of envelope overhead, the same as with the software backend: 18 bytes become 117.
  EXPECT_EQ(envelope.size(), 99 + plaintext.size());
  struct stat status {};
  ASSERT_EQ(::stat(handle().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string written = test::readFile(handle());
  const fs::file_time_type writtenAt = fs::last_write_time(handle());

  // A new backend stands in for a later process; it must restore the key from the handle on disk.
  backend = newBackend();
  EXPECT_EQ(copyOf(vault().open(envelope)), plaintext);
  const std::vector<uint8_t> later = vault().seal(bytes("another key"));
  EXPECT_EQ(copyOf(vault().open(later)), bytes("another key"));
  EXPECT_EQ(test::readFile(handle()), written);
  // Neither the open nor the second seal rewrote the handle.
  EXPECT_EQ(fs::last_write_time(handle()), writtenAt);
}

// The key store seals from worker threads; the TPM connection underneath takes one call at a time.
TEST_F(TpmSealedVaultTest, EightThreadsSealingAtOnceAllOpen) {
  vault().seal(bytes("first"));  // the handle exists, so every thread restores the same key
  constexpr int threads = 8;
  std::vector<std::vector<uint8_t>> envelopes(threads);
  // Each worker records its exception text here, since an exception escaping a std::thread would
  // call std::terminate.
  std::vector<std::string> failures(threads);
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (size_t index = 0; index < threads; ++index) {
    workers.emplace_back([&, index] {
      start.arrive_and_wait();
      try {
        envelopes[index] = vault().seal(bytes("key-" + std::to_string(index)));
      } catch (const std::exception& error) {
        failures[index] = error.what();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (size_t index = 0; index < threads; ++index) {
    // An empty text means the thread sealed without error.
    EXPECT_EQ(failures[index], "");
    EXPECT_EQ(copyOf(vault().open(envelopes[index])), bytes("key-" + std::to_string(index)));
  }
}

TEST_F(TpmSealedVaultTest, AgentProfileStoreKeepsKeysSealed) {
  // Stores an agent key under the profile "agent-1".
  LocalAgentProfileStore(stateDirectory(), *backend).storeOrvane("orv_agent_key_1234", "agent-1");
  EXPECT_TRUE(fs::exists(stateDirectory() / "agent-keys" / "agent-1.sealed"));
  // The key exists only in sealed form, with no plain ".key" file beside it.
  EXPECT_FALSE(fs::exists(stateDirectory() / "agent-keys" / "agent-1.key"));
  backend = newBackend();
  // Read back through a fresh backend, so the key is unsealed from the handle on disk.
  EXPECT_EQ(LocalAgentProfileStore(stateDirectory(), *backend).readOrvane("agent-1"), "orv_agent_key_1234");
}

// The operator's unlock key must ask for the user on every use, which a TPM cannot.
TEST_F(TpmSealedVaultTest, OperatorBootstrapSealingIsRefusedWithoutAHandle) {
  try {
    // The TPM backend refuses a key requiring presence, which surfaces as
    // accessControlCreationFailed with the backend's text.
    vault(Configuration::operatorBootstrap()).seal(bytes("bootstrap secret"));
    ADD_FAILURE() << "sealed to a key that cannot ask for the user";
  } catch (const SealedVaultError& error) {
    EXPECT_EQ(error.kind(), SealedVaultError::Kind::accessControlCreationFailed);
    EXPECT_STREQ(error.what(), "Could not create the unlock policy: this computer's TPM cannot require user presence");
  }
  // A refused seal leaves no handle file.
  EXPECT_FALSE(fs::exists(handle(Configuration::operatorBootstrap())));
}

}  // namespace
}  // namespace orv
