#include "tests/support/ProcessRunner.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/LocalAgentProfileStore.h"
#include "vault/SealedVault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orv {
namespace {

namespace fs = std::filesystem;

const std::string usage = "usage: orv-unseal --profile <agent-profile> [--state-dir <dir>]\n";

class UnsealTool : public ::testing::Test {
 protected:
  test::ProgramResult unseal(const std::vector<std::string>& arguments) {
    // The tool must not fall back to the real user's state folder.
    return test::runProgram(ORV_UNSEAL_PATH, arguments,
                            {{"TARNLINK_STATE_DIR", state().string()}, {"HOME", folder.path().string()}});
  }
  fs::path state() const { return folder.path() / "state"; }

  test::TemporaryFolder folder;
};

TEST_F(UnsealTool, PrintsOnlyTheKey) {
  LocalAgentProfileStore(state()).storeOrvane("sk-agent-123", "agent-1");
  const auto result = unseal({"--profile", "agent-1"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "sk-agent-123");
  EXPECT_EQ(result.standardError, "");

  // An explicit --state-dir wins; an empty one counts as absent.
  LocalAgentProfileStore(folder.path() / "other").storeOrvane("other-key", "agent-1");
  EXPECT_EQ(unseal({"--state-dir", (folder.path() / "other").string(), "--profile", "agent-1"}).standardOutput,
            "other-key");
  EXPECT_EQ(unseal({"--state-dir", "", "--profile", "agent-1"}).standardOutput, "sk-agent-123");
  EXPECT_EQ(unseal({"--profile", "nobody", "--profile", "agent-1"}).standardOutput, "sk-agent-123");
}

TEST_F(UnsealTool, CommandLineErrors) {
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
  } cases[] = {
      {{}, 64, usage},
      {{"--help"}, 0, usage},
      {{"-h", "--bogus"}, 0, usage},
      {{"--bogus", "--help"}, 64, "orv-unseal: unexpected argument '--bogus'\n" + usage},
      {{"--profile=agent"}, 64, "orv-unseal: unexpected argument '--profile=agent'\n" + usage},
      {{"--profile"}, 64, usage},
      {{"--profile", "a", "--state-dir"}, 64, usage},
      {{"--profile", ""}, 64, usage},
      {{"--profile", "--help"}, 70, "orv-unseal: no setup profile found for '--help'\n"},
      {{"--profile", " ghost "}, 70, "orv-unseal: no setup profile found for ' ghost '\n"},
      {{"--profile", "  "},
       64,
       "orv-unseal: Agent profile must be 1-64 characters using letters, numbers, dot, underscore, colon, or dash\n"},
  };
  for (const auto& c : cases) {
    const auto result = unseal(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.standardError, c.standardError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.standardOutput, "");
  }
}

TEST_F(UnsealTool, StorageFailures) {
  LocalAgentProfileStore(state()).storeOrvane("abc", "agent");
  const fs::path keyFolder = state() / "agent-keys";

  ::chmod(keyFolder.c_str(), 0755);
  auto result = unseal({"--profile", "agent"});
  EXPECT_EQ(result.exitStatus, 73);
  EXPECT_EQ(result.standardError,
            "orv-unseal: Local setup profile rejected: " + keyFolder.string() + " must be owner-only\n");

  // A relative --state-dir is named by its absolute path, as $TARNLINK_STATE_DIR would be.
  const fs::path callersDirectory = fs::current_path();
  fs::current_path(folder.path());
  const fs::path absoluteKeyFolder = fs::current_path() / "state" / "agent-keys";
  result = unseal({"--state-dir", "state", "--profile", "agent"});
  fs::current_path(callersDirectory);
  EXPECT_EQ(result.exitStatus, 73);
  EXPECT_EQ(result.standardError,
            "orv-unseal: Local setup profile rejected: " + absoluteKeyFolder.string() + " must be owner-only\n");
  ::chmod(keyFolder.c_str(), 0700);

  test::writeFile(keyFolder / "bad.key", "two words");
  ::chmod((keyFolder / "bad.key").c_str(), 0600);
  result = unseal({"--profile", "bad"});
  EXPECT_EQ(result.exitStatus, 73);
  EXPECT_EQ(result.standardError, "orv-unseal: Agent key material must be a single non-empty token\n");

  // A sealed key cannot be opened without the hardware key store it was sealed with.
  test::SoftwareKeyBackend backend;
  LocalAgentProfileStore(state(), backend).storeOrvane("sealed-key", "sealed");
  result = unseal({"--profile", "sealed"});
  EXPECT_EQ(result.exitStatus, 74);
  EXPECT_EQ(result.standardError, std::string("orv-unseal: could not open sealed key: ") +
                                      SealedVaultError::secureEnclaveUnavailable().what() + "\n");
  EXPECT_EQ(result.standardOutput, "");
}

}  // namespace
}  // namespace orv
