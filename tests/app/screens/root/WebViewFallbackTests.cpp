// The dashboard fallback: which screen stands in, when it refreshes, and the drawn load-failure card.
#include "app/design/LabelButton.h"
#include "app/screens/root/GenericDashboardFallback.h"
#include "app/screens/root/WebViewFallback.h"
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"
#include "app/screens/unlock/NativeVaultSecurityFallback.h"
#include "tests/app/screens/unlock/UnlockScreenFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using Choice = WebViewFallbackChoice;
using Mode = NativeVaultSecurityFallbackMode;
using State = WebViewFallbackState;

// Each case feeds the same inputs to State::make and to State::refreshesWhenShown. In these cases
// a refresh is skipped only when the service is healthy and verified and the operator is enabled;
// an unlocked operator alone, as in "ready, unprotected", still refreshes. An "unconfigured" vault
// word chooses the vault screen even though the operator is locked.
TEST(WebViewFallbackState, TheChoiceAndTheRefreshWhenShown) {
  const struct {
    const char* name;
    WebViewFallbackInputs inputs;
    Choice choice;
    bool refreshes;
  } cases[] = {
      {"unconfigured wins over a locked operator",
       {.vaultStatus = "unconfigured", .serviceHealthyAndVerified = true, .operatorEnabled = true},
       Choice::vaultSecurity,
       false},
      {"ready, protected, locked",
       {.vaultStatus = "unlocked", .serviceHealthyAndVerified = true, .operatorEnabled = true},
       Choice::operatorUnlock,
       false},
      {"ready, protected, unlocked",
       {.vaultStatus = "unlocked",
        .serviceHealthyAndVerified = true,
        .operatorEnabled = true,
        .operatorUnlocked = true},
       Choice::generic,
       false},
      {"ready, unprotected",
       {.vaultStatus = "unlocked", .serviceHealthyAndVerified = true, .operatorUnlocked = true},
       Choice::generic,
       true},
      {"protected but not healthy and verified",
       {.vaultStatus = "unlocked", .operatorEnabled = true},
       Choice::generic,
       true},
      {"nothing known", {}, Choice::generic, true},
  };
  for (const auto& c : cases) {
    const State state = State::make(c.inputs);
    EXPECT_EQ(state.choice, c.choice) << c.name;
    // The vault mode is filled in exactly when the vault security screen is chosen, and is empty
    // for the operator unlock and generic choices.
    EXPECT_EQ(state.vaultMode.has_value(), c.choice == Choice::vaultSecurity) << c.name;
    EXPECT_EQ(State::refreshesWhenShown(c.inputs), c.refreshes) << c.name;
  }
}

// Each test starts from the unlock screen fixture, with a healthy broker whose vault word is
// "unlocked". Nothing is reported as ready, verified or protected yet, so each showing refreshes
// until makeReadyAndProtected runs.
class WebViewFallbackTest : public test::UnlockScreenTest {
 protected:
  void SetUp() override {
    UnlockScreenTest::SetUp();
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    // A refresh that ends early clears the health answer; the model's own word then says the vault is open.
    test::writable(model().vaultStatus) = "Local vault active";
  }

  // Each call builds a new view, replacing and destroying the previous one, then counts its
  // retryRequested signals in `retries` and presents it.
  WebViewFallback& fallback() {
    view_ = std::make_unique<WebViewFallback>(model(), opener);
    QObject::connect(view_.get(), &WebViewFallback::retryRequested, [this] { ++retries; });
    present(*view_);
    return *view_;
  }

  // Each refresh begins with one run of the script's `status`; a port conflict ends it there.
  size_t refreshes() const {
    // Runs are counted over the fake service's whole history, so the totals only ever grow across
    // showings.
    size_t count = 0;
    for (const auto& run : fakes.service->runs) count += run.command == LocalServiceCommand::status ? 1 : 0;
    return count;
  }
  bool refreshDone() { return !model().isRefreshing(); }
  // Sets every model value the choice reads: a healthy broker with an open vault, a ready and
  // listening service, a verified broker identity and an enabled operator. The operator counts as
  // unlocked only when the session id is non-empty.
  void makeReadyAndProtected(bool unlocked) {
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().localServiceStatus) = serviceStatus("ready", "listening");
    test::writable(model().brokerIdentityVerified) = true;
    test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
    test::writable(model().operatorSessionID) = unlocked ? "session" : "";
  }

  test::RecordingURLOpener opener;
  int retries = 0;
  std::unique_ptr<WebViewFallback> view_;
};

TEST_F(WebViewFallbackTest, EachShowingRefreshesOnceUnlessTheServiceIsReadyVerifiedAndProtected) {
  // Four scripted port-conflict answers are enough for the three refreshes below, since each
  // refresh stops after its single status run.
  for (int run = 0; run < 4; ++run) scriptRun(serviceStatus("installed", "port_conflict"));
  WebViewFallback& view = fallback();
  // The service is not ready, so the first showing refreshes once and the generic card stands in.
  ASSERT_TRUE(waitFor([&] { return refreshes() == 1 && refreshDone(); }));
  EXPECT_NE(qobject_cast<GenericDashboardFallback*>(view.current()), nullptr);
  // Hiding and showing again counts as a new showing and refreshes a second time.
  view.hide();
  view.show();
  ASSERT_TRUE(waitFor([&] { return refreshes() == 2 && refreshDone(); }));

  makeReadyAndProtected(/*unlocked=*/true);
  // The wait makes the model report a ready broker before the next showing decides whether to
  // refresh.
  ASSERT_TRUE(waitFor([&] { return model().brokerHealthReady(); }));
  view.hide();
  view.show();
  test::settleLayouts();
  // Ready, verified and protected: this showing adds no status run, so the count stays at 2.
  EXPECT_EQ(refreshes(), 2u);
  EXPECT_NE(qobject_cast<GenericDashboardFallback*>(view.current()), nullptr);
  test::saveScreenshot(view, u"dashboard-fallback"_s);

  // Protection off: the refresh is back.
  test::writable(model().operatorStatus) = test::operatorStatusRecord(false, "local-file");
  // With the operator disabled the service is no longer protected, so this showing refreshes and
  // the count reaches 3.
  view.hide();
  view.show();
  ASSERT_TRUE(waitFor([&] { return refreshes() == 3 && refreshDone(); }));
}

TEST_F(WebViewFallbackTest, TheCardRetriesAndOpensTheAddressCurrentAtTheClick) {
  makeReadyAndProtected(/*unlocked=*/true);
  WebViewFallback& view = fallback();
  auto* card = qobject_cast<GenericDashboardFallback*>(view.current());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(control<QLabel>(view, "orv-dashboard-fallback-title")->text(), u"Couldn't load the dashboard"_s);
  auto* browser = control<LabelButton>(view, "orv-dashboard-fallback-open-in-browser");
  EXPECT_EQ(browser->toolTip(), u"Open the local service dashboard in your default browser"_s);
  // The first click opens the broker address from the fake identity. After brokerURL changes, the
  // second click opens the new one, so the address is read at each click and not when the card was
  // built.
  browser->click();
  test::writable(model().brokerURL) = QUrl(u"http://localhost:47382"_s);
  browser->click();
  // The new address is checked again by a refresh of its own; let it end before the model does.
  ASSERT_TRUE(waitFor([&] { return refreshDone(); }));
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened[0], QUrl(QString::fromStdString(fakes.identity.brokerURL)));
  EXPECT_EQ(opener.opened[1], QUrl(u"http://localhost:47382"_s));
  // Opening in the browser never emits retryRequested.
  EXPECT_EQ(retries, 0);
  // Only "Try again" emits retryRequested, once per click.
  control<LabelButton>(view, "orv-dashboard-fallback-try-again")->click();
  EXPECT_EQ(retries, 1);
}

TEST_F(WebViewFallbackTest, TheStandInFollowsTheVaultWordAndTheOperatorLock) {
  makeReadyAndProtected(/*unlocked=*/true);
  // The padded, mixed-case " Locked " word chooses the vault unlock screen even though the
  // operator is unlocked, so the vault word comes before the operator lock.
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, " Locked ");
  WebViewFallback& view = fallback();
  auto* vault = qobject_cast<NativeVaultSecurityFallback*>(view.current());
  ASSERT_NE(vault, nullptr);
  EXPECT_EQ(vault->mode(), Mode::unlock);

  // Only the mode changes: the same screen, in the other mode.
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unconfigured");
  // When the word changes to "unconfigured", the screen already shown switches to setup mode
  // instead of being replaced.
  ASSERT_TRUE(waitFor([&] { return vault->mode() == Mode::setup; }));
  EXPECT_EQ(view.current(), vault);

  // Vault open, session gone: the operator unlock screen, without its retry button.
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  // With the vault open and the session id emptied, the operator counts as locked, so the operator
  // unlock screen takes over.
  test::writable(model().operatorSessionID) = "";
  ASSERT_TRUE(waitFor([&] { return qobject_cast<NativeOperatorUnlockFallback*>(view.current()) != nullptr; }));
  const auto* retry = view.current()->findChild<QWidget*>(u"orv-operator-plain-retry"_s);
  ASSERT_NE(retry, nullptr);
  // The retry button exists inside the operator unlock screen but stays hidden when the screen is
  // used as this fallback.
  EXPECT_FALSE(retry->isVisibleTo(&view));

  // Once a session id is back, the operator is unlocked and the generic card returns.
  test::writable(model().operatorSessionID) = "session";
  ASSERT_TRUE(waitFor([&] { return qobject_cast<GenericDashboardFallback*>(view.current()) != nullptr; }));
}

}  // namespace
}  // namespace orv
