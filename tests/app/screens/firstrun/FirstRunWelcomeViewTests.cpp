// The first-run welcome screen: its decision table and status line from the model's values, and the
// drawn screen with its confirmation overlay against the model on the test fakes.
#include "app/design/LabelButton.h"
#include "app/design/SymbolLabel.h"
#include "app/screens/firstrun/FirstRunWelcomeView.h"
#include "tests/app/screens/unlock/UnlockScreenFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using Action = FirstRunPrimaryAction;
using State = FirstRunWelcomeViewState;

// Builds the service record that the decision table reads; leaving `matches` at nullopt means the
// build match is unknown, which the table treats differently from false: `installed` with nullopt
// gives confirmStart, while `ready` with false gives repair.
LocalServiceStatus statusRecord(std::string status, std::string broker, std::optional<bool> matches = std::nullopt) {
  LocalServiceStatus record;
  record.status = std::move(status);
  record.broker = std::move(broker);
  record.brokerMatchesInstall = matches;
  return record;
}

// Cases are checked in priority order: an action in progress gives none even over a port conflict;
// `port_conflict` in either field beats `start_failed`; `start_failed` in either field,
// `stale_broker` in status, `mismatch` in broker, or a false build match gives repair;
// healthy-and-verified or an observed listener continues; anything else asks to confirm a start.
TEST(FirstRunWelcomeViewState, ThePrimaryActionFollowsTheServiceFirstMatchWinning) {
  // Designated initialisers leave every unnamed input at its default, so each row varies only the
  // fields that decide its case.
  const struct {
    const char* name;
    FirstRunWelcomeInputs inputs;
    Action expected;
  } cases[] = {
      {"a start runs",
       {.localServiceActionInProgress = true, .status = statusRecord("port_conflict", "")},
       Action::none},
      {"port conflict in the status", {.status = statusRecord("port_conflict", "listening")}, Action::checkAgain},
      {"port conflict in the broker field", {.status = statusRecord("installed", "port_conflict")}, Action::checkAgain},
      {"a conflict before a failed start",
       {.status = statusRecord("start_failed", "port_conflict")},
       Action::checkAgain},
      {"failed start in the status", {.status = statusRecord("start_failed", "")}, Action::repair},
      {"failed start in the broker field", {.status = statusRecord("installed", "start_failed")}, Action::repair},
      {"stale broker in the status", {.status = statusRecord("stale_broker", "")}, Action::repair},
      {"mismatch in the broker field", {.status = statusRecord("ready", "mismatch")}, Action::repair},
      {"a build that does not match", {.status = statusRecord("ready", "listening", false)}, Action::repair},
      // Only in the other field: no repair.
      {"stale broker only in the broker field",
       {.status = statusRecord("installed", "stale_broker")},
       Action::confirmStart},
      {"mismatch only in the status field", {.status = statusRecord("mismatch", "")}, Action::confirmStart},
      {"words compared exactly", {.status = statusRecord("Port_Conflict", " start_failed")}, Action::confirmStart},
      {"an unknown build match", {.status = statusRecord("installed", "", std::nullopt)}, Action::confirmStart},
      {"healthy and verified",
       {.status = statusRecord("unavailable", ""), .serviceHealthyAndVerified = true},
       Action::continueToDashboard},
      {"an observed listener while unavailable",
       {.status = statusRecord("unavailable", ""), .brokerListeningObserved = true},
       Action::continueToDashboard},
      {"installed, not healthy and verified", {.status = statusRecord("installed", "")}, Action::confirmStart},
      {"never installed", {.status = statusRecord("not_checked", "")}, Action::confirmStart},
  };
  // Alongside the action, each row checks that the primary button is enabled exactly when no
  // service action is in progress, whatever the chosen action.
  for (const auto& c : cases) {
    EXPECT_EQ(State::primaryActionFor(c.inputs), c.expected) << c.name;
    EXPECT_EQ(State::make(c.inputs).primaryEnabled, !c.inputs.localServiceActionInProgress) << c.name;
  }
}

// The table shows that the model's own detail is used only while an action is in progress and the
// phase is idle, or failed with empty text. Active phases show their own detail with a spinner
// regardless of the flag. needsApproval shows its detail but spins only when in progress. ready,
// startFailed and a failed phase with nothing in progress show no line at all.
TEST(FirstRunWelcomeViewState, TheStatusLineShowsWhileAStartRunsOrApprovalIsNeeded) {
  const std::string detail = "the model's status detail";
  const struct {
    bool inProgress;
    LocalServiceStartPhase phase;
    std::string line;
    bool spinner;
  } cases[] = {
      {false, LocalServiceStartPhase::idle, "", false},
      {true, LocalServiceStartPhase::idle, detail, true},
      {true, LocalServiceStartPhase::failed(""), detail, true},
      {false, LocalServiceStartPhase::installing, LocalServiceStartPhase::installing.detail(), true},
      {false, LocalServiceStartPhase::starting, LocalServiceStartPhase::starting.detail(), true},
      {false, LocalServiceStartPhase::waitingForBroker, LocalServiceStartPhase::waitingForBroker.detail(), true},
      {false, LocalServiceStartPhase::checkingKeychain, LocalServiceStartPhase::checkingKeychain.detail(), true},
      {true, LocalServiceStartPhase::installing, LocalServiceStartPhase::installing.detail(), true},
      {false, LocalServiceStartPhase::needsApproval, LocalServiceStartPhase::needsApproval.detail(), false},
      {true, LocalServiceStartPhase::needsApproval, LocalServiceStartPhase::needsApproval.detail(), true},
      {false, LocalServiceStartPhase::ready, "", false},
      {false, LocalServiceStartPhase::startFailed, "", false},
      {false, LocalServiceStartPhase::failed("broke"), "", false},
      // The installer's own words, as one line nothing reorders.
      {true, LocalServiceStartPhase::failed("br\u202Eoke\u2028trace"), "broke", true},
  };
  for (const auto& c : cases) {
    // Every row passes the same statusDetail, so an expected `detail` proves the line came from
    // the model and not from the phase.
    const State state =
        State::make({.localServiceActionInProgress = c.inProgress, .startPhase = c.phase, .statusDetail = detail});
    // SCOPED_TRACE tags any failure with the in-progress flag and the phase title, because the
    // rows have no names.
    SCOPED_TRACE(testing::Message() << c.inProgress << " " << c.phase.title());
    EXPECT_EQ(state.statusLine, c.line);
    EXPECT_EQ(state.statusShowsSpinner, c.spinner);
  }
}

// The Qt warnings logged while it lives.
class QtWarnings {
 public:
  // The handler is installed in the initialiser before active_ is set, so a message logged in that
  // gap finds active_ null and is not recorded.
  QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::record)) { active_ = this; }
  // Restores whatever handler was there before and clears active_, so messages logged after this
  // object is gone are not written into freed memory.
  ~QtWarnings() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  // Copies are disallowed because active_ points at this one object and its destructor reinstalls
  // the saved handler.
  QtWarnings(const QtWarnings&) = delete;
  QtWarnings& operator=(const QtWarnings&) = delete;

  // Plain substring search over every recorded message, returned in arrival order; an empty `part`
  // matches them all.
  std::vector<std::string> matching(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  // Every message type is recorded, not only warnings, and each is still passed on to the previous
  // handler so the normal log output continues.
  static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (active_ == nullptr) return;
    active_->lines_.push_back(text.toStdString());
    if (active_->previous_) active_->previous_(type, context, text);
  }

  static inline QtWarnings* active_ = nullptr;
  // May be null when no handler was installed before; record checks this before forwarding.
  QtMessageHandler previous_;
  std::vector<std::string> lines_;
};

class FirstRunWelcomeTest : public test::UnlockScreenTest {
 protected:
  // Each call builds a new view and assigns it to screen_, which destroys the previous one; the
  // test relies on this to show that a rebuilt screen starts with the overlay closed. reduceMotion
  // is true so the overlay appears and goes without a fade.
  FirstRunWelcomeView& screen() {
    screen_ = std::make_unique<FirstRunWelcomeView>(model(), std::string(FirstRunWelcomeText::primaryActionHelp),
                                                    /*reduceMotion=*/true);
    present(*screen_);
    screen_->activateWindow();
    // Key clicks are sent to the window, so it must be active first or press() would reach
    // nothing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    return *screen_;
  }

  LabelButton* primary() { return control<LabelButton>(*screen_, "orv-first-run-turn-on"); }
  QWidget* overlay() { return control<QWidget>(*screen_, "orv-first-run-confirmation"); }
  // Both conditions are needed because the view's flag and the widget's visibility can differ:
  // during a fade-out, confirmationShown() is already false while the layer stays visible.
  bool overlayShown() { return screen_->confirmationShown() && overlay()->isVisible(); }
  QString text(const char* name) { return control<QWidget>(*screen_, name)->property("text").toString(); }
  // Settles layouts after each key so visibility checks see the result of the key.
  void press(Qt::Key key) {
    QTest::keyClick(screen_.get(), key);
    test::settleLayouts();
  }
  // Counts the fake service's recorded runs that used `command`, so the test can show a start ran
  // exactly once.
  size_t runs(LocalServiceCommand command) const {
    size_t count = 0;
    for (const auto& run : fakes.service->runs) count += run.command == command ? 1 : 0;
    return count;
  }

  std::unique_ptr<FirstRunWelcomeView> screen_;
};

// Opening the overlay, pressing the primary button again, and each way of closing it must leave
// the fake service and the broker untouched; only the confirm button may start anything.
TEST_F(FirstRunWelcomeTest, TurningOnAsksFirstAndOnlyTheConfirmButtonStartsTheService) {
  FirstRunWelcomeView& shown = screen();
  EXPECT_EQ(shown.accessibleName(), u"Orvane first-run welcome"_s);
  EXPECT_EQ(primary()->label()->text(), u"Turn on Orvane"_s);
  EXPECT_EQ(primary()->label()->symbol(), u"arrow.down.app.fill"_s);
  EXPECT_EQ(primary()->toolTip(), u"Starts or reconnects the private local service on this Mac."_s);
  EXPECT_EQ(text("orv-first-run-paragraph"), QString::fromStdString(model().localServiceConfirmationMessage()));
  EXPECT_FALSE(overlayShown());
  EXPECT_FALSE(control<QWidget>(shown, "orv-first-run-status")->isVisible());

  // Three ways to close the overlay, none of which calls anything.
  const auto closeBy = [&](const std::function<void()>& closing) {
    primary()->click();
    // A pure ASSERT inside a lambda returns only from the lambda, so a failure here ends this
    // close attempt but not the test.
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(text("orv-first-run-confirmation-title"), u"Turn on Orvane on this Mac?"_s);
    EXPECT_EQ(control<LabelButton>(shown, "orv-first-run-confirm-turn-on")->label()->text(), u"Turn On"_s);
    // Pressing the button again leaves it up.
    primary()->click();
    EXPECT_TRUE(overlayShown());
    closing();
    test::settleLayouts();
    EXPECT_FALSE(overlayShown());
  };
  closeBy([&] { control<LabelButton>(shown, "orv-first-run-cancel")->click(); });
  closeBy([&] { press(Qt::Key_Escape); });
  // Point (4, 4) in overlay coordinates lies on the backdrop outside the card, so this click
  // counts as a dismissal.
  closeBy([&] { QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(4, 4)); });
  // A press on the card itself is not the backdrop.
  primary()->click();
  auto* cardTitle = control<QLabel>(shown, "orv-first-run-confirmation-title");
  // The centre of the title is mapped into overlay coordinates so the click lands on the card,
  // which must not close the overlay.
  QTest::mouseClick(overlay(), Qt::LeftButton, {}, cardTitle->mapTo(overlay(), cardTitle->rect().center()));
  EXPECT_TRUE(overlayShown());
  test::saveScreenshot(shown, u"first-run-confirmation"_s);
  press(Qt::Key_Escape);
  EXPECT_TRUE(fakes.service->runs.empty());
  EXPECT_TRUE(broker.requests().empty());

  // Return opens the overlay, and with the overlay up Return confirms, once.
  for (int run = 0; run < 12; ++run) scriptRun(serviceStatus("ready", "listening"));
  press(Qt::Key_Return);
  ASSERT_TRUE(overlayShown());
  press(Qt::Key_Return);
  EXPECT_FALSE(overlayShown());
  // Return again while the start runs starts nothing more. The scripted service may answer before the
  // layouts settle; once it has, Return would rightly continue to the dashboard instead.
  if (model().localServiceActionInProgress()) press(Qt::Key_Return);
  // After the start finishes, exactly one install run shows that the confirming Return started the
  // service once and the extra Return started nothing.
  ASSERT_TRUE(waitFor([&] { return !model().localServiceActionInProgress(); }));
  EXPECT_EQ(runs(LocalServiceCommand::install), 1u);
  EXPECT_FALSE(overlayShown());

  // A screen built again starts with the overlay closed, whatever the last one showed.
  test::writable(model().localServiceStatus) = serviceStatus("not_checked", "", "unknown");
  // Together with the status reset, this clears health, identity verification and the observed
  // listener so the decision falls back to confirmStart; the waitFor then shows the live view
  // follows model changes without being rebuilt.
  test::writable(model().health) = BrokerHealth{};
  test::writable(model().brokerIdentityVerified) = false;
  test::writable(model().localServiceBrokerListeningObserved) = false;
  ASSERT_TRUE(waitFor([&] { return primary()->label()->text() == u"Turn on Orvane"_s; }));
  primary()->click();
  ASSERT_TRUE(overlayShown());
  // Rebuilding replaces the view whose overlay was open.
  screen();
  EXPECT_FALSE(overlayShown());
}

// With a port conflict, the primary action is Check Again. It skips the overlay and runs only the
// status command, never install, and leaves no action in progress afterwards.
TEST_F(FirstRunWelcomeTest, APortConflictsCheckAgainOnlyRereadsTheStatus) {
  test::writable(model().localServiceStatus) = serviceStatus("installed", "port_conflict");
  FirstRunWelcomeView& shown = screen();
  EXPECT_EQ(primary()->label()->text(), u"Check Again"_s);
  EXPECT_EQ(primary()->label()->symbol(), u"arrow.clockwise"_s);
  EXPECT_TRUE(text("orv-first-run-paragraph").contains(model().brokerURL().toString()));

  scriptRun(serviceStatus("installed", "port_conflict"));
  primary()->click();
  EXPECT_FALSE(overlayShown());
  // Waits until a run has happened and the scripted outcome queue is empty, so the count below is
  // not taken mid-run.
  ASSERT_TRUE(waitFor([&] { return !fakes.service->runs.empty() && fakes.service->outcomes.empty(); }));
  test::settleLayouts();
  ASSERT_EQ(fakes.service->runs.size(), 1u);
  EXPECT_EQ(fakes.service->runs[0].command, LocalServiceCommand::status);
  EXPECT_FALSE(overlayShown());
  EXPECT_FALSE(model().localServiceActionInProgress());
  test::saveScreenshot(shown, u"first-run-port-conflict"_s);
}

// An action in progress turns the button into a disabled "Turning on..." with an hourglass, shows
// the phase's own detail in the status row, and makes Return unable to open the overlay.
TEST_F(FirstRunWelcomeTest, AStartUnderWayDisablesTheButtonAndShowsItsStatusLine) {
  test::writable(model().localServiceActionInProgress) = true;
  test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::installing;
  FirstRunWelcomeView& shown = screen();
  EXPECT_FALSE(primary()->isEnabled());
  EXPECT_EQ(primary()->label()->text(), u"Turning on..."_s);
  EXPECT_EQ(primary()->label()->symbol(), u"hourglass"_s);
  EXPECT_TRUE(control<QWidget>(shown, "orv-first-run-status")->isVisible());
  EXPECT_EQ(text("orv-first-run-status-text"), QString::fromStdString(LocalServiceStartPhase::installing.detail()));
  press(Qt::Key_Return);
  EXPECT_FALSE(overlayShown());
  test::saveScreenshot(shown, u"first-run-starting"_s);

  // The start ends: the status row goes, the button comes back.
  test::writable(model().localServiceActionInProgress) = false;
  // Clearing both the flag and the phase is what hides the row: the status-line table shows that
  // installing keeps a line even with no action in progress.
  test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::idle;
  ASSERT_TRUE(waitFor([&] { return primary()->isEnabled(); }));
  EXPECT_FALSE(control<QWidget>(shown, "orv-first-run-status")->isVisible());
  // No runs at all shows the view never called the service itself while the start was shown.
  EXPECT_TRUE(fakes.service->runs.empty());
}

// With motion allowed, the layer carries a graphics effect while it fades and loses it when the
// fade ends; removal of the effect marks the end of the fade-in.
TEST_F(FirstRunWelcomeTest, TheOverlayFadesInAndOutWhenMotionIsNotReduced) {
  FirstRunWelcomeView motion(model(), std::string(FirstRunWelcomeText::primaryActionHelp), /*reduceMotion=*/false);
  present(motion);
  // Installed after present() so only messages from the fades and the dismissal are caught; an
  // empty list of "Painter" messages afterwards shows no frame was drawn with two painters active
  // at once.
  const QtWarnings warnings;
  motion.runPrimaryAction();
  QWidget* layer = control<QWidget>(motion, "orv-first-run-confirmation");
  EXPECT_TRUE(layer->isVisible());
  EXPECT_NE(layer->graphicsEffect(), nullptr);
  ASSERT_TRUE(waitFor([&] { return layer->graphicsEffect() == nullptr; }));
  // Dismissed by the pointer, as a person does: the button lights up under it first.
  auto* cancel = control<LabelButton>(motion, "orv-first-run-cancel");
  QTest::mouseMove(cancel, cancel->rect().center());
  // Gives the hover highlight time to start before the click, as a real pointer would.
  QTest::qWait(250);
  QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  // The view's flag drops at once on the click, while the layer stays visible until its fade-out
  // finishes.
  EXPECT_FALSE(motion.confirmationShown());
  ASSERT_TRUE(waitFor([&] { return !layer->isVisible(); }));
  EXPECT_TRUE(fakes.service->runs.empty());
  // Every frame of both fades was drawn by one painter at a time.
  EXPECT_EQ(warnings.matching("Painter"), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv
