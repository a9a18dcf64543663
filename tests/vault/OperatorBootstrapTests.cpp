/*
 * Tests how the operator bootstrap secret is found and read: resolving a reported state directory
 * against a home folder, reading a plaintext local file, and opening a sealed copy through the
 * sealed vault after a user presence prompt. Local reads treat an unsuitable file as no secret,
 * while sealed reads raise errors. Both kinds of read trim whitespace and treat a blank result as
 * none. Each fixture gives its test a temporary state folder, and the sealed fixture counts
 * prompts and key agreements so tests can show which steps ran.
 */
#include "vault/OperatorBootstrap.h"

#include "tests/support/FakeUserPresence.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/SealedVault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

namespace orv {
namespace {

namespace fs = std::filesystem;

// Turns a possibly absent secret into text so expectations compare plain strings. An absent secret
// stays absent.
std::optional<std::string> asText(const std::optional<SecretBytes>& secret) {
  if (!secret) return std::nullopt;
  return std::string(OperatorBootstrap::text(*secret));
}

// The exact message expected both from the platform's default presence and from the fake when no
// owner is available.
constexpr const char* cannotPromptDescription =
    "macOS unlock failed: macOS can't show an unlock prompt on this Mac right now (no Touch ID and no usable login "
    "password). Set a login password in System Settings > Users & Groups, then try again.";

TEST(OperatorBootstrapStateDirectory, ExpandsOnlyALeadingTilde) {
  const fs::path home = "/home/ada";
  const struct {
    const char* reported;
    const char* expected;
  } cases[] = {
      {"~", "/home/ada"},
      {"~/.orvane/state", "/home/ada/.orvane/state"},
      {"/var/lib/orv/state", "/var/lib/orv/state"},
      {"~other/state", "~other/state"},
      {"state/~/x", "state/~/x"},
  };
  // Only "~" alone or followed by a slash is expanded. "~other" and a tilde inside the path stay
  // literal.
  for (const auto& c : cases) {
    EXPECT_EQ(OperatorBootstrap::stateDirectory(c.reported, home), fs::path(c.expected)) << c.reported;
  }
}

class LocalOperatorBootstrapTest : public ::testing::Test {
 protected:
  fs::path state() const { return folder.path(); }
  fs::path localFile() const { return folder / "operator-bootstrap.local"; }

  test::TemporaryFolder folder;
};

TEST_F(LocalOperatorBootstrapTest, ReadsTheTrimmedSecretAndTreatsBlankOrMissingAsNone) {
  // No local file at all gives no secret, not an error.
  EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), std::nullopt);

  const struct {
    const char* content;
    std::optional<std::string> expected;
  } cases[] = {
      {"orv_boot_123\n", "orv_boot_123"},
      {" \t\u00a0orv boot\r\n\n", "orv boot"},
      {"", std::nullopt},
      {" \n\t\u2003\n", std::nullopt},
  };
  // Trimming covers CR, tabs and Unicode spaces such as no-break space and em space, while an
  // inner space survives. A result with nothing left counts as none.
  for (const auto& c : cases) {
    test::writeFile(localFile(), c.content);
    EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), c.expected) << c.content;
  }
}

TEST_F(LocalOperatorBootstrapTest, ContentThatIsNotUTF8OrTooLargeFailsTheRead) {
  test::writeFile(localFile(), "orv\xff\xfe");
  // Bytes that are not UTF-8 make the read throw rather than being replaced, unlike the sealed
  // read further down.
  EXPECT_THROW(OperatorBootstrap::readLocal(state()), std::system_error);
  // Far larger than any secret: refused without being read whole.
  test::writeFile(localFile(), std::string(64 * 1024 + 1, 'k'));
  EXPECT_THROW(OperatorBootstrap::readLocal(state()), std::system_error);
  // Exactly 64 KiB is accepted, so the limit includes that size.
  test::writeFile(localFile(), std::string(64 * 1024, 'k'));
  EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), std::string(64 * 1024, 'k'));
}

// The file is a secret of this user: anything but our own regular file could have been planted to
// make us send its content to the broker.
TEST_F(LocalOperatorBootstrapTest, ReadsNothingButARegularFileOfThisUser) {
  test::writeFile(folder / "elsewhere", "planted");
  ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), localFile().c_str()), 0);
  // A link, a folder or a FIFO at the file's path yields no secret instead of an error. The FIFO
  // case would hang if the read opened it blocking.
  EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), std::nullopt) << "link";

  fs::remove(localFile());
  fs::create_directory(localFile());
  EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), std::nullopt) << "folder";

  fs::remove(localFile());
  ASSERT_EQ(::mkfifo(localFile().c_str(), 0600), 0);
  EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), std::nullopt) << "fifo, without blocking";
}

TEST_F(LocalOperatorBootstrapTest, ReadsNothingFromAFileOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  test::writeFile(localFile(), "orv_boot_123");
  // The file now belongs to another user id, so it is ignored as if absent.
  ASSERT_EQ(::chown(localFile().c_str(), 65534, 65534), 0);
  EXPECT_EQ(asText(OperatorBootstrap::readLocal(state())), std::nullopt);
}

class SealedOperatorBootstrapTest : public ::testing::Test {
 protected:
  fs::path state() const { return folder.path(); }

  // Seals the plaintext with the operator-bootstrap vault configuration and the fixture's backend,
  // then writes the envelope where readSealed looks for it.
  void sealCopy(std::string_view plaintext) const {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(plaintext.data()), plaintext.size());
    const auto envelope = SealedVault(state(), SealedVault::Configuration::operatorBootstrap(), backend).seal(bytes);
    test::writeFile(folder / "operator-bootstrap.sealed",
                    std::string_view(reinterpret_cast<const char*>(envelope.data()), envelope.size()));
  }

  std::optional<std::string> read() const { return asText(OperatorBootstrap::readSealed(state(), presence, backend)); }

  test::TemporaryFolder folder;
  test::SoftwareKeyBackend backend;
  test::FakeUserPresence presence;
};

TEST_F(SealedOperatorBootstrapTest, OpensTheSealedCopyAfterOnePrompt) {
  sealCopy("  orv_boot_sealed \n");
  EXPECT_EQ(read(), "orv_boot_sealed");

  // Exactly one prompt is shown, and it carries the reason, fallback title and ten-second reuse
  // window that readSealed sets.
  EXPECT_EQ(presence.prompts, 1);
  const platform::OwnerAuthenticationPrompt prompt = presence.lastPrompt();
  EXPECT_EQ(prompt.reason, "Unlock Orvane to let your agents connect");
  EXPECT_EQ(prompt.fallbackTitle, "Use Password\u2026");
  EXPECT_EQ(prompt.biometricReuseDuration, std::chrono::seconds(10));
  // The confirmed prompt let the key agree, so the user was not asked a second time.
  EXPECT_EQ(backend.keyAgreements, 1);
}

TEST_F(SealedOperatorBootstrapTest, BlankPlaintextIsNoneAndMalformedUTF8IsReplaced) {
  sealCopy(" \n ");
  EXPECT_EQ(read(), std::nullopt);
  // Invalid UTF-8 inside the sealed copy becomes U+FFFD instead of failing the read.
  sealCopy("orv\xff");
  EXPECT_EQ(read(), "orv\uFFFD");
}

TEST_F(SealedOperatorBootstrapTest, ASealedCopyThatIsNoSmallRegularFileFailsWithoutBlocking) {
  const fs::path sealed = folder / "operator-bootstrap.sealed";
  ASSERT_EQ(::mkfifo(sealed.c_str(), 0600), 0);
  EXPECT_THROW(read(), std::system_error) << "fifo";
  fs::remove(sealed);
  test::writeFile(sealed, std::string(64 * 1024 + 1, 'e'));
  EXPECT_THROW(read(), std::system_error) << "too large";
  // Both failures happen before any key agreement, so the file's kind and size are checked before
  // the vault is used.
  EXPECT_EQ(backend.keyAgreements, 0);
}

TEST_F(SealedOperatorBootstrapTest, WithoutASealedCopyNothingIsAsked) {
  // Even with no owner able to answer, a missing sealed copy returns none. The file's presence is
  // therefore checked before the ability to prompt.
  presence.ownerAvailable = false;
  EXPECT_EQ(read(), std::nullopt);
  EXPECT_EQ(presence.prompts, 0);
}

TEST_F(SealedOperatorBootstrapTest, AComputerThatCannotPromptFailsBeforeAnyPrompt) {
  sealCopy("orv_boot_sealed");
  // Runs the same check with the platform's default presence and with the fake set unable to
  // prompt. The test expects both to fail with userAuthenticationFailed and the fixed message.
  for (const platform::UserPresence* cannotPrompt :
       {static_cast<const platform::UserPresence*>(&platform::defaultUserPresence()),
        static_cast<const platform::UserPresence*>(&presence)}) {
    presence.ownerAvailable = false;
    try {
      OperatorBootstrap::readSealed(state(), *cannotPrompt, backend);
      ADD_FAILURE() << "no error";
    } catch (const SealedVaultError& error) {
      EXPECT_EQ(error.kind(), SealedVaultError::Kind::userAuthenticationFailed);
      EXPECT_STREQ(error.what(), cannotPromptDescription);
    }
  }
  // Neither presence was prompted and no key agreement ran.
  EXPECT_EQ(presence.prompts, 0);
  EXPECT_EQ(backend.keyAgreements, 0);
}

TEST_F(SealedOperatorBootstrapTest, ACancelledPromptFailsWithItsOwnErrorAndOpensNothing) {
  sealCopy("orv_boot_sealed");
  // The fake's prompt fails with this text, and readSealed lets that UserPresenceError through
  // unchanged.
  presence.failure = "Canceled by user.";
  try {
    read();
    ADD_FAILURE() << "no error";
  } catch (const platform::UserPresenceError& error) {
    EXPECT_STREQ(error.what(), "Canceled by user.");
  }
  EXPECT_EQ(backend.keyAgreements, 0);
}

TEST_F(SealedOperatorBootstrapTest, AMissingKeyHandleFailsWithTheVaultsError) {
  sealCopy("orv_boot_sealed");
  // Removing the seal folder under the state directory removes the stored key handle, so opening
  // fails with the vault's key-handle-missing kind.
  fs::remove_all(folder / "seal");
  try {
    read();
    ADD_FAILURE() << "no error";
  } catch (const SealedVaultError& error) {
    EXPECT_EQ(error.kind(), SealedVaultError::Kind::secureEnclaveKeyHandleMissing);
  }
}

}  // namespace
}  // namespace orv
