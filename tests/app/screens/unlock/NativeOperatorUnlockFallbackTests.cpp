// The operator unlock screen: its texts from the model's values, and the drawn screen against a loopback
// broker double.
#include "app/design/LabelButton.h"
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"
#include "core/OperatorSessionRules.h"
#include "tests/app/screens/unlock/UnlockScreenFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using State = NativeOperatorUnlockFallbackState;

// The method this computer offers, as the presence check reports it.
VaultUnlockMethod methodOf(bool ownerAvailable, bool biometricsAvailable) {
  // A fresh fake for each call, so the method returned depends only on the two flags passed in; it
  // becomes the `available` value the state is made from.
  test::FakeUserPresence presence;
  presence.ownerAvailable = ownerAvailable;
  presence.biometricsAvailable = biometricsAvailable;
  return VaultUnlockAuth::availableMethod(presence);
}

// Only the exact word "secure-enclave" gives a hint, chosen by what the computer offers: owner and
// biometrics give the Touch ID text, owner alone the login password text, and biometrics without
// owner the unavailable text. Any other method gives no hint and the local vault help.
TEST(NativeOperatorUnlockFallbackState, HintAndHelpFollowTheUnlockMethodAndWhatTheComputerOffers) {
  // An empty optional, the expected hint or detail where the state is to carry none.
  const std::optional<std::string> none;
  const struct {
    const char* unlockMethod;
    bool owner;
    bool biometrics;
    std::optional<std::string> hint;
    std::string help;
  } cases[] = {
      {"secure-enclave", true, true, "Approve Touch ID or your Mac password when macOS asks.",
       "Open the macOS Touch ID or password prompt for Orvane"},
      {"secure-enclave", true, false, "Enter your Mac login password when macOS asks.",
       "Open the macOS password prompt for Orvane"},
      {"secure-enclave", false, true, "macOS authentication is unavailable on this Mac.",
       "Open the macOS password prompt for Orvane"},
      {"local-file", true, true, none, "Unlock the local ORV vault on this Mac"},
      {"mac-keychain", false, false, none, "Unlock the local ORV vault on this Mac"},
      // The word is compared exactly.
      {"Secure-Enclave", true, true, none, "Unlock the local ORV vault on this Mac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unlockMethod) + (c.owner ? " owner" : "") + (c.biometrics ? " biometrics" : ""));
    // Fields not named keep their defaults, so operatorPassphraseRequired stays false here and the
    // plain form is expected.
    const State state = State::make({.unlockMethod = c.unlockMethod, .available = methodOf(c.owner, c.biometrics)});
    EXPECT_FALSE(state.passphraseForm);
    EXPECT_EQ(state.subtitle, "The local service is running. Unlock this Mac's ORV vault to load your connected apps.");
    EXPECT_EQ(state.hint, c.hint);
    EXPECT_EQ(state.primaryHelp, c.help);

    // Once the broker wants the vault password, the hint asks for it whatever the method.
    const State passphrase = State::make({.operatorPassphraseRequired = true,
                                          .unlockMethod = c.unlockMethod,
                                          .available = methodOf(c.owner, c.biometrics)});
    EXPECT_TRUE(passphrase.passphraseForm);
    EXPECT_EQ(passphrase.subtitle, "This Mac's vault needs your ORV password to finish unlocking.");
    EXPECT_EQ(passphrase.hint, "Enter the ORV password you created during setup.");
  }
}

// Surrounding whitespace is dropped before comparing, so " Ready\n" counts as "Ready", and both it
// and a blank message give no detail. Known failures are replaced by the password copy's texts,
// and other messages pass through unchanged, with case kept: "ready" is not "Ready".
TEST(NativeOperatorUnlockFallbackState, TheStatusDetailWordsTheStatusLineWithoutAStatus) {
  const std::optional<std::string> none;
  const struct {
    const char* statusMessage;
    std::optional<std::string> detail;
  } cases[] = {
      {"Ready", none},
      {" Ready\n", none},
      {"", none},
      {" \t", none},
      {"Broker request failed with HTTP 500: x", std::string(ORVVaultPasswordCopy::Text::couldNotUnlock)},
      {"Operator passphrase is required", std::string(ORVVaultPasswordCopy::Text::passwordNeeded)},
      {"Checking Orvane unlock", "Checking Orvane unlock"},
      {"ready", "ready"},
  };
  for (const auto& c : cases) {
    // The message is streamed after the check because these cases carry no scoped trace.
    EXPECT_EQ(State::make({.statusMessage = c.statusMessage}).statusDetail, c.detail) << c.statusMessage;
  }
  // The form's failure may be the broker's words: one line nothing reorders.
  EXPECT_EQ(State::make({.inlineError = "Re\u202Efused\u2028<html>"}).inlineError, "Refused");
}

// The model's own unlock marks only the plain form busy; the screen's passphrase unlock or reset
// marks only the passphrase form busy. resetInFlight follows the reset flag alone.
TEST(NativeOperatorUnlockFallbackState, EachFormIsBusyByItsOwnFlags) {
  const struct {
    bool modelUnlocking;
    bool screenUnlocking;
    bool screenResetting;
    bool plainBusy;
    bool passphraseBusy;
  } cases[] = {
      {false, false, false, false, false},
      {true, false, false, true, false},
      {false, true, false, false, true},
      {false, false, true, false, true},
  };
  // Both values of the required flag expect the same results: busyness does not depend on which
  // form is showing.
  for (const bool passphraseRequired : {false, true}) {
    for (const auto& c : cases) {
      const State state = State::make({.operatorPassphraseRequired = passphraseRequired,
                                       .operatorUnlockInProgress = c.modelUnlocking,
                                       .isUnlockingWithPassphrase = c.screenUnlocking,
                                       .isResettingLocalVault = c.screenResetting});
      // The four flags stream as 0 or 1 digits with no separators; "1100", for example, means
      // passphrase required with the model unlocking.
      SCOPED_TRACE(testing::Message() << passphraseRequired << c.modelUnlocking << c.screenUnlocking
                                      << c.screenResetting);
      EXPECT_EQ(state.plainBusy, c.plainBusy);
      EXPECT_EQ(state.passphraseBusy, c.passphraseBusy);
      EXPECT_EQ(state.resetInFlight, c.screenResetting);
    }
  }
}

class OperatorScreenTest : public test::UnlockScreenTest {
 protected:
  void SetUp() override {
    UnlockScreenTest::SetUp();
    // Points the fixture's presence check at this member, so a test can set its flags before
    // building the screen.
    fakes.userPresence = &presence;
    broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(true, "local-file"));
    // The broker and the model both start on "local-file", so the first screen drawn agrees with
    // what a refresh would bring unless a test writes its own record.
    test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
  }

  NativeOperatorUnlockFallback& screen(bool showsRetryButton = false) {
    // Assigning destroys any screen made earlier in the same test, so only the newest screen is
    // found by the lookups below.
    screen_ = std::make_unique<NativeOperatorUnlockFallback>(model(), showsRetryButton);
    // Every retry signal from this screen adds one to `retries`, which tests compare with how many
    // retries they expect.
    QObject::connect(screen_.get(), &NativeOperatorUnlockFallback::retryRequested, [this] { ++retries; });
    present(*screen_);
    return *screen_;
  }

  QLineEdit* field() { return control<QLineEdit>(*screen_, "orv-operator-passphrase"); }
  LabelButton* unlock() { return control<LabelButton>(*screen_, "orv-operator-passphrase-unlock"); }
  LabelButton* plainUnlock() { return control<LabelButton>(*screen_, "orv-operator-plain-unlock"); }
  LabelButton* link() { return control<LabelButton>(*screen_, "orv-operator-forgot-password"); }
  std::string error() const { return errorLine(*screen_, "orv-operator-passphrase-error"); }
  std::string label(const char* name) const {
    const QLabel* found = screen_->findChild<QLabel*>(QString::fromLatin1(name));
    // A label that is missing or hidden reads as an empty string, so an expected "" means the line
    // is not shown.
    return found && found->isVisibleTo(screen_.get()) ? found->text().toStdString() : std::string();
  }
  // The passphrase form's unlock button is enabled again once an attempt has finished.
  bool idle() { return unlock()->isEnabled(); }

  test::FakeUserPresence presence;
  int retries = 0;

 private:
  std::unique_ptr<NativeOperatorUnlockFallback> screen_;
};

TEST_F(OperatorScreenTest, ThePlainFormRunsTheModelsUnlockOnlyFromItsButtonAndFollowsItsProgress) {
  presence.biometricsAvailable = true;
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "secure-enclave");
  // The health record reports the vault as "unlocked", so the unlock below can only end on the
  // model's failure.
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  // This broker failure is worded on screen as the password copy's could-not-unlock text, as the
  // state test above expects.
  test::writable(model().statusMessage) = "Broker request failed with HTTP 500: x";
  NativeOperatorUnlockFallback& shown = screen();
  EXPECT_EQ(label("orv-operator-hint"), "Approve Touch ID or your Mac password when macOS asks.");
  EXPECT_EQ(plainUnlock()->toolTip(), u"Open the macOS Touch ID or password prompt for Orvane"_s);
  EXPECT_EQ(label("orv-operator-status-detail"), ORVVaultPasswordCopy::Text::couldNotUnlock);
  EXPECT_FALSE(this->shown(shown, field()));
  EXPECT_FALSE(this->shown(shown, link()));
  test::saveScreenshot(shown, u"operator-plain"_s);

  // No key unlocks: the button is neither default nor bound to a shortcut.
  plainUnlock()->setFocus();
  // Return on the focused button and then on the screen itself; neither may send a request.
  QTest::keyClick(plainUnlock(), Qt::Key_Return);
  QTest::keyClick(&shown, Qt::Key_Return);
  test::settleLayouts();
  EXPECT_TRUE(broker.requests().empty());

  plainUnlock()->click();
  // The model's unlock is already marked as running when the click returns, before any event is
  // processed.
  EXPECT_TRUE(model().operatorUnlockInProgress());
  ASSERT_TRUE(waitFor([&] { return !plainUnlock()->isEnabled(); }));
  EXPECT_TRUE(plainUnlock()->inFlight());
  // A click while the button is disabled must start nothing: the single status request checked
  // below proves only one run.
  plainUnlock()->click();
  // No unlock file exists: the model's failure ends on its status line, which the form shows in its words.
  ASSERT_TRUE(waitFor([&] { return plainUnlock()->isEnabled(); }));
  EXPECT_FALSE(plainUnlock()->inFlight());
  EXPECT_EQ(broker.count("GET /v1/operator/status"), 1u);
  ASSERT_TRUE(model().lastActionError().has_value());
  // The detail follows the model's latest status message through the same copy the form uses.
  EXPECT_EQ(label("orv-operator-status-detail"), ORVVaultPasswordCopy::message(std::nullopt, model().statusMessage()));
  EXPECT_EQ(retries, 0);
}

TEST_F(OperatorScreenTest, AWrongPasswordIsShownUnderTheFieldAndKeepsWhatWasTyped) {
  test::writable(model().operatorPassphraseRequired) = true;
  // Every session request is refused with 401, so both attempts below fail the same way.
  broker.answer("POST /v1/operator/session", 401, R"({"error":"invalid local operator passphrase"})");
  NativeOperatorUnlockFallback& shown = screen();
  EXPECT_EQ(label("orv-operator-subtitle"), "This Mac's vault needs your ORV password to finish unlocking.");
  EXPECT_EQ(label("orv-operator-hint"), "Enter the ORV password you created during setup.");
  // The fixture's default status gives no detail line to show.
  EXPECT_EQ(label("orv-operator-status-detail"), "");
  test::saveScreenshot(shown, u"operator-password"_s);

  QTest::keyClicks(field(), u"wrong horse"_s);
  unlock()->click();
  EXPECT_TRUE(unlock()->inFlight());
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  EXPECT_EQ(error(), ORVVaultPasswordCopy::Text::wrongPassword);
  EXPECT_EQ(field()->text(), u"wrong horse"_s);
  EXPECT_FALSE(unlock()->inFlight());
  EXPECT_EQ(retries, 0);
  test::saveScreenshot(shown, u"operator-password-error"_s);

  // A new attempt clears the error before the model is called.
  std::optional<std::string> errorWhenCalled;
  // Records the error line only at the first status change, which is when the model has just been
  // called for the second attempt.
  beforeStatusChanges([&] {
    if (!errorWhenCalled) errorWhenCalled = errorLine(shown, "orv-operator-passphrase-error");
  });
  // Return in the field submits just as the button did; the two attempts give two session
  // requests.
  QTest::keyClick(field(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  EXPECT_EQ(errorWhenCalled, "");
  EXPECT_EQ(sessionMints(), 2u);
}

TEST_F(OperatorScreenTest, ReturnUnlocksOnceAndASuccessEmptiesTheFieldAndRetriesOnce) {
  test::writable(model().operatorPassphraseRequired) = true;
  scriptRun(serviceStatus("ready", "listening"));
  NativeOperatorUnlockFallback& shown = screen();
  QTest::keyClicks(field(), u"correct horse"_s);
  QTest::keyClick(field(), Qt::Key_Return);
  // The field is disabled as soon as Return is handled, so the further Return, button click and
  // link click below must all be ignored.
  EXPECT_FALSE(field()->isEnabled());
  QTest::keyClick(field(), Qt::Key_Return);
  unlock()->click();
  link()->click();
  // The link click during the unlock opened no reset question.
  EXPECT_EQ(resetConfirmation(shown), nullptr);
  ASSERT_TRUE(waitFor([&] { return retries > 0 && idle(); }));

  EXPECT_EQ(retries, 1);
  // One session request and one vault unlock: the ignored inputs sent nothing.
  EXPECT_EQ(sessionMints(), 1u);
  EXPECT_EQ(broker.count("POST /v1/vault/unlock"), 1u);
  EXPECT_TRUE(field()->text().isEmpty());
  // The model now holds a session and no longer wants the password: the plain form shows.
  EXPECT_FALSE(model().operatorPassphraseRequired());
  // The plain form replaces the passphrase form once the model stops asking for the password.
  ASSERT_TRUE(waitFor([&] { return !this->shown(shown, field()); }));
  EXPECT_TRUE(this->shown(shown, plainUnlock()));
}

TEST_F(OperatorScreenTest, ThePasswordFieldTakesTheFocusWhenItsFormAppears) {
  NativeOperatorUnlockFallback& shown = screen();
  // The window must be active first; otherwise focus could not land anywhere and the check below
  // would tell nothing.
  shown.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
  // Before the flag is set the passphrase form is hidden, so its field cannot hold the focus.
  EXPECT_FALSE(field()->hasFocus());
  test::writable(model().operatorPassphraseRequired) = true;
  EXPECT_TRUE(focusLandsIn(shown, field()));
}

TEST_F(OperatorScreenTest, TheLinkAsksBeforeTheResetAndCancelSendsNothing) {
  test::writable(model().operatorPassphraseRequired) = true;
  NativeOperatorUnlockFallback& shown = screen();
  link()->click();
  QMessageBox* asking = resetConfirmation(shown);
  ASSERT_NE(asking, nullptr);
  EXPECT_EQ(asking->text(), u"Reset local ORV vault?"_s);
  // Cancel leaves no question open, makes no reset and sends no request.
  choose(*asking, "orv-reset-vault-cancel");
  test::settleLayouts();
  EXPECT_EQ(resetConfirmation(shown), nullptr);
  EXPECT_EQ(fakes.service->resets, 0);
  EXPECT_TRUE(broker.requests().empty());

  // Two ready service statuses are scripted for the confirmed reset to read.
  scriptRun(serviceStatus("ready", "listening"));
  scriptRun(serviceStatus("ready", "listening"));
  link()->click();
  asking = resetConfirmation(shown);
  ASSERT_NE(asking, nullptr);
  choose(*asking, "orv-reset-vault-confirm");
  // The link shows progress as soon as the reset is confirmed, before it completes.
  EXPECT_TRUE(link()->inFlight());
  ASSERT_TRUE(waitFor([&] { return retries > 0 && idle(); }));
  EXPECT_EQ(fakes.service->resets, 1);
  EXPECT_EQ(retries, 1);
}

TEST_F(OperatorScreenTest, TheRetryButtonShowsOnlyWhenAskedForInEitherForm) {
  for (const bool showsRetryButton : {false, true}) {
    // Each pass builds a new screen, destroying the one before it.
    NativeOperatorUnlockFallback& shown = screen(showsRetryButton);
    for (const bool passphraseRequired : {false, true}) {
      test::writable(model().operatorPassphraseRequired) = passphraseRequired;
      ASSERT_TRUE(waitFor([&] { return this->shown(shown, field()) == passphraseRequired; }));
      const char* name = passphraseRequired ? "orv-operator-passphrase-retry" : "orv-operator-plain-retry";
      auto* retry = shown.findChild<LabelButton*>(QString::fromLatin1(name));
      ASSERT_NE(retry, nullptr);
      EXPECT_EQ(this->shown(shown, retry), showsRetryButton) << name;
      // Each visible retry button clicked emits one retry: two forms on the showing screen make
      // the two counted below.
      if (showsRetryButton) retry->click();
    }
  }
  EXPECT_EQ(retries, 2);
  // Retrying only signals; it sends nothing to the broker.
  EXPECT_TRUE(broker.requests().empty());
}

}  // namespace
}  // namespace orv
