// The Security tab: its texts as a pure function of the model, this computer and the recorded unlock
// choice, then the pane on a model over a broker double with the software key backend and a presence
// fake, turning hardware-sealed unlock on and off through the model.
#include "app/design/BrandPalette.h"
#include "app/design/SettingsButton.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsStatusLine.h"
#include "app/design/SettingsText.h"
#include "app/model/AppMetadata.h"
#include "app/screens/settings/SecuritySettingsPane.h"
#include "app/service/UnlockModePreferences.h"
#include "tests/app/shell/SettingsAppearances.h"
#include "tests/app/shell/SettingsFixture.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace orv {
namespace {

using State = SecuritySettingsPaneState;
using Method = VaultUnlockMethod;

// Shared expected texts, used by the state table and by the pane tests below.
constexpr const char* cannotPrompt =
    "macOS can't show an unlock prompt on this Mac right now (no Touch ID and no usable login password). Set a "
    "login password in System Settings > Users & Groups, then try again.";
constexpr const char* noEnclaveHelp = "This Mac has no Secure Enclave";
constexpr const char* noEnclaveNote = "This Mac has no Secure Enclave, so hardware sealing isn't available.";
constexpr const char* disableHelp =
    "Stop hardware sealing and return to the owner-only local vault after the next service restart";

// State::make is a pure function. Tracing the table: no Secure Enclave disables the button with
// noEnclaveHelp and shows noEnclaveNote; an enclave with an unavailable method disables it with
// cannotPrompt; an operation in progress disables it; a sealed operator turns the title to Disable
// with disableHelp; the touchid symbol appears only for biometricsWithPasswordFallback.
TEST(SecuritySettingsPaneState, TheOneButtonAndTheNoteFollowTheComputerTheChoiceAndTheRunningOperation) {
  const struct {
    const char* name;
    bool enclave;
    Method method;
    bool sealed;
    bool inProgress;
    std::string title;
    std::string symbol;
    bool enabled;
    std::string help;
    std::optional<std::string> note;
  } cases[] = {
      {"Linux without a key store", false, Method::unavailable, false, false, "Enable Hardware-sealed unlock",
       "lock.shield", false, noEnclaveHelp, noEnclaveNote},
      {"no key store, but a prompt", false, Method::biometricsWithPasswordFallback, false, false,
       "Enable Touch ID unlock", "touchid", false, noEnclaveHelp, noEnclaveNote},
      {"a key store without a prompt (the TPM)", true, Method::unavailable, false, false,
       "Enable Hardware-sealed unlock", "lock.shield", false, cannotPrompt, cannotPrompt},
      {"Touch ID", true, Method::biometricsWithPasswordFallback, false, false, "Enable Touch ID unlock", "touchid",
       true, "Seal the operator unlock secret behind the Secure Enclave (released with Touch ID or your Mac password)",
       std::nullopt},
      {"password, enabling", true, Method::passwordOnly, false, true, "Enable Mac password unlock", "lock.shield",
       false, "Seal the operator unlock secret behind the Secure Enclave (released with your Mac login password)",
       std::nullopt},
      {"sealed", true, Method::passwordOnly, true, false, "Disable Mac password unlock", "lock.shield", true,
       disableHelp, std::nullopt},
      {"sealed, the key store gone", false, Method::passwordOnly, true, false, "Disable Mac password unlock",
       "lock.shield", true, disableHelp, noEnclaveNote},
      {"sealed, disabling", true, Method::biometricsWithPasswordFallback, true, true, "Disable Touch ID unlock",
       "touchid", false, disableHelp, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields left out of the designated initialiser keep their defaults.
    const State state = State::make({.sealedUnlockSupported = c.enclave,
                                     .method = c.method,
                                     .sealedEnabled = c.sealed,
                                     .inProgress = c.inProgress});
    EXPECT_EQ(state.buttonTitle, c.title);
    EXPECT_EQ(state.buttonSymbol, c.symbol);
    EXPECT_EQ(state.buttonEnabled, c.enabled);
    EXPECT_EQ(state.buttonHelp, c.help);
    EXPECT_EQ(state.note, c.note);
    EXPECT_EQ(state.busy, c.inProgress);
    // offersDisable follows the sealed flag alone, even when the enclave is gone.
    EXPECT_EQ(state.offersDisable, c.sealed);
    // The description differs between methods only in methodPhrase; the rest of the sentence is
    // fixed.
    EXPECT_EQ(state.description,
              "Seal the operator unlock secret in the Secure Enclave so it can only be released "
              "with " +
                  std::string(c.method.methodPhrase()) +
                  ". The plaintext copy on disk is removed, and the local service stops keeping "
                  "one. Restart the service after enabling. You can turn this back off later to "
                  "return to the owner-only local vault.");
  }
}

// Only an enabled operator whose method is exactly "mac-keychain" gets the amber legacy line; a
// change of case, a disabled operator or another method gives the green owner-only line.
TEST(SecuritySettingsPaneState, OnlyTheExactLegacyMethodOfAnEnabledOperatorIsALegacyBackend) {
  const struct {
    bool enabled;
    const char* method;
    const char* value;
    QColor tint;
  } cases[] = {
      {true, "mac-keychain", "Legacy unlock backend", BrandPalette::amber},
      {true, "MAC-KEYCHAIN", "Owner-only local vault state", BrandPalette::success},
      {false, "mac-keychain", "Owner-only local vault state", BrandPalette::success},
      {true, "secure-enclave", "Owner-only local vault state", BrandPalette::success},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const State state = State::make(
        {.operatorStatus = {.enabled = c.enabled, .unlockMethod = c.method, .keychainService = std::nullopt}});
    EXPECT_EQ(state.operatorTrust, c.value);
    EXPECT_EQ(state.operatorTrustTint, c.tint);
  }
}

TEST(SecuritySettingsPaneState, FeedbackShowsOnlyWhileTheModelHasOneWithTheSymbolAndColourOfItsKind) {
  // With no feedback in the model there is no feedback row at all.
  EXPECT_EQ(State::make({}).feedback, std::nullopt);
  const State failed =
      State::make({.feedback = std::string("No local unlock secret to seal yet."), .feedbackIsError = true});
  ASSERT_TRUE(failed.feedback.has_value());
  EXPECT_EQ(failed.feedback->text, "No local unlock secret to seal yet.");
  EXPECT_EQ(failed.feedback->symbol, "exclamationmark.triangle.fill");
  EXPECT_EQ(failed.feedback->tint, BrandPalette::danger);
  const State went = State::make({.feedback = std::string("Touch ID unlock enabled.")});
  ASSERT_TRUE(went.feedback.has_value());
  EXPECT_EQ(went.feedback->symbol, "checkmark.circle.fill");
  EXPECT_EQ(went.feedback->tint, BrandPalette::success);
  // A thrown error's words, as one line nothing reorders.
  const State refused =
      State::make({.feedback = std::string("Couldn't \u202Eenable\u2028trace"), .feedbackIsError = true});
  ASSERT_TRUE(refused.feedback.has_value());
  // The right-to-left override is removed and everything from the line separator on is dropped, so
  // "trace" is gone.
  EXPECT_EQ(refused.feedback->text, "Couldn't enable");
}

// A prompt the test holds open until it lets it go.
class HeldPrompt {
 public:
  // Blocks the calling thread until release; the predicate also covers a release that came before
  // hold and spurious wake-ups.
  void hold() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return free_; });
  }
  // The flag is set under the lock and the waiters are woken after it is dropped.
  void release() {
    {
      const std::lock_guard lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

// A pane over a model whose broker is a double, with the software key backend and a fake user
// presence as defaults.
class SecurityPane : public test::SettingsFixture<test::ModelWithBroker> {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    fakes.keyBackend = &backend;
    fakes.userPresence = &presence;
    // The state directory must exist before a test writes the local unlock secret into it.
    std::filesystem::create_directories(stateDirectory());
    // Queues a ready, listening service status for each of 24 broker runs the model may ask for
    // during a test.
    for (int run = 0; run < 24; ++run) scriptRun(serviceStatus("ready", "listening"));
  }
  // Releasing in TearDown keeps a test that failed mid-prompt from leaving the prompting thread
  // blocked.
  void TearDown() override { prompt.release(); }

  std::unique_ptr<SecuritySettingsPane> makePane() {
    // Resized, shown and laid out before returning, so lookups, visibility checks and screenshots
    // see final geometry.
    auto pane = std::make_unique<SecuritySettingsPane>(model(), opener);
    pane->resize(620, 760);
    pane->show();
    test::settleLayouts();
    return pane;
  }
  static SettingsButton* sealedButton(QWidget& pane) {
    return pane.findChild<SettingsButton*>(QStringLiteral("orv-settings-sealed-unlock"));
  }
  test::SoftwareKeyBackend backend;
  test::FakeUserPresence presence;
  HeldPrompt prompt;
};

TEST_F(SecurityPane, OnLinuxDefaultsTheEnableButtonStaysOffAndSaysWhy) {
  // The platform's own key store and presence check: neither is available here.
  fakes.keyBackend = &platform::defaultKeyBackend();
  // Swaps in the platform's own key store and presence check instead of the fixture's doubles.
  fakes.userPresence = &platform::defaultUserPresence();
  const auto pane = makePane();
  SettingsButton* button = sealedButton(*pane);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->title(), QStringLiteral("Enable Hardware-sealed unlock"));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->toolTip(), QString::fromLatin1(noEnclaveHelp));
  auto* note = pane->findChild<SettingsHelpText*>(QStringLiteral("orv-settings-sealed-note"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QString::fromLatin1(noEnclaveNote));
  auto* trust = pane->findChild<SettingsStatusLine*>(QStringLiteral("orv-settings-operator-trust"));
  ASSERT_NE(trust, nullptr);
  EXPECT_EQ(trust->value(), QStringLiteral("Owner-only local vault state"));
  // The pane is captured in each appearance the helper iterates over.
  test::shootInEveryAppearance(*pane, QStringLiteral("shell-settings-security"));
}

TEST_F(SecurityPane, EnableRunsOnceWithOnlyTheSpinnerShowingThenDisableRunsOnce) {
  // Gives the enable path a local unlock secret to seal; without it enabling fails with an error.
  test::writeFile(stateDirectory() / "operator-bootstrap.local", "orv_boot_secret\n");
  // The fake prompt blocks until the test releases it, so the operation stays in progress while
  // the busy button is checked.
  presence.whilePrompting = [this] { prompt.hold(); };
  const auto pane = makePane();
  SettingsButton* button = sealedButton(*pane);
  ASSERT_NE(button, nullptr);
  // This title is the passwordOnly row of the table, the method the fake presence reports.
  EXPECT_EQ(button->title(), QStringLiteral("Enable Mac password unlock"));
  ASSERT_TRUE(button->isEnabled());

  button->click();
  ASSERT_TRUE(test::waitUntil([&] { return presence.prompts == 1; }));
  EXPECT_TRUE(button->busy());
  EXPECT_TRUE(button->text().isEmpty()) << "only the spinner shows";
  EXPECT_TRUE(button->icon().isNull());
  EXPECT_FALSE(button->isEnabled());
  auto* feedback = pane->findChild<QWidget*>(QStringLiteral("orv-settings-sealed-feedback"));
  ASSERT_NE(feedback, nullptr);
  EXPECT_TRUE(feedback->isVisible());
  EXPECT_EQ(feedback->findChild<SettingsText*>(QStringLiteral("text"))->text(),
            QStringLiteral("Checking local unlock secret\u2026"));
  test::shootInEveryAppearance(*pane, QStringLiteral("shell-settings-security-enabling"));
  // A second press while busy must start nothing; presence.prompts stays at 1 below.
  button->click();

  // Letting the prompt go lets the enable finish and write the sealed preference.
  prompt.release();
  ASSERT_TRUE(test::waitUntil([&] { return !model().secureEnclaveUnlockInProgress(); }));
  test::settleLayouts();
  EXPECT_EQ(presence.prompts, 1) << "the second press while busy started nothing";
  EXPECT_TRUE(fakes.preferences->boolValue(UnlockModePreferences::operatorSealedEnabled));
  EXPECT_FALSE(button->busy());
  EXPECT_EQ(button->title(), QStringLiteral("Disable Mac password unlock"));
  EXPECT_EQ(button->toolTip(), QString::fromLatin1(disableHelp));
  EXPECT_TRUE(button->isEnabled());

  // Disabling asks for no prompt: the prompt count stays at 1 and the sealed file is removed.
  button->click();
  ASSERT_TRUE(
      test::waitUntil([&] { return !fakes.preferences->boolValue(UnlockModePreferences::operatorSealedEnabled); }));
  ASSERT_TRUE(test::waitUntil([&] { return !model().secureEnclaveUnlockInProgress(); }));
  test::settleLayouts();
  EXPECT_EQ(model().secureEnclaveUnlockFeedback(),
            "Mac password unlock disabled. Restart the service to apply \u2014 ORV will return to the owner-only local "
            "vault.");
  EXPECT_FALSE(std::filesystem::exists(stateDirectory() / "operator-bootstrap.sealed"));
  EXPECT_EQ(button->title(), QStringLiteral("Enable Mac password unlock"));
  EXPECT_EQ(presence.prompts, 1);
}

// The guide button hands the trust URL to the opener double, which records it instead of opening
// it.
TEST_F(SecurityPane, TheGuideOpensTheTrustPage) {
  const auto pane = makePane();
  auto* guide = pane->findChild<SettingsButton*>(QStringLiteral("orv-settings-trust-guide"));
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->title(), QStringLiteral("Open Trust & Local-First Guide"));
  guide->click();
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened.front(), AppMetadata::trustURL());
  EXPECT_EQ(opener->opened.front().path(), QStringLiteral("/trust"));
}

}  // namespace
}  // namespace orv
