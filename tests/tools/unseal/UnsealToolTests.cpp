#include "tests/support/ProcessRunner.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/LocalAgentProfileStore.h"
#include "vault/SealedVault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

  // A key file far larger than any key is refused, not printed.
  test::writeFile(keyFolder / "big.key", std::string(LocalAgentProfileStore::maximumKeyFileBytes + 1, 'k'));
  ::chmod((keyFolder / "big.key").c_str(), 0600);
  result = unseal({"--profile", "big"});
  EXPECT_EQ(result.exitStatus, 73);
  EXPECT_EQ(result.standardError,
            "orv-unseal: Local setup profile rejected: " + (keyFolder / "big.key").string() + " is too large\n");
  EXPECT_EQ(result.standardOutput, "");

  // A sealed key cannot be opened without the hardware key store it was sealed with.
  test::SoftwareKeyBackend backend;
  LocalAgentProfileStore(state(), backend).storeOrvane("sealed-key", "sealed");
  result = unseal({"--profile", "sealed"});
  EXPECT_EQ(result.exitStatus, 74);
  EXPECT_EQ(result.standardError, std::string("orv-unseal: could not open sealed key: ") +
                                      SealedVaultError::secureEnclaveUnavailable().what() + "\n");
  EXPECT_EQ(result.standardOutput, "");
}

// Files are checked once opened; what cannot be opened is judged from what stands at its name. The
// verdicts read the same for root, who can open anything, and for another user, who cannot open a
// file of root's.
TEST_F(UnsealTool, RefusalsReadTheSameForRootAndForAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  constexpr unsigned nobody = 65534;
  ::chmod(folder.path().c_str(), 0755);
  // The other user may have no way into the build folder (a checkout in a private folder): both run a
  // copy of the tool from the test's own folder.
  const fs::path tool = folder.path() / "orv-unseal";
  fs::copy_file(ORV_UNSEAL_PATH, tool);
  for (const unsigned user : {0u, nobody}) {
    SCOPED_TRACE(user);
    const unsigned otherUser = user == 0 ? nobody : 0;
    const fs::path stateDirectory = folder.path() / ("state-" + std::to_string(user));
    const fs::path keys = stateDirectory / "agent-keys";
    const auto place = [&](const std::string& name, const std::string& content, unsigned owner, mode_t mode) {
      test::writeFile(keys / name, content);
      ASSERT_EQ(::chown((keys / name).c_str(), owner, owner), 0);
      ASSERT_EQ(::chmod((keys / name).c_str(), mode), 0);
    };
    place("mine.key", "abc", user, 0600);
    place("foreign.key", "abc", otherUser, 0600);
    place("open.key", "abc", user, 0640);
    place("big.key", std::string(LocalAgentProfileStore::maximumKeyFileBytes + 1, 'k'), user, 0600);
    place("dangling.key", "xyz", user, 0600);
    fs::create_symlink("missing", keys / "dangling.sealed");  // absent: the plaintext file is read
    fs::create_symlink("mine.key", keys / "link.key");
    ASSERT_EQ(::mkfifo((keys / "fifo.key").c_str(), 0600), 0);
    for (const fs::path& path :
         {stateDirectory, keys, keys / "fifo.key", keys / "link.key", keys / "dangling.sealed"}) {
      ASSERT_EQ(::lchown(path.c_str(), user, user), 0);
    }
    ASSERT_EQ(::chmod(keys.c_str(), 0700), 0);

    const std::string rejected = "orv-unseal: Local setup profile rejected: " + keys.string();
    const struct {
      const char* profile;
      int exitStatus;
      std::string standardOutput;
      std::string standardError;
    } cases[] = {
        {"mine", 0, "abc", ""},
        {"dangling", 0, "xyz", ""},
        {"foreign", 73, "", rejected + "/foreign.key is not owned by the current user\n"},
        {"open", 73, "", rejected + "/open.key must be owner-only\n"},
        {"link", 73, "", rejected + "/link.key must not be a symlink\n"},
        {"fifo", 73, "", rejected + "/fifo.key has the wrong file type\n"},
        {"big", 73, "", rejected + "/big.key is too large\n"},
        {"none", 70, "", "orv-unseal: no setup profile found for 'none'\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.profile);
      const auto result =
          test::runProgram(tool.string(), {"--state-dir", stateDirectory.string(), "--profile", c.profile},
                           {{"HOME", folder.path().string()}}, std::nullopt, user);
      EXPECT_EQ(result.exitStatus, c.exitStatus);
      EXPECT_EQ(result.standardOutput, c.standardOutput);
      EXPECT_EQ(result.standardError, c.standardError);
    }
  }
}

}  // namespace
}  // namespace orv
