/*
 * Exercises OperatorBootstrapReader, which chooses where to read the operator bootstrap secret
 * from by the broker's unlock method: a sealed copy opened after a user-presence prompt, a plain
 * local file, or the legacy keychain item behind a switch. The fixture shares one temporary home,
 * one software key backend that both seals the test copies and unseals them for the reader, a fake
 * presence prompt that counts prompts and can fail, and a fake secret store. Each read is run to
 * completion and folded into a ReadOutcome, so a secret and an error are compared the same way.
 */
#include "app/session/OperatorBootstrapReader.h"

#include "app/broker/BrokerClientError.h"
#include "tests/support/FakeSecretStore.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/RunTask.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/OperatorBootstrap.h"
#include "vault/SealedVault.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::runTask;

std::optional<std::string> asText(const std::optional<SecretBytes>& secret) {
  if (!secret) return std::nullopt;
  return std::string(OperatorBootstrap::text(*secret));
}

// Builds an enabled status whose unlock method picks the reader's path; the other fields keep
// their defaults.
OperatorStatus statusFor(std::string unlockMethod) {
  OperatorStatus status;
  status.enabled = true;
  status.unlockMethod = std::move(unlockMethod);
  return status;
}

// Both outcomes of a read: the secret, or the description of its error.
struct ReadOutcome {
  std::optional<std::string> secret;
  std::optional<std::string> error;
};

// Catches any std::exception, so a failing read becomes error text in the outcome instead of
// escaping runTask.
QCoro::Task<ReadOutcome> outcomeOf(QCoro::Task<std::optional<SecretBytes>> read) {
  ReadOutcome outcome;
  try {
    const std::optional<SecretBytes> secret = co_await std::move(read);
    outcome.secret = asText(secret);
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  co_return outcome;
}

// Awaits the two reads in order. Both tasks have already started, as the in-flight check after the
// first shows, so awaiting the first does not hold back the second.
QCoro::Task<std::pair<ReadOutcome, ReadOutcome>> bothOf(QCoro::Task<ReadOutcome> first,
                                                        QCoro::Task<ReadOutcome> second) {
  ReadOutcome a = co_await std::move(first);
  ReadOutcome b = co_await std::move(second);
  co_return std::pair(std::move(a), std::move(b));
}

class OperatorBootstrapReaderTest : public ::testing::Test {
 protected:
  // The reader is given "~/state" and resolves it against its home, so this path and that text
  // name the same directory, as the concurrent test relies on.
  fs::path state() const { return home.path() / "state"; }

  void writePlainFile(std::string_view content) const {
    test::writeFile(state() / "operator-bootstrap.local", content);
  }
  // Seals with the same backend the reader unseals with, so the reader can open this copy; the raw
  // envelope bytes go beside the plain file.
  void sealCopy(std::string_view plaintext) const {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(plaintext.data()), plaintext.size());
    const auto envelope = SealedVault(state(), SealedVault::Configuration::operatorBootstrap(), backend).seal(bytes);
    test::writeFile(state() / "operator-bootstrap.sealed",
                    std::string_view(reinterpret_cast<const char*>(envelope.data()), envelope.size()));
  }

  KeychainVault vault() const {
    ORVRuntimeIdentity identity;
    identity.operatorKeychainService = "Orvane Dev Operator Unlock";
    return {identity, "local.tarnlink.vault.dev", "root-key", "operator-bootstrap", &store};
  }

  ReadOutcome secretFor(const std::string& unlockMethod, bool legacyKeychainEnabled = false) {
    return runTask(
        outcomeOf(reader.operatorBootstrapSecret(statusFor(unlockMethod), "~/state", vault(), legacyKeychainEnabled)));
  }

  test::TemporaryFolder home;
  test::SoftwareKeyBackend backend;
  test::FakeUserPresence presence;
  test::FakeSecretStore store;
  OperatorBootstrapReader reader{home.path(), presence, backend};
};

TEST_F(OperatorBootstrapReaderTest, LocalFilePrefersTheSealedCopyAndFallsBackToThePlainFile) {
  writePlainFile("plain_secret\n");
  EXPECT_EQ(secretFor("local-file").secret, "plain_secret");
  EXPECT_EQ(presence.prompts, 0) << "no sealed copy, no prompt";

  sealCopy("sealed_secret");
  EXPECT_EQ(secretFor("local-file").secret, "sealed_secret");

  // A cancelled prompt does not fail a local-file read: it falls back to the plain file and
  // reports no error.
  presence.failure = "Canceled by user.";
  const ReadOutcome cancelled = secretFor("local-file");
  EXPECT_EQ(cancelled.secret, "plain_secret");
  EXPECT_EQ(cancelled.error, std::nullopt);

  presence.failure.reset();
  // A sealed copy holding only whitespace counts as no secret and also falls back to the plain
  // file.
  sealCopy("  \n");
  EXPECT_EQ(secretFor("local-file").secret, "plain_secret");
}

TEST_F(OperatorBootstrapReaderTest, LocalFileErrorsOfThePlainFilePassThrough) {
  // Bytes that are not valid text make the plain read fail and that error is passed on, while a
  // blank file gives neither a secret nor an error.
  writePlainFile("\xff\xfe");
  EXPECT_TRUE(secretFor("local-file").error.has_value());
  writePlainFile(" \n");
  const ReadOutcome blank = secretFor("local-file");
  EXPECT_EQ(blank.secret, std::nullopt);
  EXPECT_EQ(blank.error, std::nullopt);
}

TEST_F(OperatorBootstrapReaderTest, SecureEnclaveReadsOnlyTheSealedCopy) {
  writePlainFile("plain_secret");
  // With secure-enclave the plain file is ignored, so with no sealed copy there is no secret, no
  // error and no prompt.
  const ReadOutcome missing = secretFor("secure-enclave");
  EXPECT_EQ(missing.secret, std::nullopt);
  EXPECT_EQ(missing.error, std::nullopt);
  EXPECT_EQ(presence.prompts, 0);

  sealCopy("sealed_secret");
  EXPECT_EQ(secretFor("secure-enclave").secret, "sealed_secret");
  presence.failure = "Canceled by user.";
  // Unlike local-file, a cancelled prompt here is the error; the two prompts are the successful
  // read and this cancelled one.
  EXPECT_EQ(secretFor("secure-enclave").error, "Canceled by user.");
  EXPECT_EQ(presence.prompts, 2);
}

TEST_F(OperatorBootstrapReaderTest, TheLegacyItemIsReadOnlyWhileTheSwitchIsOn) {
  store.items[{"Orvane Dev Operator Unlock", "operator-bootstrap"}] = "legacy_secret";
  try {
    // With the switch off the reader refuses with 401 before touching the store, as the zero read
    // count below confirms.
    runTask(reader.operatorBootstrapSecret(statusFor("mac-keychain"), "~/state", vault(), false));
    ADD_FAILURE() << "no error";
  } catch (const BrokerClientError& error) {
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(),
              "Legacy macOS unlock is disabled. Use Repair & Restart to migrate ORV back to the local vault.");
  }
  EXPECT_EQ(store.reads, 0);

  EXPECT_EQ(secretFor("mac-keychain", true).secret, "legacy_secret");
  // A store failure while the switch is on surfaces as the vault's permission message.
  store.failure = platform::SecretStore::interactionNotAllowed;
  EXPECT_EQ(secretFor("mac-keychain", true).error, "Legacy unlock permission required");
}

TEST_F(OperatorBootstrapReaderTest, ConcurrentSealedReadsShareOnePromptAndItsOutcome) {
  sealCopy("sealed_secret");
  for (const bool cancel : {false, true}) {
    presence.prompts = 0;
    presence.failure = cancel ? std::optional<std::string>("Canceled by user.") : std::nullopt;
    // The prompt stays open until the second caller has arrived.
    std::promise<void> secondArrived;
    // The prompt hook waits on the shared future, so the first read cannot finish before set_value
    // below lets it go.
    presence.whilePrompting = [arrived = secondArrived.get_future().share()] { arrived.wait(); };
    auto first = outcomeOf(reader.readSealedOperatorBootstrap("~/state"));
    ASSERT_TRUE(reader.sealedReadInFlight());
    // The second caller names the same directory by its full path and must join the read already
    // in flight rather than prompt again.
    auto second = outcomeOf(reader.readSealedOperatorBootstrap(state().string()));
    secondArrived.set_value();
    const auto [a, b] = runTask(bothOf(std::move(first), std::move(second)));

    EXPECT_EQ(presence.prompts, 1);
    EXPECT_EQ(a.secret, b.secret);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.secret, cancel ? std::nullopt : std::optional<std::string>("sealed_secret"));
    // Once both are done the shared read is cleared, so neither a secret nor a cancellation is
    // cached for later callers.
    EXPECT_FALSE(reader.sealedReadInFlight());
  }
  presence.failure.reset();
  presence.whilePrompting = nullptr;
  EXPECT_EQ(runTask(outcomeOf(reader.readSealedOperatorBootstrap("~/state"))).secret, "sealed_secret");
  EXPECT_EQ(presence.prompts, 2) << "a finished read is not reused";
}

TEST_F(OperatorBootstrapReaderTest, WithoutAPromptOnThisComputerTheSealedCopyFailsAtOnce) {
  sealCopy("sealed_secret");
  // Built without a presence prompt or backend, the reader fails the sealed read at once with the
  // platform message and leaves nothing in flight.
  OperatorBootstrapReader linuxDefault{home.path()};
  const ReadOutcome outcome = runTask(outcomeOf(linuxDefault.readSealedOperatorBootstrap("~/state")));
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_TRUE(outcome.error->starts_with("macOS unlock failed: macOS can't show an unlock prompt on this Mac"));
  EXPECT_FALSE(linuxDefault.sealedReadInFlight());
}

}  // namespace
}  // namespace orv
