// The Home screen drawn offscreen against the model on the test fakes: its primary button, dialog,
// strip, cards and chips start the model's operations or move the window's selection.
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/ShrinkingText.h"
#include "app/design/SymbolLabel.h"
#include "app/design/TextStyle.h"
#include "app/screens/common/AuditRowView.h"
#include "app/screens/common/StatTileMini.h"
#include "app/screens/overview/OverviewScreen.h"
#include "app/screens/overview/StatTile.h"
#include "tests/app/screens/unlock/UnlockScreenFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

using test::app;
using test::link;

// Builds the one agent key the tests use: the record from test::key("k1"), renamed. Setting
// masterKeys to a list holding it is how a test moves the screen from the "no key" state to the
// "key exists" state.
MasterKeySummary activeKey() {
  MasterKeySummary record = test::key("k1");
  record.name = "Hermes Agent";
  return record;
}

// Builds on UnlockScreenTest, whose model, fakes, broker, scriptRun, choose and waitFor the tests
// below use. Each test writes model state first and only then calls screen(), so the first layout
// already shows that state.
class OverviewScreenTest : public test::UnlockScreenTest {
 protected:
  // Each call replaces any earlier screen. The 980 px width is the wide case the chip-grid check
  // relies on to fit five chips in one row. Settling layouts before returning makes geometry and
  // visibility readable straight away.
  OverviewScreen& screen() {
    screen_ = std::make_unique<OverviewScreen>(model(), selection, clock);
    screen_->setURLOpener(opener);
    screen_->resize(980, 1500);
    screen_->show();
    test::settleLayouts();
    return *screen_;
  }

  // Makes the broker healthy with a verified identity, gives the operator a local-file backend and
  // sets a non-empty session ID. Tests that need the locked vault clear operatorSessionID
  // afterwards instead of building a separate state.
  void readyAndUnlocked() {
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
    test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
    test::writable(model().operatorSessionID) = "session-1";
  }

  // Everything the final state needs. There are two connectors, and two connections, one of which
  // names an ID absent from the catalogue. There is one key and a passing handoff report. The
  // report's profile and broker URL are read back from the model, so they match what the model
  // currently considers active.
  void everythingDone() {
    readyAndUnlocked();
    test::writable(model().connectors) = {app("github", "GitHub", "ready"), app("telegram", "Telegram")};
    test::writable(model().connections) = {link("github", "work"), link("my--cool-APP", "me")};
    test::writable(model().masterKeys) = {activeKey()};
    AgentHandoffVerificationReport report;
    report.profile = model().activeAgentHandoffProfile();
    report.brokerURL = model().brokerURL().toString().toStdString();
    report.steps = {
        {.kind = AgentHandoffVerificationStep::Kind::profilePresent, .ok = true, .title = "t", .detail = "d"}};
    test::writable(model().lastAgentHandoffVerification) = report;
    std::vector<AuditEvent> events;
    // Twelve events with sequences 1 to 12. Every fourth one (4, 8, 12) is a deny. The Home list
    // is expected to show only the newest five, #12 down to #8.
    for (int i = 1; i <= 12; ++i) {
      events.push_back({.id = "e" + std::to_string(i),
                        .sequence = i,
                        .action = "connector.github.read",
                        .decision = i % 4 == 0 ? "deny" : "allow",
                        .hash = "9f2c4e1ab07d3e55c2"});
    }
    test::writable(model().auditEvents) = events;
  }

  // Searches the current screen by object name. It returns null when nothing matches the name and
  // type. It needs screen() to have run, since screen_ is dereferenced.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    return screen_->findChild<T*>(name);
  }
  // Visibility is judged relative to the screen rather than the desktop. A missing widget counts
  // as not visible, so a false result alone does not prove the widget exists.
  bool visible(const QString& name) const {
    const QWidget* widget = find(name);
    return widget && widget->isVisibleTo(screen_.get());
  }
  LabelButton* primary() const { return find<LabelButton>(u"orv-overview-primary"_s); }

  // The screen holds this selection. Tests read it to see where a click navigated, and set it to
  // reset.
  SidebarSelection selection;
  test::ManualClock clock;
  // Records every open request so tests can tell a folder open from a web open.
  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
  std::unique_ptr<OverviewScreen> screen_;
};

// Cancelling must leave no service runs and no broker requests. Confirming must lead to exactly
// one install run, and the dialog must be gone afterwards.
TEST_F(OverviewScreenTest, TurnOnAsksInAWindowModalDialogAndOnlyConfirmStarts) {
  OverviewScreen& shown = screen();
  EXPECT_EQ(shown.objectName(), u"orv-overview-screen"_s);
  EXPECT_EQ(primary()->label()->text(), u"Turn on Orvane"_s);
  EXPECT_EQ(primary()->label()->symbol(), u"power"_s);
  EXPECT_EQ(primary()->toolTip(), u"Starts the private local service on this Mac."_s);
  EXPECT_EQ(find<ORVBadge>(u"orv-overview-badge"_s)->title(), u"Service off"_s);
  // A fresh install shows the first-run path and the static starter hint.
  EXPECT_TRUE(visible(u"orv-overview-how-it-works"_s));
  EXPECT_TRUE(visible(u"orv-overview-starter-hint"_s));
  EXPECT_FALSE(visible(u"orv-overview-nudge"_s));
  EXPECT_FALSE(visible(u"orv-overview-recovery"_s));
  EXPECT_FALSE(visible(u"orv-overview-approval"_s));
  EXPECT_TRUE(visible(u"orv-empty-state-title"_s));
  test::saveScreenshot(shown, u"overview-fresh"_s);

  // confirmation() returns the open dialog, and nullptr once it has closed.
  primary()->click();
  QMessageBox* dialog = shown.confirmation();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->text(), QString::fromStdString(model().localServiceConfirmationTitle()));
  EXPECT_EQ(dialog->informativeText(), QString::fromStdString(model().localServiceConfirmationMessage()));
  QPushButton* confirm = dialog->findChild<QPushButton*>(u"orv-overview-confirm"_s);
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->text(), QString::fromStdString(model().localServiceConfirmationActionTitle()));
  choose(*dialog, "orv-overview-cancel");
  test::settle();
  EXPECT_EQ(shown.confirmation(), nullptr);
  EXPECT_TRUE(fakes.service->runs.empty());
  EXPECT_TRUE(broker.requests().empty());

  // Queues twelve ready/listening replies for the service runs that follow the confirm. Only the
  // number of install runs is checked, not how many status runs happen.
  for (int run = 0; run < 12; ++run) scriptRun(serviceStatus("ready", "listening"));
  primary()->click();
  ASSERT_NE(shown.confirmation(), nullptr);
  choose(*shown.confirmation(), "orv-overview-confirm");
  // Waits until both the start action and any refresh after it have finished. An ASSERT is used so
  // the test stops if the wait times out.
  ASSERT_TRUE(waitFor([&] { return !model().localServiceActionInProgress() && !model().isRefreshing(); }));
  size_t installs = 0;
  for (const auto& run : fakes.service->runs) installs += run.command == LocalServiceCommand::install ? 1 : 0;
  EXPECT_EQ(installs, 1u);
  EXPECT_EQ(shown.confirmation(), nullptr);
}

// GitHub is picked as the starter even though it is listed last. The lambda reads the model during
// the changed signal, which proves the connector is set before the selection moves.
TEST_F(OverviewScreenTest, ConnectAnAppSetsTheConnectorBeforeTheSelection) {
  readyAndUnlocked();
  test::writable(model().connectors) = {app("slack", "Slack"), app("telegram", "Telegram"), app("github", "GitHub")};
  screen();
  EXPECT_EQ(primary()->label()->text(), u"Connect an app"_s);
  EXPECT_EQ(primary()->label()->symbol(), u"plus.app.fill"_s);
  EXPECT_EQ(find<QLabel>(u"orv-overview-apps-guidance"_s)->text(),
            u"Pick a proof-backed starter, or any promoted app in the sidebar."_s);
  EXPECT_TRUE(visible(u"orv-overview-how-it-works"_s));

  // This stays nullopt if the changed signal never fires.
  std::optional<std::string> connectorWhenSelected;
  QObject::connect(&selection, &SidebarSelection::changed,
                   [&] { connectorWhenSelected = model().selectedConnectorID(); });
  primary()->click();
  EXPECT_EQ(selection.value(), SidebarItem::connector("github"));
  EXPECT_EQ(connectorWhenSelected, std::optional<std::string>("github"));
}

// Locked steps are expected to be inert: no navigation, no running action and no broker request.
// The Agent Key marker is the exception; it still navigates even while locked.
TEST_F(OverviewScreenTest, StripMarkersNavigateByStepAndLockedStepsDoNothing) {
  readyAndUnlocked();
  test::writable(model().connectors) = {app("github", "GitHub")};
  OverviewScreen& shown = screen();
  auto* agentKey = find<QAbstractButton>(u"orv-overview-step-master-key"_s);
  ASSERT_NE(agentKey, nullptr);
  EXPECT_EQ(agentKey->accessibleName(), u"Step 4: Agent Key. locked. 0 agent keys active"_s);
  EXPECT_EQ(agentKey->toolTip(), u"Agent Key: complete earlier setup steps first"_s);
  agentKey->click();
  EXPECT_EQ(selection.value(), SidebarItem::agentKeys());

  // Resets to Home so that any navigation caused by the later clicks shows up as a change.
  selection.set(SidebarItem::home());
  // Snapshots the request count, so only requests caused by the three clicks below would count.
  const size_t sent = broker.requests().size();
  find<QAbstractButton>(u"orv-overview-step-proof"_s)->click();
  find<QAbstractButton>(u"orv-overview-step-broker"_s)->click();
  find<QAbstractButton>(u"orv-overview-step-operator"_s)->click();
  test::settle();
  EXPECT_EQ(selection.value(), SidebarItem::home());
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(broker.requests().size(), sent);

  // The provider marker opens the recommended app without choosing it in the model.
  find<QAbstractButton>(u"orv-overview-step-provider"_s)->click();
  EXPECT_EQ(selection.value(), SidebarItem::connector("github"));
  EXPECT_EQ(model().selectedConnectorID(), std::nullopt);
  // The strip has five step markers in this state.
  EXPECT_EQ(shown.state().strip.size(), 5u);
}

// The nudge needs a connection and no key. Adding a key replaces it with the handoff card. Losing
// the operator session hides both.
TEST_F(OverviewScreenTest, TheNudgeShowsOnlyWithAppsAndNoKeyAndTheHandoffCardFollows) {
  readyAndUnlocked();
  test::writable(model().connectors) = {app("github", "GitHub")};
  test::writable(model().connections) = {link("github", "work")};
  screen();
  EXPECT_TRUE(visible(u"orv-overview-nudge"_s));
  EXPECT_FALSE(visible(u"orv-overview-how-it-works"_s));
  EXPECT_EQ(primary()->label()->text(), u"Make agent key"_s);
  find<LabelButton>(u"orv-overview-nudge-action"_s)->click();
  EXPECT_EQ(selection.value(), SidebarItem::agentKeys());

  test::writable(model().masterKeys) = {activeKey()};
  test::settle();
  EXPECT_FALSE(visible(u"orv-overview-nudge"_s));
  EXPECT_TRUE(visible(u"orv-handoff-card"_s));
  EXPECT_EQ(primary()->label()->text(), u"Verify setup"_s);

  // An empty session ID is how these tests express a locked vault.
  test::writable(model().operatorSessionID) = "";
  test::settle();
  EXPECT_FALSE(visible(u"orv-overview-nudge"_s));
  EXPECT_FALSE(visible(u"orv-handoff-card"_s));
}

// A connection exists, but while the vault is locked every stat tile shows an en dash instead of a
// count. The accessible name says to unlock to view.
TEST_F(OverviewScreenTest, ReadyButLockedShowsTheOperatorStepAndHidesCounts) {
  readyAndUnlocked();
  test::writable(model().operatorSessionID) = "";
  test::writable(model().connections) = {link("github", "work")};
  OverviewScreen& shown = screen();
  EXPECT_EQ(primary()->label()->text(), u"Unlock the vault"_s);
  auto* badge = find<ORVBadge>(u"orv-overview-badge"_s);
  EXPECT_EQ(badge->title(), u"Vault locked"_s);
  EXPECT_EQ(badge->symbol(), u"lock.fill"_s);
  EXPECT_EQ(badge->tint(), BrandPalette::amber);
  EXPECT_EQ(find<QLabel>(u"orv-overview-headline"_s)->text(), u"Unlock the vault so Orvane can open it."_s);
  for (const char* name :
       {"orv-overview-stat-apps", "orv-overview-stat-keys", "orv-overview-stat-approvals", "orv-overview-stat-audit"}) {
    // Streaming the name into the failure message identifies which tile failed.
    EXPECT_EQ(find<StatTile>(QString::fromLatin1(name))->value(), u"–"_s) << name;
  }
  EXPECT_EQ(find<StatTile>(u"orv-overview-stat-apps"_s)->accessibleName(), u"Connected apps · unlock to view: –"_s);
  test::saveScreenshot(shown, u"overview-ready-locked"_s);
}

// With a port conflict, the alert's action runs only a status check, not a start.
TEST_F(OverviewScreenTest, ThePortConflictAlertChecksAgain) {
  test::writable(model().localServiceStatus) = serviceStatus("installed", "port_conflict");
  OverviewScreen& shown = screen();
  EXPECT_TRUE(visible(u"orv-overview-alert"_s));
  EXPECT_EQ(find<QLabel>(u"orv-overview-alert-title"_s)->text(), u"Another app is using the local service port"_s);
  EXPECT_EQ(primary()->label()->text(), u"Check again"_s);
  EXPECT_EQ(primary()->label()->symbol(), u"power"_s);
  test::saveScreenshot(shown, u"overview-port-conflict"_s);

  scriptRun(serviceStatus("installed", "port_conflict"));
  find<LabelButton>(u"orv-overview-alert-action"_s)->click();
  // The first wait ends once the fake has consumed the scripted reply. The second waits for the
  // refresh that follows. Only after both is the run count final.
  ASSERT_TRUE(waitFor([&] { return !fakes.service->runs.empty() && fakes.service->outcomes.empty(); }));
  ASSERT_TRUE(waitFor([&] { return !model().isRefreshing(); }));
  test::settle();
  ASSERT_EQ(fakes.service->runs.size(), 1u);
  EXPECT_EQ(fakes.service->runs[0].command, LocalServiceCommand::status);
}

// While a start is in progress, the primary button is disabled and shows a spinner. The elapsed
// label stays hidden at 2 s and appears by 7 s.
TEST_F(OverviewScreenTest, AStartShowsItsPhaseLineAndTheRecoveryCardOpensLogs) {
  test::writable(model().localServiceActionInProgress) = true;
  // The start phase is set through the internals helper, not through test::writable.
  test::internals(model()).setStartPhase(LocalServiceStartPhase::waitingForBroker);
  test::writable(model().localServiceStartElapsedSeconds) = 2;
  OverviewScreen& shown = screen();
  EXPECT_TRUE(visible(u"orv-overview-phase-line"_s));
  EXPECT_FALSE(visible(u"orv-overview-phase-elapsed"_s));
  EXPECT_FALSE(primary()->isEnabled());
  EXPECT_TRUE(visible(u"orv-overview-primary-spinner"_s));
  EXPECT_EQ(primary()->toolTip(), u"Orvane is working on this setup step."_s);
  test::writable(model().localServiceStartElapsedSeconds) = 7;
  test::settle();
  EXPECT_TRUE(visible(u"orv-overview-phase-elapsed"_s));
  EXPECT_EQ(find<QLabel>(u"orv-overview-phase-elapsed"_s)->text(), u"· 7s"_s);
  test::saveScreenshot(shown, u"overview-starting"_s);

  // Once the action stops with a timed-out phase, the button is enabled again and the recovery
  // card shows that phase's detail text.
  test::writable(model().localServiceActionInProgress) = false;
  test::internals(model()).setStartPhase(LocalServiceStartPhase::timedOut);
  test::settle();
  EXPECT_TRUE(primary()->isEnabled());
  EXPECT_TRUE(visible(u"orv-overview-recovery"_s));
  EXPECT_EQ(find<QLabel>(u"orv-overview-recovery-detail"_s)->text(),
            QString::fromStdString(LocalServiceStartPhase::timedOut.detail()));
  find<LabelButton>(u"orv-overview-open-logs"_s)->click();
  // The log folder, through the folder call: the web call would drop it.
  EXPECT_EQ(opener->openedFolders, std::vector<std::filesystem::path>{fakes.identity.logDirectoryURL});
  EXPECT_TRUE(opener->opened.empty());
  // Copying debug info writes exactly one text to the fake clipboard.
  find<LabelButton>(u"orv-overview-copy-debug"_s)->click();
  EXPECT_EQ(fakes.clipboard->texts.size(), 1);
}

// The environment flag turns on the legacy keychain. With the operator on mac-keychain and no
// session ID set, the approval card shows.
TEST_F(OverviewScreenTest, TheApprovalUnlockButtonKeepsItsSizeUnderItsSpinner) {
  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
  test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  test::writable(model().brokerIdentityVerified) = true;
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  screen();
  ASSERT_TRUE(visible(u"orv-overview-approval"_s));
  EXPECT_FALSE(visible(u"orv-overview-approval-message"_s));
  auto* unlock = find<LabelButton>(u"orv-overview-approval-unlock"_s);
  auto* repair = find<LabelButton>(u"orv-overview-approval-repair"_s);
  // The size is captured before the spinner appears, so it can be compared once the button is in
  // flight.
  const QSize before = unlock->size();

  test::writable(model().operatorUnlockInProgress) = true;
  test::settle();
  EXPECT_TRUE(unlock->inFlight());
  EXPECT_FALSE(unlock->isEnabled());
  EXPECT_EQ(unlock->size(), before);
  // Only the unlock button enters the in-flight state; repair stays usable.
  EXPECT_TRUE(repair->isEnabled());
  EXPECT_FALSE(repair->inFlight());

  // A non-empty trust message makes the message label appear under the buttons.
  test::writable(model().keychainTrustMessage) = "Turn on Orvane before repairing legacy unlock trust";
  test::settle();
  EXPECT_TRUE(visible(u"orv-overview-approval-message"_s));
  test::writable(model().operatorUnlockInProgress) = false;
  test::settle();
  EXPECT_FALSE(unlock->inFlight());
  EXPECT_TRUE(unlock->isEnabled());
}

// In the final state the primary action copies the agent setup, and the how-it-works path is gone.
TEST_F(OverviewScreenTest, EverythingDoneListsLinkedAppsAndTheLastFiveEvents) {
  everythingDone();
  OverviewScreen& shown = screen();
  EXPECT_EQ(primary()->label()->text(), u"Copy agent setup"_s);
  EXPECT_EQ(primary()->label()->symbol(), u"doc.on.doc.fill"_s);
  EXPECT_EQ(find<ORVBadge>(u"orv-overview-badge"_s)->title(), u"Agent-ready"_s);
  EXPECT_TRUE(visible(u"orv-handoff-card"_s));
  EXPECT_FALSE(visible(u"orv-overview-how-it-works"_s));

  std::vector<QString> rows;
  // Only rows visible to the screen are collected, so any hidden row views do not affect the
  // comparison.
  for (const AuditRowView* row : shown.findChildren<AuditRowView*>()) {
    if (row->isVisibleTo(&shown)) rows.push_back(QString::fromStdString(row->content().sequence));
  }
  // Newest first: sequences 12 down to 8.
  EXPECT_EQ(rows, (std::vector<QString>{u"#12"_s, u"#11"_s, u"#10"_s, u"#9"_s, u"#8"_s}));

  // A linked app missing from the catalogue reads as words and goes nowhere.
  auto* unknown = find<QAbstractButton>(u"orv-overview-chip-my--cool-APP:me"_s);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->accessibleName(), u"My Cool APP"_s);
  auto* name = unknown->findChild<QLabel*>(u"orv-overview-chip-name"_s);
  EXPECT_EQ(name->text(), u"My Cool APP"_s);
  // The label must be wider than its text, so the name is shown whole.
  EXPECT_GT(name->width(), name->fontMetrics().horizontalAdvance(name->text()));
  unknown->click();
  EXPECT_EQ(selection.value(), SidebarItem::home());
  EXPECT_EQ(model().selectedConnectorID(), std::nullopt);
  test::saveScreenshot(shown, u"overview-everything-done"_s);

  // The grid re-lays its columns with the width: five chips share one row on a wide window.
  test::writable(model().connections) = {link("github", "work"), link("my--cool-APP", "me"), link("github", "a"),
                                         link("github", "b"), link("github", "c")};
  test::settle();
  auto* grid = find(u"orv-overview-chip-grid"_s);
  ASSERT_NE(grid, nullptr);
  // Compares chip tops through the layout's items, so the check needs no per-chip object names.
  const auto top = [&](int chip) { return grid->layout()->itemAt(chip)->geometry().top(); };
  EXPECT_EQ(top(4), top(0));
  // At 420 px, the fifth chip has to wrap to a lower row.
  shown.resize(420, 1500);
  test::settleLayouts();
  EXPECT_GT(top(4), top(0));

  // A chip for a catalogued app sets both the model's connector and the selection.
  find<QAbstractButton>(u"orv-overview-chip-github:work"_s)->click();
  EXPECT_EQ(model().selectedConnectorID(), std::optional<std::string>("github"));
  EXPECT_EQ(selection.value(), SidebarItem::connector("github"));
}

// A starter marked not_implemented is disabled and gets a tooltip. Starter chips are named by
// connector ID alone, without an account.
TEST_F(OverviewScreenTest, AStarterThatIsNotImplementedIsDimmedAndDisabled) {
  readyAndUnlocked();
  test::writable(model().connectors) = {app("github", "GitHub", "not_implemented"), app("telegram", "Telegram")};
  screen();
  auto* github = find<QAbstractButton>(u"orv-overview-chip-github"_s);
  ASSERT_NE(github, nullptr);
  EXPECT_FALSE(github->isEnabled());
  EXPECT_EQ(github->toolTip(), u"GitHub is not available in the current catalog"_s);
  auto* telegram = find<QAbstractButton>(u"orv-overview-chip-telegram"_s);
  EXPECT_TRUE(telegram->isEnabled());
  telegram->click();
  EXPECT_EQ(selection.value(), SidebarItem::connector("telegram"));
}

// The figure tiles in a narrow place: the mini tile's figure shrinks to 70 % and is then cut while its
// label wraps; the stats tile keeps its figure's size and shrinks its label.
TEST(StatTiles, NarrowTilesShrinkTheirTextsBeforeCuttingThem) {
  // A twenty-digit figure in a 110 px tile cannot fit even when shrunk.
  StatTileMini mini(u"12345678901234567890"_s, u"agent keys in the vault"_s, BrandPalette::success);
  mini.setPalette(brandPalette());
  mini.setFixedWidth(110);
  mini.show();
  test::settleLayouts();
  auto* value = mini.findChild<ShrinkingText*>(u"orv-stat-tile-mini-value"_s);
  ASSERT_NE(value, nullptr);
  // The scale stops exactly at 0.7, after which the text ends in an ellipsis (U+2026). The tint
  // passed to the constructor still colours the text.
  EXPECT_DOUBLE_EQ(value->scale(), 0.7);
  EXPECT_TRUE(value->isElided());
  EXPECT_TRUE(value->displayedText().endsWith(u"\u2026"_s)) << value->displayedText().toStdString();
  EXPECT_EQ(value->color(), BrandPalette::success);
  const auto* label = mini.findChild<QLabel*>(u"orv-stat-tile-mini-label"_s);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), u"agent keys in the vault"_s);
  // Wrapped onto a second line, whole.
  EXPECT_GE(label->height(), 2 * QFontMetrics(label->font()).lineSpacing());
  // The one-pixel allowance absorbs rounding between size hint and actual width.
  EXPECT_LE(label->sizeHint().width(), label->width() + 1);
  EXPECT_EQ(mini.accessibleName(), u"agent keys in the vault: 12345678901234567890"_s);
  test::saveScreenshot(mini, u"stat-tile-mini-narrow"_s);

  // This tile is the opposite case: its figure keeps the bold title font while its caption
  // shrinks.
  StatTile tile(u"12"_s, u"Pending approvals waiting"_s, u"checkmark.shield"_s, BrandPalette::accent);
  tile.setPalette(brandPalette());
  tile.resize(400, tile.sizeHint().height());
  tile.show();
  test::settleLayouts();
  auto* caption = tile.findChild<ShrinkingText*>(u"orv-stat-tile-label"_s);
  ASSERT_NE(caption, nullptr);
  // Everything except the caption, measured at 400 px: icon, figure, spacing and margins.
  const int besides = tile.width() - caption->width();
  const qreal natural = QFontMetricsF(caption->font(), caption).horizontalAdvance(caption->text());
  // Leaves the caption 88% of its natural width. For example, a 200 px caption gets 176 px, so a
  // scale of about 0.88, between 0.8 and 1, fits without eliding.
  tile.resize(besides + static_cast<int>(natural * 0.88), tile.height());
  test::settleLayouts();
  EXPECT_LT(caption->scale(), 1.0);
  EXPECT_GE(caption->scale(), 0.8);
  EXPECT_FALSE(caption->isElided());
  const auto* figure = tile.findChild<QLabel*>(u"orv-stat-tile-value"_s);
  EXPECT_EQ(figure->text(), u"12"_s);
  EXPECT_EQ(figure->font(), textFont(TextStyle::title, QFont::Bold));
  EXPECT_EQ(tile.accessibleName(), u"Pending approvals waiting: 12"_s);
  test::saveScreenshot(tile, u"stat-tile-label-shrunk"_s);
}

}  // namespace
}  // namespace orv
