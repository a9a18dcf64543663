// The tray: the panel's and the label's rules as pure functions of the model's values, the panel drawn
// offscreen against the model and a loopback broker double (its rows, confirmation and kill-switch
// forms), the label's picture, and the application's tray wiring and window fronting.
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/screens/tray/MenuBarPanelState.h"
#include "app/screens/tray/ORVMenuBarLabel.h"
#include "app/screens/tray/ORVMenuBarPanel.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppInfoWindows.h"
#include "app/shell/TarnlinkMacApp.h"
#include "support/JSON.h"
#include "tests/app/shell/MenuBarScreenshots.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using test::approval;
using test::approvals;

// --- The rules

TEST(MenuBarPanelState, StatusRowsAndTheKillSwitchFormFollowTheModel) {
  using Form = MenuBarPanelState::KillSwitchForm;
  // Each row fixes the model's inputs and the status text, dot colour, form and pressability the
  // panel must derive from them. Two pairs differ only in refreshing: with the kill switch
  // engaged, refreshing alone disables the form, and readiness does not matter. With it off,
  // revoke-all can be pressed only when the service is ready and no refresh runs. Counts pick
  // singular or plural on their own: keys 1 and apps 1 give "1 agent key · 1 app connected".
  const struct {
    bool killSwitch, ready, refreshing;
    int64_t keys, apps;
    const char* title;
    const char* detail;
    QColor dot;
    Form form;
    bool formEnabled;
  } cases[] = {
      // Engaged while the broker is down: the way back can still be pressed.
      {true, false, false, 0, 0, "Kill switch engaged",
       "All agent access is paused. Click Disable kill switch to restore.", BrandPalette::danger, Form::disable, true},
      {true, true, true, 2, 1, "Kill switch engaged",
       "All agent access is paused. Click Disable kill switch to restore.", BrandPalette::danger, Form::disable, false},
      {false, true, false, 2, 1, "Orvane is on", "2 agent keys \u00b7 1 app connected", BrandPalette::success,
       Form::revokeAll, true},
      {false, true, false, 1, 1, "Orvane is on", "1 agent key \u00b7 1 app connected", BrandPalette::success,
       Form::revokeAll, true},
      {false, true, false, 0, 0, "Orvane is on", "0 agent keys \u00b7 0 apps connected", BrandPalette::success,
       Form::revokeAll, true},
      {false, true, true, 0, 3, "Orvane is on", "0 agent keys \u00b7 3 apps connected", BrandPalette::success,
       Form::revokeAll, false},
      // Not healthy and verified is not on.
      {false, false, false, 2, 1, "Service off", "Turn on Orvane from the main window", BrandPalette::warning,
       Form::revokeAll, false},
  };
  // The trace adds "(refreshing)" because the first two rows share a title and detail, and a
  // failure must still show which one it came from.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " / " + c.detail + (c.refreshing ? " (refreshing)" : ""));
    // Inputs left unnamed in the designated initializer keep their default member values, so each
    // case sets only what the rule reads.
    const MenuBarPanelState state = MenuBarPanelState::make({.killSwitchActive = c.killSwitch,
                                                             .serviceHealthyAndVerified = c.ready,
                                                             .isRefreshing = c.refreshing,
                                                             .activeMasterKeysCount = c.keys,
                                                             .connectedAccountsCount = c.apps});
    EXPECT_EQ(state.statusTitle, c.title);
    EXPECT_EQ(state.statusDetail, c.detail);
    EXPECT_EQ(state.statusDotColor, c.dot);
    EXPECT_EQ(state.refreshing, c.refreshing);
    EXPECT_EQ(state.killSwitchForm, c.form);
    EXPECT_EQ(state.killSwitchEnabled, c.formEnabled);
  }
}

// Action keys take the form "verb:id", and a row matches only the exact strings "approve:<id>" and
// "deny:<id>". "approve:a10", "deny:a" and a bare "a1" share a prefix or the id with row a1 but
// must not make it busy. A row is working when either of its keys runs, and only the button whose
// key runs spins.
TEST(MenuBarPanelState, RowsAreBusyOnlyUnderTheirOwnKeysAndOnlyTheRunningButtonSpins) {
  const struct {
    std::set<std::string> running;
    bool working, approveSpins, denySpins;
  } cases[] = {
      {{}, false, false, false},
      {{"approve:a1"}, true, true, false},
      {{"deny:a1"}, true, false, true},
      // Another row's keys, and keys that only begin like this row's.
      {{"approve:a2", "deny:a2"}, false, false, false},
      {{"approve:a10", "deny:a", "a1"}, false, false, false},
  };
  for (const auto& c : cases) {
    // approval("a1") is the test builder's summary with id a1. Every other field keeps the
    // builder's values.
    const ApprovalRowState row = ApprovalRowState::make(approval("a1"), c.running);
    EXPECT_EQ(row.isWorking, c.working);
    EXPECT_EQ(row.approveSpins, c.approveSpins);
    EXPECT_EQ(row.denySpins, c.denySpins);
  }
  // Rows keep the model's order; a repeated id keeps its first approval, since rows are known by id.
  std::vector<ApprovalSummary> listed = approvals({"b", "a", "b"});
  listed[2].toolId = "later";
  const MenuBarPanelState state = MenuBarPanelState::make({.approvals = listed});
  // Three approvals collapse to two rows once the repeated id is dropped.
  ASSERT_EQ(state.rows.size(), 2u);
  EXPECT_EQ(state.rows[0].approval.id, "b");
  EXPECT_EQ(state.rows[0].approval.toolId, "github.issue.create");
  EXPECT_EQ(state.rows[1].approval.id, "a");
}

// The title capitalises each word and lower-cases the rest, so "mEdIuM" becomes "Medium" and "very
// high" becomes "Very High". The tint matches the lower-cased whole word: high gives danger,
// medium gives warning, and any other word gives pewter, including low, critical, "very high" and
// the empty string.
TEST(RiskAppearance, TitleCasesTheRiskAndTintsByItsLowerCasedWord) {
  const struct {
    const char* risk;
    const char* title;
    QColor tint;
  } cases[] = {
      {"HIGH", "High", BrandPalette::danger}, {"mEdIuM", "Medium", BrandPalette::warning},
      {"low", "Low", BrandPalette::pewter},   {"critical", "Critical", BrandPalette::pewter},
      {"", "", BrandPalette::pewter},         {"very high", "Very High", BrandPalette::pewter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.risk);
    // The expected value is wrapped in parentheses because the comma inside the braces would
    // otherwise split the macro's arguments.
    EXPECT_EQ(RiskAppearance::of(c.risk), (RiskAppearance{c.title, c.tint}));
  }
}

// The badge is absent at zero, shows the count up to 99 and "99+" from 100. The spoken label
// always carries the true count, singular at 1. With the kill switch engaged, "Kill switch
// engaged" comes between the name and the count.
TEST(MenuBarLabelState, BadgeCapsAtNinetyNineButTheSpokenCountNever) {
  const struct {
    bool killSwitch;
    size_t count;
    std::optional<std::string> badge;
    const char* spoken;
  } cases[] = {
      {false, 0, std::nullopt, "Orvane"},
      {false, 1, "1", "Orvane, 1 pending approval"},
      {false, 99, "99", "Orvane, 99 pending approvals"},
      {false, 100, "99+", "Orvane, 100 pending approvals"},
      {true, 0, std::nullopt, "Orvane, Kill switch engaged"},
      {true, 3, "3", "Orvane, Kill switch engaged, 3 pending approvals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spoken);
    const MenuBarLabelState state =
        MenuBarLabelState::make({.killSwitchActive = c.killSwitch, .approvalsCount = c.count});
    EXPECT_EQ(state.badge, c.badge);
    EXPECT_EQ(state.accessibilityLabel, c.spoken);
    // The symbol and its tint depend on the kill switch alone, whatever the count.
    EXPECT_EQ(state.symbol, c.killSwitch ? "key.slash" : "key.fill");
    EXPECT_EQ(state.symbolTint, c.killSwitch ? BrandPalette::danger : BrandPalette::textPrimary);
  }
}

// --- The panel, drawn

class MenuBarPanelTest : public test::ModelWithBroker {
 protected:
  // A healthy, unlocked health record plus a verified broker identity is what the state rules read
  // as ready. Without both, revoke-all would start disabled.
  void SetUp() override {
    ModelWithBroker::SetUp();
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
    // The kill-switch route is answered up front, so any test that presses either form gets a
    // reply rather than a stalled request.
    broker.answer("POST /v1/killswitch", 200, R"({"ok":true,"enabled":true})");
    // Every refresh finds the service running.
    for (int run = 0; run < 8; ++run) scriptRun(serviceStatus("ready", "listening"));
  }

  // Waiting here keeps a decision or refresh started by the test from finishing against a
  // destroyed panel or fixture. The panel is then destroyed explicitly, after that work ends.
  void TearDown() override {
    // Nothing may stay in flight past the test.
    EXPECT_TRUE(waitFor([&] { return model().runningActions().empty() && !model().isRefreshing(); }));
    panel_.reset();
  }

  // Only the broker's answer changes, and the model learns of it at its next refresh.
  void brokerLists(const std::vector<ApprovalSummary>& approvals) { broker.answerApprovals(approvals); }
  // The broker lists `approvals`, and so does the model.
  void listed(const std::vector<ApprovalSummary>& approvals) {
    brokerLists(approvals);
    test::writable(model().approvals) = approvals;
  }

  // The panel shown, after the refresh its showing starts.
  ORVMenuBarPanel& open() {
    // Each call builds a fresh panel. Assigning to panel_ deletes any earlier one, together with
    // the widgets found in it.
    panel_ = std::make_unique<ORVMenuBarPanel>(model());
    panel_->show();
    // Showing the panel starts a refresh, so rows and status are read only after it ends and the
    // deferred layout has run.
    EXPECT_TRUE(waitFor([&] { return !model().isRefreshing(); }));
    test::settle();
    return *panel_;
  }

  // The search is by object name and recursive, in the panel or in the given widget. It returns
  // null when nothing matches, which the tests use to prove a widget was deleted rather than
  // hidden.
  template <typename T = QWidget>
  T* find(const QString& name, const QWidget* within = nullptr) const {
    return (within ? within : panel_.get())->findChild<T*>(name);
  }
  LabelButton* button(const QString& name, const QWidget* within = nullptr) const {
    return find<LabelButton>(name, within);
  }
  // Rows are named by approval id, so a row can be found again after a refresh and compared by
  // pointer.
  QWidget* row(const std::string& id) const { return find(u"orv-menubar-approval-"_s + QString::fromStdString(id)); }
  // A null widget counts as not visible. isVisibleTo asks about visibility relative to the panel,
  // not the screen.
  bool visible(const QWidget* widget) const { return widget && widget->isVisibleTo(panel_.get()); }
  // Parses the body of every kill-switch POST the broker recorded, in arrival order, so callers
  // can check both how many were sent and which way each one set the switch.
  std::vector<JSON> killSwitchBodies() const {
    std::vector<JSON> bodies;
    for (const auto& request : broker.requests()) {
      if (request.method == "POST" && request.target == "/v1/killswitch") bodies.push_back(parseJSON(request.body));
    }
    return bodies;
  }

  // Returns whether the condition held before the bound of 10000 ran out, so callers wrap it in
  // EXPECT or ASSERT.
  static bool waitFor(const std::function<bool()>& done) { return test::waitUntil(done, 10000); }

  std::unique_ptr<ORVMenuBarPanel> panel_;
};

// The empty state must replace the scroll area entirely, not just hide it. Among the rows, only
// the last has no divider.
TEST_F(MenuBarPanelTest, EmptyStateHasNoScrollAreaAndDividersSeparateRowsOnly) {
  ORVMenuBarPanel& panel = open();
  EXPECT_EQ(panel.width(), 360);
  EXPECT_TRUE(visible(find(u"orv-menubar-empty"_s)));
  EXPECT_EQ(find(u"orv-empty-state-title"_s)->property("text").toString(), u"Nothing needs you right now"_s);
  EXPECT_EQ(find<QScrollArea>(u"orv-menubar-approvals-scroll"_s), nullptr);
  EXPECT_EQ(find(u"orv-menubar-status-title"_s)->property("text").toString(), u"Orvane is on"_s);
  EXPECT_EQ(find(u"orv-menubar-status-detail"_s)->property("text").toString(),
            u"0 agent keys \u00b7 0 apps connected"_s);
  test::saveScreenshotsInEveryAppearance(panel, u"menubar-panel-empty"_s);

  // Dividers are read per row, in list order. {"a1","a2","a3"} gives true, true, false. The last
  // case reorders to a3, a1 and drops a2.
  const struct {
    std::initializer_list<const char*> ids;
    std::vector<bool> dividers;
  } cases[] = {{{"a1"}, {false}}, {{"a1", "a2", "a3"}, {true, true, false}}, {{"a3", "a1"}, {true, false}}};
  // The cases run back to back on one panel, so each one also checks that rows from the previous
  // list are removed.
  for (const auto& c : cases) {
    listed(approvals(c.ids));
    test::settle();
    EXPECT_EQ(find(u"orv-menubar-empty"_s), nullptr);
    const auto* scroll = find<QScrollArea>(u"orv-menubar-approvals-scroll"_s);
    ASSERT_TRUE(visible(scroll));
    std::vector<bool> dividers;
    // Starting at -1 lets the first row, at y 0, pass the ordering check.
    int lastTop = -1;
    for (const char* id : c.ids) {
      ASSERT_TRUE(visible(row(id))) << id;
      // In the model's order.
      EXPECT_GT(row(id)->y(), lastTop);
      lastTop = row(id)->y();
      // The divider is looked up inside the row, so it is that row's own divider and not a
      // neighbour's.
      dividers.push_back(visible(find(u"orv-menubar-approval-divider"_s, row(id))));
    }
    EXPECT_EQ(dividers, c.dividers);
    // A short list shows whole, without scrolling.
    EXPECT_LE(row(*std::prev(c.ids.end()))->geometry().bottom(), scroll->viewport()->height());
    // A short list shrinks the scroll area below its 320 cap.
    EXPECT_LT(scroll->height(), 320);
    // No row is left of the last list.
    EXPECT_EQ(scroll->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              static_cast<qsizetype>(c.ids.size()));
  }

  // A long list scrolls within 320 points.
  std::vector<ApprovalSummary> many;
  // Twelve rows are taller than 320, so the scroll area stops at exactly that height.
  for (int i = 0; i < 12; ++i) many.push_back(approval("m" + std::to_string(i)));
  listed(many);
  test::settle();
  EXPECT_EQ(find<QScrollArea>(u"orv-menubar-approvals-scroll"_s)->height(), 320);

  // Emptying the list must delete the scroll area again and bring back the empty state.
  listed({});
  test::settle();
  EXPECT_TRUE(visible(find(u"orv-menubar-empty"_s)));
  EXPECT_EQ(find<QScrollArea>(u"orv-menubar-approvals-scroll"_s), nullptr);
}

// A long list makes only the rows in or near view; scrolling makes the others as they come near, and a
// refresh keeps every row made, by id.
TEST_F(MenuBarPanelTest, ALongListMakesOnlyTheRowsNearTheView) {
  // All 300 approvals are listed before the panel opens, so its first drawing already faces the
  // long list.
  std::vector<ApprovalSummary> many;
  for (int i = 0; i < 300; ++i) many.push_back(approval("p" + std::to_string(i)));
  listed(many);
  ORVMenuBarPanel& panel = open();
  auto* scroll = find<QScrollArea>(u"orv-menubar-approvals-scroll"_s);
  ASSERT_NE(scroll, nullptr);
  // Counts the rows that exist as widgets, whether shown or not.
  const auto made = [&] {
    return scroll->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
  };
  EXPECT_EQ(scroll->height(), 320);
  EXPECT_GT(made(), 0);
  // Only a window of rows is made: some, and well under 40 of 300.
  EXPECT_LT(made(), 40);
  ASSERT_TRUE(visible(row("p0")));
  EXPECT_EQ(row("p299"), nullptr);
  // Kept to show later that the refresh reuses this widget and does not rebuild it.
  QWidget* second = row("p1");
  ASSERT_NE(second, nullptr);

  // To the end, as often as the list's measured height moves the end.
  QScrollBar* bar = scroll->verticalScrollBar();
  // Making rows near the end can change the measured height of the list and so the bar's maximum.
  // The loop jumps again until the value stays at the maximum, giving up after four passes.
  for (int pass = 0; pass < 4 && bar->value() != bar->maximum(); ++pass) {
    bar->setValue(bar->maximum());
    test::settle();
  }
  bar->setValue(bar->maximum());
  test::settle();
  ASSERT_TRUE(visible(row("p299")));
  // The last row's rectangle in viewport coordinates must lie wholly inside the view.
  const QRect last(row("p299")->mapTo(scroll->viewport(), QPoint()), row("p299")->size());
  EXPECT_TRUE(scroll->viewport()->rect().contains(last));
  // The last row in the list carries no divider.
  EXPECT_FALSE(visible(find(u"orv-menubar-approval-divider"_s, row("p299"))));
  // Only the rows passed near were made, not the middle of the list.
  EXPECT_EQ(row("p150"), nullptr);
  // The rows near the start and near the end together stay under 80.
  EXPECT_LT(made(), 80);

  // A refresh that drops one approval keeps the rows made, in the model's order.
  QWidget* lastRow = row("p299");
  // Drops p0, the first approval.
  std::vector<ApprovalSummary> fewer(many.begin() + 1, many.end());
  brokerLists(fewer);
  // A real refresh reads the shortened list from the broker, bounded at 10 seconds.
  test::runTask(model().refresh(), 10s);
  test::settle();
  // p0 is deleted, while p1 and p299 stay the same widgets, matched by id.
  EXPECT_EQ(row("p0"), nullptr);
  EXPECT_EQ(row("p299"), lastRow);
  EXPECT_EQ(row("p1"), second);
  // p298 may not have been made. In that case p299 only has to sit below the top.
  EXPECT_GT(row("p299")->y(), row("p298") ? row("p298")->y() : 0);
  test::saveScreenshot(panel, u"menubar-panel-long-list-end"_s);
}

// Rows that come back while the emptied list's scroll area still waits for its deletion get a column of
// their own.
TEST_F(MenuBarPanelTest, AListThatEmptiesAndRefillsInOnePassShowsItsNewRows) {
  // One row is drawn before the list empties, so a scroll area exists to be discarded.
  listed(approvals({"a1"}));
  ORVMenuBarPanel& panel = open();
  ASSERT_TRUE(visible(row("a1")));
  bool emptied = false;
  // Writing the model directly makes the panel draw its empty state.
  test::writable(model().approvals) = {};
  // Later in the same pass that draws the empty list: the rows come back, and are drawn from within it,
  // where the old scroll area may not be deleted yet.
  QMetaObject::invokeMethod(
      &panel,
      [&] {
        // Records that the empty state really showed between the two lists.
        emptied = visible(find(u"orv-menubar-empty"_s));
        listed(approvals({"a2", "a3"}));
        QCoreApplication::processEvents();
      },
      Qt::QueuedConnection);
  // Delivers the queued call.
  QCoreApplication::processEvents();
  test::settle();
  // After both passes the new rows must be visible, and neither the empty state nor the old row
  // may remain.
  EXPECT_TRUE(emptied);
  EXPECT_FALSE(visible(find(u"orv-menubar-empty"_s)));
  EXPECT_EQ(row("a1"), nullptr);
  for (const char* id : {"a2", "a3"}) EXPECT_TRUE(visible(row(id))) << id;
}

// The three approvals carry different risks: the builder's default, "low" for a2, and "mEdIuM" for
// a3 with its own tool and provider.
TEST_F(MenuBarPanelTest, ABusyRowDisablesOnlyItsOwnButtonsAndARefreshKeepsItsWidget) {
  std::vector<ApprovalSummary> three = approvals({"a1", "a2"});
  three.push_back(approval("a3", "mEdIuM", "telegram.message.post", "telegram"));
  three[1].risk = "low";
  listed(three);
  ORVMenuBarPanel& panel = open();
  // Marks only a1's approve as running. The model is written directly, so no request goes out.
  test::writable(model().runningActions) = std::set<std::string>{"approve:a1"};
  test::settle();
  QWidget* busy = row("a1");
  ASSERT_NE(busy, nullptr);
  // Both of a1's buttons are disabled, but only approve spins, as the row rule requires.
  EXPECT_FALSE(button(u"orv-menubar-approve"_s, busy)->isEnabled());
  EXPECT_FALSE(button(u"orv-menubar-deny"_s, busy)->isEnabled());
  EXPECT_TRUE(button(u"orv-menubar-approve"_s, busy)->inFlight());
  EXPECT_FALSE(button(u"orv-menubar-deny"_s, busy)->inFlight());
  // The other rows' buttons stay enabled and still.
  for (const char* other : {"a2", "a3"}) {
    EXPECT_TRUE(button(u"orv-menubar-approve"_s, row(other))->isEnabled());
    EXPECT_TRUE(button(u"orv-menubar-deny"_s, row(other))->isEnabled());
    EXPECT_FALSE(button(u"orv-menubar-approve"_s, row(other))->inFlight());
  }
  // a3's badge shows its risk title-cased and tinted with warning.
  EXPECT_EQ(find<ORVBadge>(u"orv-menubar-approval-risk"_s, row("a3"))->title(), u"Medium"_s);
  EXPECT_EQ(find<ORVBadge>(u"orv-menubar-approval-risk"_s, row("a3"))->tint(), BrandPalette::warning);
  test::saveScreenshotsInEveryAppearance(panel, u"menubar-panel-approvals-one-busy"_s);

  // The broker now lists a1 and a new a4: a1 keeps its widget, busy as it was; a2 and a3 leave.
  brokerLists({three[0], approval("a4")});
  test::runTask(model().refresh(), 10s);
  test::settle();
  ASSERT_EQ(model().approvals().size(), 2u);
  // The same widget, still disabled, because approve:a1 is still in runningActions.
  EXPECT_EQ(row("a1"), busy);
  EXPECT_FALSE(button(u"orv-menubar-approve"_s, busy)->isEnabled());
  EXPECT_EQ(row("a2"), nullptr);
  EXPECT_EQ(row("a3"), nullptr);
  EXPECT_TRUE(visible(row("a4")));
  // a4 arrives after a1 in the broker's order and is drawn below it.
  EXPECT_GT(row("a4")->y(), busy->y());
  // Cleared so the teardown's wait for no running actions can succeed.
  test::writable(model().runningActions) = std::set<std::string>{};
}

// Each button must send exactly its own decision for its own row, once per press.
TEST_F(MenuBarPanelTest, ApproveAndDenyEachSendTheirDecisionOnce) {
  listed(approvals({"a1", "a2"}));
  broker.answer("POST /v1/approvals/a1/approve", 200, R"({"ok":true,"id":"a1","status":"approved"})");
  broker.answer("POST /v1/approvals/a2/deny", 200, R"({"ok":true,"id":"a2","status":"denied"})");
  open();
  // Each entry is an id, the button to press in that row, and the route it must reach.
  for (const auto& [id, name, route] : {std::tuple("a1", u"orv-menubar-approve"_s, "POST /v1/approvals/a1/approve"),
                                        std::tuple("a2", u"orv-menubar-deny"_s, "POST /v1/approvals/a2/deny")}) {
    SCOPED_TRACE(route);
    button(name, row(id))->click();
    // Waits for the request and for the action to leave runningActions.
    ASSERT_TRUE(waitFor([&] { return broker.count(route) == 1 && model().runningActions().empty(); }));
    test::settle();
    // After settling, the count is still one, so the press did not send a second request.
    EXPECT_EQ(broker.count(route), 1u);
  }
  // Neither row received the opposite decision.
  EXPECT_EQ(broker.count("POST /v1/approvals/a1/deny") + broker.count("POST /v1/approvals/a2/approve"), 0u);
}

// Revoke-all needs a verified broker and no refresh. Disable kill switch needs only no refresh, so
// it stays enabled even when unverified. The refreshing indicator shows exactly while refreshing.
TEST_F(MenuBarPanelTest, KillSwitchFormsWaitForTheRefreshAndRevokeAllForAVerifiedBroker) {
  ORVMenuBarPanel& panel = open();
  const struct {
    bool killSwitch, verified, refreshing;
    const char* shown;
    bool enabled;
  } cases[] = {
      {false, true, false, "orv-menubar-revoke-all", true},
      {false, true, true, "orv-menubar-revoke-all", false},
      {false, false, false, "orv-menubar-revoke-all", false},
      {true, false, false, "orv-menubar-disable-kill-switch", true},
      {true, true, true, "orv-menubar-disable-kill-switch", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + (c.refreshing ? " refreshing" : "") + (c.verified ? "" : " unverified"));
    // Each case writes the model directly, so the panel reacts with no broker traffic.
    test::writable(model().killSwitchActive) = c.killSwitch;
    test::writable(model().brokerIdentityVerified) = c.verified;
    test::writable(model().isRefreshing) = c.refreshing;
    test::settle();
    const QString shown = QString::fromLatin1(c.shown);
    const QString hidden = c.killSwitch ? u"orv-menubar-revoke-all"_s : u"orv-menubar-disable-kill-switch"_s;
    EXPECT_TRUE(visible(button(shown)));
    EXPECT_FALSE(visible(button(hidden)));
    EXPECT_EQ(button(shown)->isEnabled(), c.enabled);
    EXPECT_EQ(visible(find(u"orv-menubar-refreshing"_s)), c.refreshing);
    // The open button never waits.
    EXPECT_TRUE(button(u"orv-menubar-open"_s)->isEnabled());
  }
  // Leaves the engaged form enabled, ready to be pressed below.
  test::writable(model().isRefreshing) = false;
  test::writable(model().killSwitchActive) = true;
  test::settle();
  EXPECT_EQ(find(u"orv-menubar-status-title"_s)->property("text").toString(), u"Kill switch engaged"_s);
  test::saveScreenshotsInEveryAppearance(panel, u"menubar-panel-kill-switch-engaged"_s);

  // "Disable kill switch" sends the switch off, once per press, even with the broker unverified.
  button(u"orv-menubar-disable-kill-switch"_s)->click();
  // Waits for exactly one kill-switch request and for its action to finish.
  ASSERT_TRUE(waitFor([&] { return killSwitchBodies().size() == 1 && model().runningActions().empty(); }));
  EXPECT_EQ(killSwitchBodies().front(), JSON({{"enabled", false}}));
  // The switch's answer and the refresh after it end before the fixture goes.
  ASSERT_TRUE(waitFor([&] { return !model().killSwitchActive() && !model().isRefreshing(); }));
}

// The confirmation is the panel's own page. Only its confirm button sends the kill switch, and the
// main window's confirmation handler is never asked.
TEST_F(MenuBarPanelTest, RevokeAllAsksOnAPageOfItsOwnAndOnlyConfirmSendsTheKillSwitch) {
  ORVMenuBarPanel& panel = open();
  bool mainWindowAsked = false;
  // The handler is tied to the panel's lifetime. The flag records whether the request was routed
  // to the main window instead.
  model().onKillSwitchConfirmationRequested(&panel, [&] { mainWindowAsked = true; });
  const auto page = [&] { return find(u"orv-menubar-kill-switch-confirmation"_s); };

  // Cancel, and dismissing the pop-up, answer nothing.
  button(u"orv-menubar-revoke-all"_s)->click();
  test::settle();
  ASSERT_TRUE(panel.confirmKillSwitch());
  EXPECT_TRUE(visible(page()));
  EXPECT_FALSE(visible(button(u"orv-menubar-revoke-all"_s)));
  EXPECT_EQ(find(u"orv-menubar-kill-switch-title"_s)->property("text").toString(), u"Revoke all agent keys?"_s);
  EXPECT_EQ(button(u"orv-menubar-kill-switch-confirm"_s)->label()->text(), u"Revoke All Agent Keys"_s);
  test::saveScreenshotsInEveryAppearance(panel, u"menubar-panel-revoke-all-confirmation"_s);
  button(u"orv-menubar-kill-switch-cancel"_s)->click();
  test::settle();
  EXPECT_FALSE(panel.confirmKillSwitch());
  EXPECT_TRUE(visible(button(u"orv-menubar-revoke-all"_s)));
  // The page is opened again and then the panel is hidden. Hiding drops the pending confirmation
  // without answering it.
  button(u"orv-menubar-revoke-all"_s)->click();
  panel.hide();
  EXPECT_FALSE(panel.confirmKillSwitch());
  test::settle();
  // Neither cancelling nor hiding sent anything.
  EXPECT_TRUE(killSwitchBodies().empty());

  // Confirming runs the emergency revoke: the kill switch goes on, once.
  open();
  button(u"orv-menubar-revoke-all"_s)->click();
  // Confirm is pressed right after the page opens, with no settling in between.
  button(u"orv-menubar-kill-switch-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model().killSwitchActive() && model().runningActions().empty(); }));
  test::settle();
  ASSERT_EQ(killSwitchBodies().size(), 1u);
  EXPECT_EQ(killSwitchBodies().front(), JSON({{"enabled", true}}));
  EXPECT_FALSE(panel_->confirmKillSwitch());
  EXPECT_TRUE(visible(button(u"orv-menubar-disable-kill-switch"_s)));
  // The confirmation was answered in the panel, so the main window's handler never ran.
  EXPECT_FALSE(mainWindowAsked);
}

// --- The label

class MenuBarLabelTest : public test::ModelWithBroker {};

// The tray icon's tooltip and the label's accessible name carry the same spoken text. The icon's
// picture is replaced when the state changes.
TEST_F(MenuBarLabelTest, TheTrayIconTakesThePictureAndTheSpokenLabelWhenTheyChange) {
  QSystemTrayIcon icon;
  ORVMenuBarLabel label(model(), &icon);
  EXPECT_EQ(icon.toolTip(), u"Orvane"_s);
  EXPECT_EQ(label.accessibleName(), u"Orvane"_s);
  EXPECT_FALSE(icon.icon().isNull());
  // cacheKey changes when the icon holds a different picture, so comparing keys shows a redraw.
  const qint64 quiet = icon.icon().cacheKey();
  test::saveScreenshotsInEveryAppearance(label, u"menubar-label-quiet"_s);

  test::writable(model().approvals) = approvals({"a1", "a2", "a3"});
  test::writable(model().killSwitchActive) = true;
  // Lets the label react to the model's changes before the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(icon.toolTip(), u"Orvane, Kill switch engaged, 3 pending approvals"_s);
  EXPECT_NE(icon.icon().cacheKey(), quiet);
  test::saveScreenshotsInEveryAppearance(label, u"menubar-label-kill-switch-3"_s);

  std::vector<ApprovalSummary> many;
  // 100 approvals: the badge caps at "99+", while the tooltip says 100.
  for (int i = 0; i < 100; ++i) many.push_back(approval("m" + std::to_string(i)));
  test::writable(model().approvals) = many;
  test::writable(model().killSwitchActive) = false;
  QCoreApplication::processEvents();
  EXPECT_EQ(icon.toolTip(), u"Orvane, 100 pending approvals"_s);
  test::saveScreenshotsInEveryAppearance(label, u"menubar-label-99-plus"_s);

  // Without a tray the label still draws.
  ORVMenuBarLabel trayless(model(), nullptr);
  EXPECT_EQ(trayless.accessibleName(), u"Orvane, 100 pending approvals"_s);
  EXPECT_FALSE(trayless.picture().isNull());
}

// --- The application

class MenuBar : public test::ShellFixture {
 protected:
  // The application is built from the fixture's collaborators and services, so its service runs
  // and clock are the fakes the tests read.
  MenuBar() : app(collaborators(), services()) {}
  TarnlinkMacApp app;
};

// Each showing of the panel starts a refresh, seen as more runs of the fake service. toggleAt at
// the same anchor shows the panel and then hides it.
TEST_F(MenuBar, PanelRefreshesTheModelEachTimeItIsShownAndTogglesAtItsAnchor) {
  AppModel& model = app.delegate().model();
  ORVMenuBarPanel panel(model);

  panel.toggleAt(QPoint(400, 30));
  EXPECT_TRUE(panel.isVisible());
  processEvents();
  ASSERT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
  // The runs made by the first showing are the baseline for the second.
  const size_t runs = fakes.service->runs.size();
  EXPECT_GT(runs, 0u);

  // A second toggle hides the panel, and a third shows it again and refreshes again.
  panel.toggleAt(QPoint(400, 30));
  EXPECT_FALSE(panel.isVisible());
  panel.toggleAt(QPoint(400, 30));
  processEvents();
  ASSERT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
  EXPECT_GT(fakes.service->runs.size(), runs);
}

// Showing settings creates both the main and the settings window, and both are then closed. About
// stays open, with its frame recorded to check that opening the main window does not move it.
TEST_F(MenuBar, OpenOrvaneShowsTheClosedMainAndSettingsWindowsButLeavesAboutAsItWas) {
  OrvaneAppDelegate& delegate = app.delegate();
  delegate.showSettingsWindow();
  QMainWindow* main = delegate.mainWindow();
  QWidget* settings = delegate.settingsWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
  main->close();
  settings->close();
  processEvents();
  ASSERT_FALSE(main->isVisible());
  ASSERT_FALSE(settings->isVisible());
  app.infoWindows().showAbout();
  QWidget* about = app.infoWindows().aboutWindow();
  ASSERT_NE(about, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  const QRect aboutFrame = about->geometry();

  ORVMenuBarPanel panel(delegate.model());
  panel.toggleAt(QPoint(400, 30));
  // Opening the main window hides the panel and shows the closed main and settings windows again.
  panel.openMainWindow();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(settings->isVisible());
  // In the order they were made, so the settings window ends up active.
  EXPECT_TRUE(QTest::qWaitForWindowActive(settings));
  EXPECT_TRUE(about->isVisible());
  // About keeps its frame and does not become active.
  EXPECT_EQ(about->geometry(), aboutFrame);
  EXPECT_NE(QApplication::activeWindow(), about);
  ASSERT_TRUE(waitUntil([&] { return !delegate.model().isRefreshing(); }));
}

// The tray's pop-ups open over whatever the user is doing. Taking the keyboard makes the application
// active, as the desktop reports it: that is no activation of the application's windows, so no start
// routine runs and the main window stays as it was. The offscreen platform gives the pop-up the keyboard
// but reports no change of the application's state, so the test reports it as the desktop does.
TEST_F(MenuBar, TheTrayPopUpsOpenOverAnotherApplicationAndLeaveTheMainWindowAsItWas) {
  // Launch runs the start routine once, so bringForwards has a baseline before the pop-ups open.
  OrvaneAppDelegate& delegate = app.delegate();
  app.launch();
  QMainWindow* main = delegate.mainWindow();
  ASSERT_NE(main, nullptr);
  ORVMenuBarPanel panel(delegate.model());
  // With no parent, the menu is owned here by the unique_ptr.
  const std::unique_ptr<QMenu> menu(app.commands().makeTrayMenu(nullptr));
  // Emits the application's state change by hand, standing in for the desktop report the offscreen
  // platform does not send.
  const auto becomes = [](Qt::ApplicationState state) { emit qGuiApp->applicationStateChanged(state); };
  // Advancing the fake clock by one second lets any deferred start-routine work run before
  // checking that the main window was left alone.
  const auto settle = [&] {
    // Whatever a start routine would bring forward, and the refreshes the panel starts.
    advance(1s);
    processEvents();
    EXPECT_TRUE(waitUntil([&] { return !delegate.model().isRefreshing(); }));
  };
  settle();

  enum class MainWindow { hidden, minimized };
  const struct {
    const char* name;
    bool panel;
    MainWindow mainWindow;
  } cases[] = {
      {"panel, main window closed", true, MainWindow::hidden},
      {"panel, main window minimized", true, MainWindow::minimized},
      {"tray menu, main window hidden", false, MainWindow::hidden},
      {"tray menu, main window minimized", false, MainWindow::minimized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the window first, so each case starts from the same state whatever the previous
    // case left.
    main->showNormal();
    if (c.mainWindow == MainWindow::hidden) {
      main->close();
    } else {
      main->showMinimized();
    }
    processEvents();
    ASSERT_EQ(main->isVisible(), c.mainWindow == MainWindow::minimized);
    ASSERT_EQ(main->isMinimized(), c.mainWindow == MainWindow::minimized);
    const auto asItWas = [&] {
      EXPECT_EQ(main->isVisible(), c.mainWindow == MainWindow::minimized);
      EXPECT_EQ(main->isMinimized(), c.mainWindow == MainWindow::minimized);
      EXPECT_FALSE(main->isActiveWindow());
      EXPECT_NE(QApplication::activeWindow(), main);
    };
    // Another application has the keyboard.
    QApplication::setActiveWindow(nullptr);
    becomes(Qt::ApplicationInactive);
    // Counts how often the start routine brought windows forward. It must not grow while a pop-up
    // is open.
    const size_t bringForwardsBefore = bringForwards();
    // Twice: the second opening finds the pop-up as the first one left it.
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening == 0 ? "first opening" : "opened again");
      // QPointer entries become null if their widget is deleted, and such entries are skipped
      // below.
      std::vector<QPointer<QWidget>> focused;
      // The connection is tied to this object and so ends with each opening.
      QObject recorder;
      QObject::connect(qApp, &QApplication::focusChanged, &recorder,
                       [&](QWidget*, QWidget* now) { focused.emplace_back(now); });

      QWidget* popUp = nullptr;
      if (c.panel) {
        panel.toggleAt(QPoint(400, 30));
        popUp = &panel;
      } else {
        menu->popup(QPoint(400, 30));
        popUp = menu.get();
      }
      processEvents();
      ASSERT_TRUE(popUp->isVisible());
      // The pop-up has taken the keyboard, which is what makes the desktop report the application
      // as active next.
      ASSERT_EQ(QGuiApplication::focusWindow(), popUp->windowHandle());
      becomes(Qt::ApplicationActive);
      settle();
      asItWas();
      EXPECT_TRUE(popUp->isVisible());
      // The pop-up stays the active pop-up, and the panel keeps focus on itself.
      EXPECT_EQ(QApplication::activePopupWidget(), popUp);
      if (c.panel) {
        EXPECT_EQ(QGuiApplication::focusObject(), &panel);
      }
      EXPECT_EQ(bringForwards(), bringForwardsBefore) << "a start routine ran";

      // Closing the pop-up and reporting the application inactive must still leave no active
      // window and no start routine.
      popUp->hide();
      becomes(Qt::ApplicationInactive);
      settle();
      asItWas();
      EXPECT_EQ(QApplication::activeWindow(), nullptr);
      EXPECT_EQ(bringForwards(), bringForwardsBefore) << "a start routine ran";
      // Every widget that took focus was the pop-up or inside it, so the main window never
      // received the keyboard.
      for (const QPointer<QWidget>& now : focused) {
        if (now) {
          EXPECT_TRUE(now == popUp || popUp->isAncestorOf(now)) << now->objectName().toStdString();
        }
      }
    }
  }

  // The application's own window taking the keyboard is an activation: the start routine brings the
  // main window back.
  QApplication::setActiveWindow(nullptr);
  becomes(Qt::ApplicationInactive);
  // Baseline for the case where the start routine is expected to run.
  const size_t bringForwardsBefore = bringForwards();
  // The main window takes the keyboard itself, which counts as an activation, unlike a pop-up.
  main->showNormal();
  main->activateWindow();
  processEvents();
  becomes(Qt::ApplicationActive);
  settle();
  // The start routine ran and brought the restored main window forward.
  EXPECT_GT(bringForwards(), bringForwardsBefore);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(main->isMinimized());
}

// The label's appeared signal is wired to the start routine, so showing the label starts the
// application and creates the main window.
TEST_F(MenuBar, LabelAppearanceStartsTheApplication) {
  AppModel& model = app.delegate().model();
  QSystemTrayIcon icon;
  ORVMenuBarLabel label(model, &icon);
  QObject::connect(&label, &ORVMenuBarLabel::appeared, &app.delegate(), &OrvaneAppDelegate::startApplicationIfNeeded);
  label.show();
  EXPECT_TRUE(app.delegate().didStartApplication());
  EXPECT_NE(app.delegate().mainWindow(), nullptr);
}

// A launch starts the updater exactly once and fills the main window's menu bar.
TEST_F(MenuBar, LaunchRunsTheStartRoutineAndGivesTheWindowItsMenus) {
  app.launch();
  ASSERT_NE(app.delegate().mainWindow(), nullptr);
  EXPECT_EQ(updaterStarts, 1);
  EXPECT_FALSE(app.delegate().mainWindow()->menuBar()->actions().isEmpty());
}

}  // namespace
}  // namespace orv
