// Turning hardware-sealed unlock on and off, and the first-run offer that turns it on, against the software key
// backend, a presence fake, a scripted service runner and a loopback broker double.
#include "app/service/UnlockModePreferences.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "vault/OperatorBootstrap.h"
#include "vault/SealedVault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace UnlockModePreferences;

// The model's feedback is compared against these texts verbatim. The failures test's cases table
// shows which failing step produces each one.
constexpr const char* noSecret = "No local unlock secret to seal yet. Turn on the service first.";
constexpr const char* cannotPrompt =
    "macOS can't show an unlock prompt on this Mac right now (no Touch ID and no usable login password). Set a "
    "login password in System Settings > Users & Groups, then try again.";
constexpr const char* noSecureEnclave = "This Mac has no Secure Enclave, so keys can't be hardware-sealed.";
constexpr const char* mismatch =
    "macOS unlock failed: Sealed unlock verification did not match the original secret. The plaintext copy was "
    "kept.";

// The fixture swaps in the software key backend and the presence fake, so sealing and prompting
// need no hardware and every prompt can be counted.
class SealedUnlockTest : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    fakes.keyBackend = &backend;
    fakes.userPresence = &presence;
    fs::create_directories(stateDirectory());
    // Queues 24 scripted runner results reporting ready and listening, so the service commands the
    // model runs during a test get a reply.
    for (int run = 0; run < 24; ++run) scriptRun(serviceStatus("ready", "listening"));
  }

  // The plain and sealed copies of the unlock secret both sit directly in the service's state
  // directory.
  fs::path plainFile() const { return stateDirectory() / "operator-bootstrap.local"; }
  fs::path sealedFile() const { return stateDirectory() / "operator-bootstrap.sealed"; }

  // Counts only install commands. The success test expects exactly one, which is the restart that
  // applies the new mode.
  size_t installs() const {
    return static_cast<size_t>(
        std::count_if(fakes.service->runs.begin(), fakes.service->runs.end(),
                      [](const auto& run) { return run.command == LocalServiceCommand::install; }));
  }
  std::optional<bool> sealedEnabled() const { return sealedEnabled(fakes); }
  // Returning nullopt separates "never recorded" from "recorded false". The failures test uses
  // this to show that a failed enable neither writes the preference nor removes it.
  static std::optional<bool> sealedEnabled(const test::AppModelFakes& source) {
    if (!source.preferences->contains(operatorSealedEnabled)) return std::nullopt;
    return source.preferences->boolValue(operatorSealedEnabled);
  }
  // What the sealed copy opens to, with a confirming prompt.
  std::string sealedContent() const {
    // A separate presence fake is used here, so reading the sealed copy back does not add to the
    // prompts the tests count on the fixture's presence.
    test::FakeUserPresence confirming;
    const auto secret = OperatorBootstrap::readSealed(stateDirectory(), confirming, backend);
    // If the sealed copy can't be read, the result is an empty string, so a missing or unreadable
    // copy fails the content check instead of throwing.
    return secret ? std::string(OperatorBootstrap::text(*secret)) : std::string();
  }

  test::SoftwareKeyBackend backend;
  test::FakeUserPresence presence;
};

TEST_F(SealedUnlockTest, ASuccessTradesThePlainFileForAnOwnerOnlySealedCopyAndRestartsTheServiceOnce) {
  // The test runs once with biometrics and once without. The feedback text names Touch ID or the
  // Mac password to match.
  for (const bool biometrics : {true, false}) {
    SCOPED_TRACE(biometrics);
    presence.biometricsAvailable = biometrics;
    // Clearing the runs and the preference lets each round's install count and recorded choice
    // start from nothing.
    fakes.service->runs.clear();
    fakes.preferences->remove(operatorSealedEnabled);
    // The plain file has whitespace around the secret. The sealed copy is expected to open to the
    // trimmed text.
    test::writeFile(plainFile(), "  orv_boot_secret\n");
    const int promptsBefore = presence.prompts;
    test::runTask(model().enableSecureEnclaveUnlock());

    EXPECT_FALSE(fs::exists(plainFile()));
    struct stat info {};
    ASSERT_EQ(::stat(sealedFile().c_str(), &info), 0);
    // Only the permission bits are compared: 0600 means read and write for the owner and nothing
    // for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(sealedContent(), "orv_boot_secret");
    EXPECT_EQ(sealedEnabled(), true);
    EXPECT_EQ(installs(), 1u);
    // Exactly one prompt is expected: the one that reads the new sealed copy back to verify it, as
    // its reason text says.
    EXPECT_EQ(presence.prompts - promptsBefore, 1);
    EXPECT_EQ(presence.lastPrompt().reason, "Confirm your identity so Orvane can verify the sealed unlock secret");
    EXPECT_EQ(presence.lastPrompt().fallbackTitle, "Use Password\u2026");
    EXPECT_EQ(model().secureEnclaveUnlockFeedback(),
              std::string(biometrics ? "Touch ID unlock" : "Mac password unlock") +
                  " enabled. Restarting the local service to apply\u2026");
    EXPECT_FALSE(model().secureEnclaveUnlockFeedbackIsError());
    EXPECT_FALSE(model().secureEnclaveUnlockInProgress());
    // The sealed copy is removed so the second round starts again from only a plain file.
    fs::remove(sealedFile());
  }
}

TEST_F(SealedUnlockTest, TurningOffRemovesTheSealedCopyAndItsHandleOrKeepsEverythingWhenTheCopyCannotGo) {
  // The sealed path is either absent, an ordinary file, or a non-empty folder that the model's
  // removal of the sealed copy can't take away.
  enum class SealedPath { none, file, undeletable };
  const struct {
    const char* name;
    bool biometrics;
    SealedPath sealed;
  } cases[] = {
      {"no sealed copy", true, SealedPath::none},
      {"a sealed copy", false, SealedPath::file},
      // A folder with something in it: no removal of a file takes it away, not even as root.
      {"a sealed path that cannot be removed", true, SealedPath::undeletable},
  };
  // Sealing writes this key handle under a seal folder. Turning off is expected to remove it only
  // when the sealed copy itself goes.
  const fs::path handle = stateDirectory() / "seal" / "se-keyagreement.bin";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    presence.biometricsAvailable = c.biometrics;
    const std::string feature = c.biometrics ? "Touch ID unlock" : "Mac password unlock";
    // remove_all also clears the non-empty folder that the previous case may have left at the
    // sealed path.
    fs::remove_all(sealedFile());
    fs::remove_all(handle.parent_path());
    // Sealing for real produces both the sealed copy and the handle. The following lines then
    // reshape the sealed path for each case while keeping the handle.
    OperatorBootstrap::writeSealed(
        stateDirectory(), SecretBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("orv_boot"), 8)),
        backend);
    ASSERT_TRUE(fs::exists(handle));
    if (c.sealed != SealedPath::file) fs::remove(sealedFile());
    // Writing a file inside the sealed path puts a non-empty folder where the sealed copy would
    // be.
    if (c.sealed == SealedPath::undeletable) test::writeFile(sealedFile() / "kept", "x");
    test::AppModelFakes caseFakes = fakes;
    // Each case gets fresh preferences with sealed unlock recorded as on, so what the disabling
    // writes belongs to this case alone.
    caseFakes.preferences = std::make_shared<test::InMemoryPreferences>();
    caseFakes.preferences->setValue(operatorSealedEnabled, true);
    const size_t runsBefore = caseFakes.service->runs.size();
    AppModel model(caseFakes.collaborators());
    // Every feedback text in turn, as each store announces itself.
    std::vector<std::optional<std::string>> feedbacks;
    // Each announcement records the feedback text in place at that moment and skips repeats. The
    // entry after the starting one is therefore the first text that disabling showed.
    QObject::connect(&model.changes(), &ModelChanges::willChange, [&](const QString&) {
      if (feedbacks.empty() || feedbacks.back() != model.secureEnclaveUnlockFeedback()) {
        feedbacks.push_back(model.secureEnclaveUnlockFeedback());
      }
    });

    test::runTask(model.disableSecureEnclaveUnlock());

    // At least two entries are required before index 1 is read, so a run that never announced a
    // change fails here instead of indexing past the end.
    ASSERT_GE(feedbacks.size(), 2u);
    EXPECT_EQ(feedbacks[1], "Disabling " + feature + "\u2026");
    EXPECT_FALSE(model.secureEnclaveUnlockInProgress());
    EXPECT_EQ(model.statusMessage(), model.secureEnclaveUnlockFeedback());
    // Disabling starts no service command; the feedback asks the user to restart instead.
    EXPECT_EQ(caseFakes.service->runs.size(), runsBefore);
    // When the sealed path can't be removed, the error names that path. The handle and the
    // recorded choice are both kept, so sealed unlock is left fully in place.
    if (c.sealed == SealedPath::undeletable) {
      EXPECT_TRUE(model.secureEnclaveUnlockFeedbackIsError());
      EXPECT_EQ(model.lastActionError(), model.secureEnclaveUnlockFeedback());
      EXPECT_NE(model.secureEnclaveUnlockFeedback()->find(sealedFile().string()), std::string::npos);
      EXPECT_TRUE(fs::exists(sealedFile() / "kept"));
      EXPECT_TRUE(fs::exists(handle));
      EXPECT_EQ(sealedEnabled(caseFakes), true);
    } else {
      EXPECT_FALSE(model.secureEnclaveUnlockFeedbackIsError());
      EXPECT_EQ(
          model.secureEnclaveUnlockFeedback(),
          feature + " disabled. Restart the service to apply \u2014 ORV will return to the owner-only local vault.");
      EXPECT_FALSE(fs::exists(sealedFile()));
      EXPECT_FALSE(fs::exists(handle));
      // On success the choice is recorded as false rather than removed from the preferences.
      EXPECT_EQ(sealedEnabled(caseFakes), false);
    }
  }
}

// Each case fails at a different step of enabling. The outer loop runs every case twice, once with
// no recorded choice and once with false recorded, and each run must leave the preferences exactly
// as they were.
TEST_F(SealedUnlockTest, EveryFailureKeepsThePlainFileAndTheRecordedChoiceAndLeavesNoSealedCopy) {
  const struct {
    const char* name;
    bool hardware;
    bool owner;
    const char* plain;  // nullptr: no plain file
    std::optional<std::string> promptFailure;
    bool swapSealedCopy;
    // While the prompt shows, a refreshed status names another state folder that has its own sealed copy.
    bool statusMovesDuringPrompt;
    std::string expected;
  } cases[] = {
      {"no hardware key store", false, true, "orv_boot", std::nullopt, false, false, noSecureEnclave},
      {"no owner check", true, false, "orv_boot", std::nullopt, false, false, cannotPrompt},
      {"no plain file", true, true, nullptr, std::nullopt, false, false, noSecret},
      {"a blank plain file", true, true, " \n\t", std::nullopt, false, false, noSecret},
      {"a cancelled prompt", true, true, "orv_boot", "Authentication canceled.", false, false,
       "Authentication canceled."},
      {"a sealed copy that opens to another secret", true, true, "orv_boot", std::nullopt, true, false, mismatch},
      {"a cancelled prompt while the status moves", true, true, "orv_boot", "Authentication canceled.", false, true,
       "Authentication canceled."},
      {"a replaced sealed copy while the status moves", true, true, "orv_boot", std::nullopt, true, true, mismatch},
  };
  // Another state folder holds a file under the sealed name. The test checks that it is never
  // touched, even when the status moves to that folder during the prompt.
  const fs::path otherDirectory = home.path() / "other-state";
  const fs::path otherSealedFile = otherDirectory / "operator-bootstrap.sealed";
  // This backend reports that no hardware is available, which gives the no-Secure-Enclave message
  // before anything is read or sealed.
  struct NoHardware : test::SoftwareKeyBackend {
    bool isAvailable() const override { return false; }
  } noHardware;
  for (const std::optional<bool> recorded : {std::optional<bool>(), std::optional<bool>(false)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (recorded ? " (recorded false)" : ""));
      test::AppModelFakes caseFakes = fakes;
      // The cast gives both branches of the conditional a common pointer type.
      caseFakes.keyBackend = c.hardware ? static_cast<const platform::KeyBackend*>(&backend) : &noHardware;
      caseFakes.preferences = std::make_shared<test::InMemoryPreferences>();
      if (recorded) caseFakes.preferences->setValue(operatorSealedEnabled, *recorded);
      test::FakeUserPresence casePresence;
      casePresence.ownerAvailable = c.owner;
      casePresence.failure = c.promptFailure;
      caseFakes.userPresence = &casePresence;
      fs::remove(plainFile());
      if (c.plain) test::writeFile(plainFile(), c.plain);
      fs::create_directories(otherDirectory);
      test::writeFile(otherSealedFile, "the other folder's only unlock secret");
      const size_t runsBefore = caseFakes.service->runs.size();

      AppModel model(caseFakes.collaborators());
      // Runs on the worker that shows the prompt.
      casePresence.whilePrompting = [&] {
        // Someone puts another sealed secret in the copy's place.
        if (c.swapSealedCopy) {
          // A different secret is sealed in place during the prompt, so the read-back verification
          // opens to another secret and produces the mismatch message. No sealed copy may remain
          // afterwards.
          OperatorBootstrap::writeSealed(
              stateDirectory(), SecretBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("other"), 5)),
              backend);
        }
        if (c.statusMovesDuringPrompt) {
          // BlockingQueuedConnection runs the change on the model's thread and makes the prompting
          // worker wait, so the moved status is in place before the prompt returns.
          QMetaObject::invokeMethod(
              &model,
              [&] {
                LocalServiceStatus moved = model.localServiceStatus();
                moved.stateDir = otherDirectory.string();
                // test::writable allows the test to replace the status property directly,
                // bypassing a refresh.
                test::writable(model.localServiceStatus) = moved;
              },
              Qt::BlockingQueuedConnection);
        }
      };
      test::runTask(model.enableSecureEnclaveUnlock());

      EXPECT_EQ(model.secureEnclaveUnlockFeedback(), c.expected);
      EXPECT_TRUE(model.secureEnclaveUnlockFeedbackIsError());
      EXPECT_FALSE(model.secureEnclaveUnlockInProgress());
      EXPECT_EQ(model.statusMessage(), c.expected);
      EXPECT_EQ(model.lastActionError(), c.expected);
      // The plain file must keep its exact content, including the blank case's whitespace.
      EXPECT_EQ(fs::exists(plainFile()), c.plain != nullptr);
      if (c.plain) {
        EXPECT_EQ(test::readFile(plainFile()), c.plain);
      }
      EXPECT_FALSE(fs::exists(sealedFile()));
      ASSERT_TRUE(fs::exists(otherSealedFile));
      EXPECT_EQ(test::readFile(otherSealedFile), "the other folder's only unlock secret");
      // The choice is untouched: it stays absent when it was never recorded and stays present when
      // false was recorded.
      EXPECT_EQ(caseFakes.preferences->contains(operatorSealedEnabled), recorded.has_value());
      EXPECT_EQ(caseFakes.service->runs.size(), runsBefore);
    }
  }
}

TEST_F(SealedUnlockTest, TheFirstRunOfferIsAnsweredBeforeEnablingAndAFailureIsSaidOnlyWhenTheFeatureIsOff) {
  const struct {
    const char* name;
    // These cases use the platform's default key backend and user presence instead of the
    // fixture's fakes.
    bool linuxDefaults;
    std::optional<bool> sealedBefore;
    bool plainFile;
    std::string status;
  } cases[] = {
      {"this computer", true, std::nullopt, true,
       "Couldn't enable Hardware-sealed unlock \u2014 you can try again in Settings \u2192 Security"},
      {"no plain file", false, std::nullopt, false,
       "Couldn't enable Mac password unlock \u2014 you can try again in Settings \u2192 Security"},
      // Already on from before: the failed attempt leaves it on and says nothing more.
      {"already on", false, true, false, noSecret},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AppModelFakes caseFakes = fakes;
    caseFakes.preferences = std::make_shared<test::InMemoryPreferences>();
    if (c.linuxDefaults) {
      caseFakes.keyBackend = &platform::defaultKeyBackend();
      caseFakes.userPresence = &platform::defaultUserPresence();
    }
    if (c.sealedBefore) caseFakes.preferences->setValue(operatorSealedEnabled, *c.sealedBefore);
    fs::remove(plainFile());
    if (c.plainFile) test::writeFile(plainFile(), "orv_boot");
    AppModel model(caseFakes.collaborators());
    // The first-run offer is switched on directly so the test can watch it being cleared.
    test::writable(model.shouldOfferTouchIDSetup) = true;

    // Answered before anything else happens.
    std::optional<bool> chosenWhenCleared;
    // The preference is read once, when the offer flag is first announced. Expecting true shows
    // that the vault-mode choice is saved before the offer clears.
    QObject::connect(&model.changes(), &ModelChanges::willChange, [&](const QString& property) {
      if (property == QStringLiteral("shouldOfferTouchIDSetup") && !chosenWhenCleared) {
        chosenWhenCleared = caseFakes.preferences->boolValue(operatorVaultModeChosen);
      }
    });
    test::runTask(model.enableTouchIDFromFirstRunPrompt());

    EXPECT_EQ(chosenWhenCleared, true);
    EXPECT_FALSE(model.shouldOfferTouchIDSetup());
    EXPECT_TRUE(caseFakes.preferences->boolValue(operatorVaultModeChosen));
    // When sealed unlock was already on, the status carries only the underlying failure, with no
    // "Couldn't enable" wording.
    EXPECT_EQ(model.statusMessage(), c.status);
    // A failed enable from the offer neither records nor removes the sealed choice.
    EXPECT_EQ(caseFakes.preferences->contains(operatorSealedEnabled), c.sealedBefore.has_value());
    if (c.plainFile) {
      EXPECT_TRUE(fs::exists(plainFile()));
    }
  }
}

}  // namespace
}  // namespace orv
