// The vault password screen: its texts by mode, and the drawn screen against a loopback broker double.
#include "app/design/LabelButton.h"
#include "app/design/SymbolImage.h"
#include "app/screens/unlock/NativeVaultSecurityFallback.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"
#include "tests/app/screens/unlock/UnlockScreenFixture.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using Mode = NativeVaultSecurityFallbackMode;
using State = NativeVaultSecurityFallbackState;

// Only the mode is varied; both flags are false and the error is empty. Setup shows the
// confirmation field and hides the reset link, and unlock does the reverse.
TEST(NativeVaultSecurityFallbackState, EachModeHasItsTextsFieldsAndLink) {
  const State setup = State::make(Mode::setup, false, false, "");
  EXPECT_EQ(setup.headerSymbol, "lock.shield.fill");
  EXPECT_EQ(setup.title, "Create your ORV password");
  EXPECT_EQ(setup.subtitle,
            "The local service is running. Create one password to encrypt this Mac's ORV vault, then your connector "
            "workspace will open.");
  EXPECT_EQ(setup.primaryTitle, "Encrypt vault");
  EXPECT_TRUE(setup.showsConfirmField);
  EXPECT_FALSE(setup.showsResetLink);

  const State unlock = State::make(Mode::unlock, false, false, "");
  EXPECT_EQ(unlock.headerSymbol, "lock.open.fill");
  EXPECT_EQ(unlock.title, "Unlock your ORV vault");
  EXPECT_EQ(unlock.subtitle,
            "The local service is running. Enter your ORV password to unlock the local vault, then your connector "
            "workspace will open.");
  EXPECT_EQ(unlock.primaryTitle, "Unlock vault");
  EXPECT_FALSE(unlock.showsConfirmField);
  EXPECT_TRUE(unlock.showsResetLink);
}

// The three rows are neither flag, working only, and resetting only. busy is set by either flag,
// resetInFlight follows isResetting alone, and the error text comes through unchanged in every
// row.
TEST(NativeVaultSecurityFallbackState, EitherFlagMakesTheScreenBusyAndOnlyAResetTurnsTheLinksSpinner) {
  const struct {
    bool isWorking;
    bool isResetting;
    bool busy;
    bool resetInFlight;
  } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, true, true}};
  for (const auto& c : cases) {
    const State state = State::make(Mode::unlock, c.isWorking, c.isResetting, "Passwords do not match.");
    EXPECT_EQ(state.busy, c.busy) << c.isWorking << c.isResetting;
    EXPECT_EQ(state.resetInFlight, c.resetInFlight) << c.isWorking << c.isResetting;
    EXPECT_EQ(state.inlineError, "Passwords do not match.");
  }
  // A broker's words, as one line nothing reorders.
  EXPECT_EQ(State::make(Mode::unlock, false, false, "Re\u202Efused\u2028<html>").inlineError, "Refused");
}

// Builds one screen at a time over the fixture's model and broker double. Controls are found by
// object name, so a renamed control fails through control()'s EXPECT_NE.
class VaultScreenTest : public test::UnlockScreenTest {
 protected:
  // Replaces any earlier screen, so loops over modes get a fresh screen for each case. completions
  // is never reset here and keeps counting across screens.
  NativeVaultSecurityFallback& screen(Mode mode) {
    screen_ = std::make_unique<NativeVaultSecurityFallback>(model(), mode);
    // Counts each emission of completed, so tests can assert that a success completes exactly once
    // despite repeated Return presses or clicks.
    QObject::connect(screen_.get(), &NativeVaultSecurityFallback::completed, [this] { ++completions; });
    present(*screen_);
    return *screen_;
  }

  // Defaults to the password field; setup tests pass "orv-vault-passphrase-confirm" for the
  // confirmation field.
  QLineEdit* field(const char* name = "orv-vault-passphrase") { return control<QLineEdit>(*screen_, name); }
  LabelButton* primary() { return control<LabelButton>(*screen_, "orv-vault-primary-action"); }
  LabelButton* link() { return control<LabelButton>(*screen_, "orv-vault-forgot-password"); }
  std::string error() const { return errorLine(*screen_, "orv-vault-error"); }
  // The primary button is disabled while the screen is busy, so its enabled state tells waits when
  // a round trip has finished.
  bool idle() { return primary()->isEnabled(); }

  int completions = 0;

 private:
  // Destroyed before the model it shows.
  std::unique_ptr<NativeVaultSecurityFallback> screen_;
};

// Both answers are 401 refusals. An error made of markup is shown word for word as plain text, so
// it is never rendered, and an invalid-passphrase message is replaced by the shared wrongPassword
// copy. The typed password stays in the field each time.
TEST_F(VaultScreenTest, AFailedUnlockShowsTheBrokersRefusalUnderTheFieldAsPlainTextAndKeepsThePassword) {
  const struct {
    const char* answer;
    std::string expected;
  } cases[] = {
      {R"({"error":"<b>x</b>"})", "<b>x</b>"},
      {R"({"error":"Invalid LOCAL operator passphrase"})", std::string(ORVVaultPasswordCopy::Text::wrongPassword)},
  };
  NativeVaultSecurityFallback& shown = screen(Mode::unlock);
  for (const auto& c : cases) {
    // The 401 answers the session mint, so the attempt stops before the vault unlock request,
    // which is why that endpoint's count stays zero.
    broker.answer("POST /v1/operator/session", 401, c.answer);
    field()->clear();
    QTest::keyClicks(field(), u"wrong horse"_s);
    primary()->click();
    // The button is already disabled right after the click, before any broker reply arrives.
    EXPECT_FALSE(idle());
    ASSERT_TRUE(waitFor([&] { return idle(); })) << c.answer;
    EXPECT_EQ(error(), c.expected);
    EXPECT_EQ(control<QLabel>(shown, "orv-vault-error")->textFormat(), Qt::PlainText);
    EXPECT_EQ(field()->text(), u"wrong horse"_s);
  }
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(broker.count("POST /v1/vault/unlock"), 0u);
  // The last case, a wrong password, is the one shown.
  test::saveScreenshot(shown, u"vault-unlock-error"_s);
}

// Return in the field submits. The extra Return and click, made while the field and button are
// disabled, must not mint a second session or send a second unlock, as the counts of one show.
TEST_F(VaultScreenTest, ReturnUnlocksOnceAndASuccessEmptiesTheFieldAndCompletesOnce) {
  scriptRun(serviceStatus("ready", "listening"));
  NativeVaultSecurityFallback& shown = screen(Mode::unlock);
  ASSERT_TRUE(focusLandsIn(shown, field()));
  QTest::keyClicks(field(), u"correct horse"_s);
  QTest::keyClick(field(), Qt::Key_Return);
  // While the unlock runs, neither Return nor the button submits again.
  EXPECT_FALSE(field()->isEnabled());
  QTest::keyClick(field(), Qt::Key_Return);
  primary()->click();
  // Waiting for both conditions means the counts below are read only after the screen is idle
  // again, not the moment completed fires.
  ASSERT_TRUE(waitFor([&] { return completions > 0 && idle(); }));

  EXPECT_EQ(completions, 1);
  EXPECT_EQ(sessionMints(), 1u);
  EXPECT_EQ(broker.count("POST /v1/vault/unlock"), 1u);
  EXPECT_TRUE(field()->text().isEmpty());
  EXPECT_EQ(error(), "");
  EXPECT_EQ(model().vaultStatus(), "unlocked");
}

// The first attempt fails so that an error is showing. The second attempt then records the error
// line at the moment the model first announces a statusMessage change, and that first recorded
// value must be empty.
TEST_F(VaultScreenTest, ANewAttemptClearsThePreviousErrorBeforeTheModelIsCalled) {
  broker.answer("POST /v1/operator/session", 401, R"({"error":"invalid local operator passphrase"})");
  const NativeVaultSecurityFallback& shown = screen(Mode::unlock);
  QTest::keyClicks(field(), u"wrong horse"_s);
  primary()->click();
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  ASSERT_FALSE(error().empty());

  std::vector<std::string> errorsWhenCalled;
  // The hook runs on willChange, so it sees the label before the model's update is applied.
  beforeStatusChanges([&] { errorsWhenCalled.push_back(errorLine(shown, "orv-vault-error")); });
  primary()->click();
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  ASSERT_FALSE(errorsWhenCalled.empty());
  EXPECT_EQ(errorsWhenCalled.front(), "");
  EXPECT_EQ(error(), ORVVaultPasswordCopy::Text::wrongPassword);
}

// Covers a broker refusal in unlock mode and the two setup checks. After each failure the focus
// must go back to the password field, and the field's accessible description must equal the error
// line.
TEST_F(VaultScreenTest, AfterAFailedAttemptTheKeyboardIsBackInTheFieldWhichCarriesTheErrorForScreenReaders) {
  const struct {
    const char* name;
    Mode mode;
    const char* password;
    const char* confirmation;
    std::string expected;
  } cases[] = {
      {"a wrong password", Mode::unlock, "wrong horse", "", std::string(ORVVaultPasswordCopy::Text::wrongPassword)},
      {"passwords that differ", Mode::setup, "correct horse", "correct horses",
       std::string(ORVVaultPasswordCopy::Text::mismatch)},
      {"a short password", Mode::setup, "short", "short", std::string(ORVVaultPasswordCopy::Text::tooShort)},
  };
  broker.answer("POST /v1/operator/session", 401, R"({"error":"Invalid LOCAL operator passphrase"})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NativeVaultSecurityFallback& shown = screen(c.mode);
    ASSERT_TRUE(focusLandsIn(shown, field()));
    EXPECT_EQ(field()->accessibleName(), u"ORV password"_s);
    QTest::keyClicks(field(), QString::fromLatin1(c.password));
    if (c.mode == Mode::setup) {
      EXPECT_EQ(field("orv-vault-passphrase-confirm")->accessibleName(), u"Confirm password"_s);
      QTest::keyClicks(field("orv-vault-passphrase-confirm"), QString::fromLatin1(c.confirmation));
    }
    // Pressed with the pointer, which leaves the focus on the button while the fields are disabled.
    QTest::mouseClick(primary(), Qt::LeftButton, {}, primary()->rect().center());
    ASSERT_TRUE(waitFor([&] { return idle() && !error().empty(); }));
    EXPECT_EQ(error(), c.expected);
    // Focus comes back after the fields are enabled again, so it is waited for rather than checked
    // at once.
    EXPECT_TRUE(waitFor([&] { return field()->hasFocus(); }));
    EXPECT_EQ(field()->accessibleDescription().toStdString(), error());
    // What is typed next goes on in the field.
    QTest::keyClicks(QApplication::focusWidget(), u"!"_s);
    EXPECT_EQ(field()->text(), QString::fromLatin1(c.password) + u"!"_s);
  }
}

// Setup shows the shield symbol and the confirmation field, hides the reset link, and uses the
// mode's primaryTitle as the button's tooltip. The test then submits a mismatched pair, which is
// caught locally, and a matching pair, which completes once and empties both fields.
TEST_F(VaultScreenTest, SetupShowsTwoFieldsAndNoLinkAndSendsBothAsTyped) {
  NativeVaultSecurityFallback& shown = screen(Mode::setup);
  EXPECT_TRUE(shown.findChild<SymbolImage*>(u"orv-vault-symbol"_s)->symbol() == u"lock.shield.fill"_s);
  EXPECT_TRUE(this->shown(shown, field("orv-vault-passphrase-confirm")));
  EXPECT_FALSE(this->shown(shown, link()));
  EXPECT_EQ(primary()->toolTip(), u"Encrypt vault"_s);
  test::saveScreenshot(shown, u"vault-setup"_s);

  // The model's own check, in the screen's words; nothing reaches the broker.
  QTest::keyClicks(field(), u"correct horse"_s);
  QTest::keyClicks(field("orv-vault-passphrase-confirm"), u"correct horses"_s);
  primary()->click();
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  EXPECT_EQ(error(), ORVVaultPasswordCopy::Text::mismatch);
  // No request of any kind reaches the broker, not even the session mint, when the two entries
  // differ.
  EXPECT_TRUE(broker.requests().empty());

  scriptRun(serviceStatus("ready", "listening"));
  field("orv-vault-passphrase-confirm")->clear();
  QTest::keyClicks(field("orv-vault-passphrase-confirm"), u"correct horse"_s);
  // Return in the confirmation field submits too, not only Return in the first field.
  QTest::keyClick(field("orv-vault-passphrase-confirm"), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return completions > 0 && idle(); }));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(broker.count("POST /v1/vault/setup"), 1u);
  EXPECT_TRUE(field()->text().isEmpty());
  EXPECT_TRUE(field("orv-vault-passphrase-confirm")->text().isEmpty());
  EXPECT_EQ(error(), "");
}

// The link first opens a window-modal confirmation. Cancelling leaves no reset, no broker request
// and the typed text intact. Confirming runs the service reset once, spins the link, completes
// once and empties the field.
TEST_F(VaultScreenTest, TheForgottenPasswordLinkAsksFirstAndOnlyTheDestructiveChoiceResets) {
  NativeVaultSecurityFallback& shown = screen(Mode::unlock);
  EXPECT_FALSE(this->shown(shown, field("orv-vault-passphrase-confirm")));
  ASSERT_TRUE(focusLandsIn(shown, field()));
  QTest::keyClicks(field(), u"forgotten"_s);

  // Clicked with the pointer, which takes the focus away from the field.
  QTest::mouseClick(link(), Qt::LeftButton, {}, link()->rect().center());
  QMessageBox* asking = resetConfirmation(shown);
  ASSERT_NE(asking, nullptr);
  EXPECT_EQ(asking->windowModality(), Qt::WindowModal);
  EXPECT_EQ(asking->text(), u"Reset local ORV vault?"_s);
  EXPECT_EQ(asking->informativeText(),
            u"This removes ORV's local vault, connected apps, agent keys, and service state from this Mac. It cannot "
            u"recover the password. You'll start fresh and re-add keys. Keychain entries are not touched."_s);
  choose(*asking, "orv-reset-vault-cancel");
  // Lets the closed box finish hiding, so resetConfirmation no longer finds it visible.
  test::settleLayouts();
  EXPECT_EQ(resetConfirmation(shown), nullptr);
  EXPECT_EQ(fakes.service->resets, 0);
  EXPECT_TRUE(broker.requests().empty());
  EXPECT_EQ(field()->text(), u"forgotten"_s);
  // Cancelled, the form is where it was: once the window is active again, what is typed goes on in the field.
  ASSERT_TRUE(focusLandsIn(shown, field()));
  QTest::keyClicks(QApplication::focusWidget(), u" again"_s);
  EXPECT_EQ(field()->text(), u"forgotten again"_s);

  // The reset's own install, then the refresh's status.
  scriptRun(serviceStatus("ready", "listening"));
  scriptRun(serviceStatus("ready", "listening"));
  link()->click();
  asking = resetConfirmation(shown);
  ASSERT_NE(asking, nullptr);
  choose(*asking, "orv-reset-vault-confirm");
  // Right after the confirm click, the link's spinner is on and the primary button is disabled, as
  // State gives for isResetting.
  EXPECT_TRUE(link()->inFlight());
  EXPECT_FALSE(idle());
  ASSERT_TRUE(waitFor([&] { return completions > 0 && idle(); }));
  EXPECT_EQ(fakes.service->resets, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(link()->inFlight());
  EXPECT_TRUE(field()->text().isEmpty());

  // The window then shows the setup; the screen's own values carry over.
  shown.setMode(Mode::setup);
  test::settleLayouts();
  EXPECT_EQ(primary()->toolTip(), u"Encrypt vault"_s);
  EXPECT_FALSE(this->shown(shown, link()));
}

// The fake service's run is scripted to fail with commandFailed, so the reset's error appears in
// the error line, nothing completes, and the link's spinner stops.
TEST_F(VaultScreenTest, AFailedResetIsShownUnderTheField) {
  scriptFailedRun(LocalServiceControlError::Kind::commandFailed, "uninstall refused");
  NativeVaultSecurityFallback& shown = screen(Mode::unlock);
  link()->click();
  QMessageBox* asking = resetConfirmation(shown);
  ASSERT_NE(asking, nullptr);
  choose(*asking, "orv-reset-vault-confirm");
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  // Not the broker's: worded from its description.
  EXPECT_EQ(error(),
            "ORV service command failed. Open the local service logs or copy redacted debug info for support.");
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(link()->inFlight());
}

}  // namespace
}  // namespace orv
