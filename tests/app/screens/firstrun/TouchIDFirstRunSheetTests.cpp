// The first-run unlock offer: its texts per owner check, and the drawn sheet answering through the model,
// on this computer's own (unavailable) presence check and on the software key backend with a presence fake.
#include "app/design/LabelButton.h"
#include "app/design/SymbolImage.h"
#include "app/screens/firstrun/TouchIDFirstRunSheet.h"
#include "app/service/UnlockModePreferences.h"
#include "tests/app/screens/unlock/UnlockScreenFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace UnlockModePreferences;
namespace fs = std::filesystem;
using State = TouchIDFirstRunSheetState;

// Each owner check is tried with enabling both false and true, so the symbol, title and
// explanation must not depend on enabling, while the flag itself comes through State::make
// unchanged. The password-only and unavailable cases share the lock.shield symbol and the
// explanation; only their titles differ.
TEST(TouchIDFirstRunSheetState, TextsAndSymbolFollowTheOwnerCheckThisComputerOffers) {
  const struct {
    VaultUnlockMethod method;
    const char* symbol;
    const char* title;
    const char* explanation;
  } cases[] = {
      {VaultUnlockMethod::biometricsWithPasswordFallback, "touchid", "Secure with Touch ID?",
       "Unlock the vault with Touch ID \u2014 or your Mac password \u2014 each time you open Orvane. Your keys stay "
       "encrypted on this Mac."},
      {VaultUnlockMethod::passwordOnly, "lock.shield", "Secure with your Mac password?",
       "Unlock the vault with your Mac login password each time you open Orvane. Your keys stay encrypted on this "
       "Mac."},
      {VaultUnlockMethod::unavailable, "lock.shield", "Secure unlock unavailable",
       "Unlock the vault with your Mac login password each time you open Orvane. Your keys stay encrypted on this "
       "Mac."},
  };
  for (const auto& c : cases) {
    for (const bool enabling : {false, true}) {
      const State state = State::make(c.method, enabling);
      EXPECT_EQ(state.symbol, c.symbol);
      EXPECT_EQ(state.title, c.title);
      EXPECT_EQ(state.explanation, c.explanation);
      EXPECT_EQ(state.enabling, enabling);
    }
  }
}

class TouchIDSheetTest : public test::UnlockScreenTest {
 protected:
  // Every call forces the model's offer on, so each sheet opens as an unanswered offer. It also
  // replaces host_, and because the new sheet is parented to that host, the previous host and the
  // sheet it owns are destroyed. A reference from an earlier call must not be used after the next
  // call.
  TouchIDFirstRunSheet& sheet() {
    test::writable(model().shouldOfferTouchIDSetup) = true;
    host_ = std::make_unique<QWidget>();
    present(*host_);
    auto* sheet = new TouchIDFirstRunSheet(model(), host_.get());
    // The layouts are settled after open so that visibility and geometry are in place before a
    // test queries controls or takes a screenshot.
    sheet->open();
    test::settleLayouts();
    return *sheet;
  }

  LabelButton* enable(TouchIDFirstRunSheet& shown) { return control<LabelButton>(shown, "orv-touch-id-enable"); }
  // The offer counts as answered once the operatorVaultModeChosen preference reads true.
  bool chosen() const { return fakes.preferences->boolValue(operatorVaultModeChosen); }

  std::unique_ptr<QWidget> host_;
};

// This machine has no presence check, so the sheet shows the unavailable texts, yet both buttons
// stay enabled. Escape answers "not now", clears the offer and writes no sealed preference. Return
// still tries to enable, fails, reports why in the status message and runs no service command.
TEST_F(TouchIDSheetTest, OnThisComputerEscapeAnswersNotNowAndReturnEnablesAndSaysWhyItCouldNot) {
  TouchIDFirstRunSheet& first = sheet();
  EXPECT_EQ(control<QLabel>(first, "orv-touch-id-title")->text(), u"Secure unlock unavailable"_s);
  EXPECT_EQ(control<SymbolImage>(first, "orv-touch-id-symbol")->symbol(), u"lock.shield"_s);
  EXPECT_TRUE(control<LabelButton>(first, "orv-touch-id-not-now")->isEnabled());
  EXPECT_TRUE(enable(first)->isEnabled());
  test::saveScreenshot(first, u"touch-id-sheet"_s);

  QTest::keyClick(&first, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return !first.isVisible(); }));
  EXPECT_TRUE(chosen());
  EXPECT_FALSE(model().shouldOfferTouchIDSetup());
  EXPECT_EQ(model().statusMessage(), "Ready");
  EXPECT_FALSE(fakes.preferences->contains(operatorSealedEnabled));

  // The answer is removed so that the second sheet starts from an unanswered offer, as the first
  // one did.
  fakes.preferences->remove(operatorVaultModeChosen);
  TouchIDFirstRunSheet& second = sheet();
  QTest::keyClick(&second, Qt::Key_Return);
  // A hidden sheet alone is not enough here: the enable button must also be enabled again, which
  // marks the failed attempt as finished.
  ASSERT_TRUE(waitFor([&] { return !second.isVisible() && enable(second)->isEnabled(); }));
  EXPECT_TRUE(chosen());
  EXPECT_FALSE(model().shouldOfferTouchIDSetup());
  EXPECT_EQ(model().statusMessage(),
            "Couldn't enable Hardware-sealed unlock \u2014 you can try again in Settings \u2192 Security");
  EXPECT_FALSE(fakes.preferences->contains(operatorSealedEnabled));
  EXPECT_TRUE(fakes.service->runs.empty());
}

// In both passes the offer ends up answered. The model's offer flag, which sheet() set to true, is
// cleared only when the offer had no answer before the window closed.
TEST_F(TouchIDSheetTest, ClosingTheWindowAnswersOnlyAnUnansweredOffer) {
  for (const bool answeredBefore : {false, true}) {
    if (answeredBefore) {
      fakes.preferences->setValue(operatorVaultModeChosen, true);
    } else {
      fakes.preferences->remove(operatorVaultModeChosen);
    }
    TouchIDFirstRunSheet& shown = sheet();
    shown.close();
    test::settleLayouts();
    EXPECT_FALSE(shown.isVisible());
    EXPECT_TRUE(chosen());
    // Already answered: the dismissal changes nothing.
    EXPECT_EQ(model().shouldOfferTouchIDSetup(), answeredBefore);
  }
}

// The presence fake keeps its prompt waiting until release is set, which holds the enable step in
// flight. While it waits, the test checks the button states, the ignored repeat presses, and that
// the sheet records the answer and hides before sealing finishes.
TEST_F(TouchIDSheetTest, EnableSealsThePlainFileOnceWhileItsButtonWaitsAndStartsTheServiceOnce) {
  test::SoftwareKeyBackend backend;
  test::FakeUserPresence presence;
  presence.biometricsAvailable = true;
  // The flag is atomic because the prompt's waiting loop reads it while the test thread sets it.
  std::atomic<bool> release{false};
  presence.whilePrompting = [&release] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  // Never leaves the prompt waiting, whatever fails first.
  const auto releaseAtEnd = qScopeGuard([&release] { release = true; });
  fakes.keyBackend = &backend;
  fakes.userPresence = &presence;
  fs::create_directories(stateDirectory());
  // The plain bootstrap file is what a successful enable is expected to turn into the sealed file
  // and remove.
  test::writeFile(stateDirectory() / "operator-bootstrap.local", "orv_boot_secret\n");
  // Many ready-and-listening answers are queued, so every service status query made during the
  // enable gets one.
  for (int run = 0; run < 24; ++run) scriptRun(serviceStatus("ready", "listening"));

  TouchIDFirstRunSheet& shown = sheet();
  EXPECT_EQ(control<QLabel>(shown, "orv-touch-id-title")->text(), u"Secure with Touch ID?"_s);
  EXPECT_EQ(control<SymbolImage>(shown, "orv-touch-id-symbol")->symbol(), u"touchid"_s);
  QTest::keyClick(&shown, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return presence.prompts == 1; }));
  // While the prompt waits, the enable button is disabled and shows its in-flight state, but "Not
  // now" stays enabled.
  EXPECT_FALSE(enable(shown)->isEnabled());
  EXPECT_TRUE(enable(shown)->inFlight());
  EXPECT_TRUE(control<LabelButton>(shown, "orv-touch-id-not-now")->isEnabled());
  // A second Return or click does nothing while the first runs.
  QTest::keyClick(&shown, Qt::Key_Return);
  enable(shown)->click();
  // The answer is already recorded, and the sheet then hides, while the prompt is still held.
  EXPECT_TRUE(chosen());
  ASSERT_TRUE(waitFor([&] { return !shown.isVisible(); }));

  // Releasing the prompt lets sealing finish, and the enable button coming back enabled marks its
  // end.
  release = true;
  ASSERT_TRUE(waitFor([&] { return enable(shown)->isEnabled(); }));
  EXPECT_EQ(presence.prompts, 1);
  EXPECT_FALSE(fs::exists(stateDirectory() / "operator-bootstrap.local"));
  struct stat info {};
  ASSERT_EQ(::stat((stateDirectory() / "operator-bootstrap.sealed").c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits, and 0600 means only the owner can read and
  // write the sealed file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(fakes.preferences->boolValue(operatorSealedEnabled));
  size_t installs = 0;
  // Only install commands are counted; other scripted runs, such as status checks, may occur any
  // number of times.
  for (const auto& run : fakes.service->runs) installs += run.command == LocalServiceCommand::install ? 1 : 0;
  EXPECT_EQ(installs, 1u);
  EXPECT_FALSE(enable(shown)->inFlight());
}

}  // namespace
}  // namespace orv
