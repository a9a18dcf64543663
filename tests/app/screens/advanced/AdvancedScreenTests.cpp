// The advanced screen drawn offscreen against the model on the test fakes and a loopback broker double:
// its parts and their order, the approvals section's rows and decisions, the posture section's four
// actions, and the keychain trust, local vault, backup, audit and danger-zone sections, found by object name.
#include "app/design/ElidedLine.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/SettingsText.h"
#include "app/screens/advanced/AdvancedScreen.h"
#include "app/screens/advanced/ApprovalsSection.h"
#include "app/screens/common/StatTileMini.h"
#include "support/JSON.h"
#include "support/Text.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/NetworkReplies.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Drives the advanced screen offscreen and checks what each click or model change produces in its
// widgets and doubles. The fixture builds the screen over the shared model, writes model fields
// directly, settles events and layouts, then reads widgets back by object name. Clicks land on the
// broker double, the service fake, the clipboard fake or the recording URL opener, and tests count
// those calls. Holding back a broker route freezes an operation mid-flight, so button states can
// be read while it runs. Every lookup helper reads the stored screen, so screen() must run first,
// and model writes made later show only after a settle.
ApprovalSummary approval(std::string id, std::string toolId = "github.issue.create") {
  return test::approval(std::move(id), "medium", std::move(toolId));
}

// Holds the screen under test, its URL opener and a confirmation counter. Each call to screen()
// replaces the stored screen, so widget pointers taken before another call would belong to the
// destroyed one.
class AdvancedScreenTest : public test::ModelWithBroker {
 protected:
  // Builds, sizes and shows a fresh screen over the fixture's model. The default width of 980
  // gives the wide layout; tests pass 420 or 360 to force wrapping.
  AdvancedScreen& screen(int width = 980) {
    screen_ = std::make_unique<AdvancedScreen>(model());
    // The screen only emits this request, so counting it lets tests prove revoke-all asks for
    // confirmation instead of sending anything.
    QObject::connect(screen_.get(), &AdvancedScreen::killSwitchConfirmationRequested, [this] { ++confirmations; });
    screen_->setURLOpener(opener);
    screen_->resize(width, 1700);
    screen_->show();
    // Geometry checks read widget sizes right after this returns, so pending layout passes have to
    // run first.
    test::settleLayouts();
    return *screen_;
  }

  // Puts the model into the service-up state: a healthy, unlocked broker whose identity is
  // verified. Without it the screen shows the service-down look, with the broker tile Off and Turn
  // off disabled.
  void ready() {
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
  }

  // The object names of the screen's parts, top to bottom; the vault section's place by what it holds.
  std::vector<QString> parts() const {
    std::vector<QString> names;
    QLayout* content = screen_->contentLayout();
    for (int index = 0; index < content->count(); ++index) {
      QWidget* part = content->itemAt(index)->widget();
      // Spacers and nested layouts have no widget and are skipped, so only widget parts are
      // listed.
      if (!part) continue;
      // The vault section sits inside a wrapper widget in the content layout, so the wrapper is
      // reported under the section's own name. This lets the order check name whichever vault
      // section is current.
      names.push_back(part == screen_->vaultSection()->parentWidget() ? screen_->vaultSection()->objectName()
                                                                      : part->objectName());
    }
    return names;
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    T* found = screen_->findChild<T*>(name);
    // A miss records a nonfatal failure naming the object and the call still returns what
    // findChild found.
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  LabelButton* button(const QString& name) const { return find<LabelButton>(name); }
  // Rows are named by prefix plus approval id, so id a1 gives orv-approval-row-a1.
  QWidget* row(const std::string& id) const { return find(u"orv-approval-row-"_s + QString::fromStdString(id)); }
  LabelButton* rowButton(const std::string& id, const QString& name) const {
    // The search stays inside one row, so the same button name picks out a1's or a2's button.
    return row(id)->findChild<LabelButton*>(name);
  }
  // Reads the value a tile shows, such as On or Off for the broker tile.
  QString tile(const char* name) const { return find<StatTileMini>(QString::fromLatin1(name))->value(); }

  // Returns whether the condition came true, then settles so widgets reflect the final model
  // state; tests assert on the result.
  static bool waitFor(const std::function<bool()>& done) { return test::waitThenSettle(done); }

  // Shared with the screen, so the screen's opens land in lists the test can read.
  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
  int confirmations = 0;
  std::unique_ptr<AdvancedScreen> screen_;
};

// The same order check runs in two states to show the layout does not depend on service health or
// on the vault being locked.
TEST_F(AdvancedScreenTest, TheHeaderAndEightPartsShowInOrderWhateverTheServiceAndTheVault) {
  const std::vector<QString> expected{u"orv-advanced-header"_s, u"orv-approvals-section"_s,   u"orv-posture-section"_s,
                                      u"orv-proxy-section"_s,   u"orv-local-vault-section"_s, u"orv-backup-section"_s,
                                      u"orv-audit-section"_s,   u"orv-danger-zone-section"_s};

  // The service down.
  AdvancedScreen& shown = screen();
  EXPECT_EQ(shown.objectName(), u"orv-advanced-screen"_s);
  EXPECT_EQ(parts(), expected);
  EXPECT_EQ(tile("orv-posture-tile-broker"), u"Off"_s);
  // With the service down there is nothing to turn off, while dashboard, logs, debug copy and the
  // approvals test stay usable.
  EXPECT_FALSE(button(u"orv-posture-turn-off"_s)->isEnabled());
  for (const QString& name : {u"orv-posture-open-dashboard"_s, u"orv-posture-open-logs"_s, u"orv-posture-copy-debug"_s,
                              u"orv-approvals-test"_s}) {
    EXPECT_TRUE(button(name)->isEnabled()) << name.toStdString();
  }
  // With no approvals in the model the approvals section shows its empty state.
  EXPECT_TRUE(find(u"orv-empty-state-title"_s)->isVisibleTo(&shown));
  test::saveScreenshot(shown, u"advanced-service-down"_s);

  // The service up, the vault locked.
  ready();
  // A locked operator on the mac-keychain method, with the legacy switch off, still renders the
  // local vault section, so the expected list is unchanged.
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  test::settle();
  ASSERT_TRUE(model().operatorLocked());
  EXPECT_EQ(parts(), expected);
  EXPECT_EQ(tile("orv-posture-tile-broker"), u"On"_s);
  EXPECT_TRUE(button(u"orv-posture-turn-off"_s)->isEnabled());

  // The danger zone is handed the screen's way to the revoke-all confirmation.
  button(u"orv-danger-zone-revoke-all"_s)->click();
  // The click only raises the screen's confirmation request; nothing reaches the broker here.
  EXPECT_EQ(confirmations, 1);
}

TEST_F(AdvancedScreenTest, TheVaultSectionFollowsTheLegacySwitchAndTheOperatorStatusInPlace) {
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  AdvancedScreen& shown = screen();
  // Without the legacy switch the broker's keychain method changes nothing.
  EXPECT_EQ(shown.vaultSection()->objectName(), u"orv-local-vault-section"_s);

  // The switch is read at every render: the next change of the model picks it up.
  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
  // Setting the environment alone triggers no render, so some model field must change; the status
  // message is touched for that.
  test::writable(model().statusMessage) = "Checked";
  test::settle();
  EXPECT_EQ(shown.vaultSection()->objectName(), u"orv-keychain-trust-section"_s);
  const int place = shown.contentLayout()->indexOf(shown.vaultSection()->parentWidget());
  // Slot 4 follows header, approvals, posture and proxy, the same slot the local vault section
  // held.
  EXPECT_EQ(place, 4);

  // Back on local-file the local vault section returns, and its wrapper keeps the same slot, so
  // the section is swapped inside its wrapper rather than re-added.
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
  test::settle();
  EXPECT_EQ(shown.vaultSection()->objectName(), u"orv-local-vault-section"_s);
  EXPECT_EQ(shown.contentLayout()->indexOf(shown.vaultSection()->parentWidget()), place);
}

TEST_F(AdvancedScreenTest, ApproveAndDenyEachSendOnceAndTheTestWriteNeedsAnApp) {
  // Only these two routes get answers, one decision per row.
  broker.answer("POST /v1/approvals/a1/approve", 200, "{}");
  broker.answer("POST /v1/approvals/a2/deny", 200, "{}");
  ready();
  test::writable(model().approvals) = {approval("a1"), approval("a2")};
  screen();
  // The header subtitle counts the waiting approvals: two rows give "2 waiting".
  EXPECT_EQ(find(u"orv-approvals-header-slot"_s)->findChild<SectionHeader*>()->subtitle(), u"2 waiting"_s);

  // No app selected (an empty catalogue, or a selection the catalogue no longer has): nothing is sent,
  // held or said.
  const struct {
    std::vector<ConnectorSummary> connectors;
    std::optional<std::string> selected;
  } unselected[] = {{{}, std::nullopt}, {{test::connectorRecord("github")}, "gone"}};
  for (const auto& c : unselected) {
    test::writable(model().connectors) = c.connectors;
    test::writable(model().selectedConnectorID) = c.selected;
    test::settle();
    // Captured before the click, so an unchanged message afterwards shows the click said nothing.
    const std::string status = model().statusMessage();
    button(u"orv-approvals-test"_s)->click();
    test::settle();
    EXPECT_TRUE(broker.requests().empty()) << c.selected.value_or("none");
    EXPECT_TRUE(model().runningActions().empty());
    EXPECT_EQ(model().statusMessage(), status);
    // The button stays enabled with no app selected; pressing it is a no-op.
    EXPECT_TRUE(button(u"orv-approvals-test"_s)->isEnabled());
  }

  // Both decisions go out together; waiting for the running actions to empty covers both requests
  // finishing.
  rowButton("a1", u"orv-approval-approve"_s)->click();
  rowButton("a2", u"orv-approval-deny"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model().runningActions().empty(); }));
  EXPECT_EQ(broker.count("POST /v1/approvals/a1/approve"), 1u);
  EXPECT_EQ(broker.count("POST /v1/approvals/a2/deny"), 1u);
  // The zero counts show each button reaches only its own route for its own row.
  EXPECT_EQ(broker.count("POST /v1/approvals/a1/deny"), 0u);
  EXPECT_EQ(broker.count("POST /v1/approvals/a2/approve"), 0u);
}

TEST_F(AdvancedScreenTest, RowsAreKeptByIdentityAndOnlyTheHeldDecisionSpins) {
  ApprovalSummary smoke = approval("a1");
  smoke.displayInput = ApprovalDisplayInput{{"title", BrokerJSONValue::string("Mac approval smoke test")},
                                            {"body", BrokerJSONValue::string("This protected write should require "
                                                                             "local approval.")}};
  // The overlong tool id and agent id test that the row's single-line labels do not grow.
  ApprovalSummary long_ = approval("a2", "slack.message.post.with.a.very.long.tool.identifier.that.goes.on.and.on");
  long_.agentId = "an-agent-whose-name-is-far-too-long-for-one-line-of-this-row";
  long_.displayInput = ApprovalDisplayInput{
      {"text", BrokerJSONValue::string("A long message that the operator has to read in full before deciding, so it "
                                       "wraps onto as many lines as it needs instead of being cut at the edge.")}};
  test::writable(model().approvals) = {smoke, long_, approval("a3")};
  // A running action keyed decision:id marks that decision of that row as in flight before the
  // screen is built.
  test::writable(model().runningActions) = {"approve:a1"};
  AdvancedScreen& shown = screen();

  // While a1's approve runs, both of a1's buttons are disabled but only approve spins.
  EXPECT_FALSE(rowButton("a1", u"orv-approval-approve"_s)->isEnabled());
  EXPECT_FALSE(rowButton("a1", u"orv-approval-deny"_s)->isEnabled());
  EXPECT_TRUE(rowButton("a1", u"orv-approval-approve"_s)->inFlight());
  EXPECT_FALSE(rowButton("a1", u"orv-approval-deny"_s)->inFlight());
  // Other rows stay fully usable while a1 is held.
  for (const std::string id : {"a2", "a3"}) {
    EXPECT_TRUE(rowButton(id, u"orv-approval-approve"_s)->isEnabled()) << id;
    EXPECT_TRUE(rowButton(id, u"orv-approval-deny"_s)->isEnabled()) << id;
  }
  auto* input = row("a1")->findChild<QLabel*>(u"orv-approval-input"_s);
  // Each field shows as "key: value" on its own line, joined by a newline, body before title here.
  EXPECT_EQ(input->text(),
            u"body: This protected write should require local approval.\ntitle: Mac approval smoke test"_s);
  // The input text can be selected with the mouse, so the operator can copy it.
  EXPECT_TRUE(input->textInteractionFlags() & Qt::TextSelectableByMouse);
  // a3 carries no display input, so its input label is hidden.
  EXPECT_FALSE(row("a3")->findChild<QLabel*>(u"orv-approval-input"_s)->isVisibleTo(&shown));
  // The long tool stays on one line; the long input wraps, whole.
  auto* tool = row("a2")->findChild<QLabel*>(u"orv-approval-tool"_s);
  // A height under two line heights means the tool label kept to one line.
  EXPECT_LT(tool->height(), 2 * tool->fontMetrics().height());
  auto* longInput = row("a2")->findChild<QLabel*>(u"orv-approval-input"_s);
  // The long input reaches at least two line heights, so it wrapped instead of being cut.
  EXPECT_GE(longInput->height(), 2 * longInput->fontMetrics().height());
  test::saveScreenshot(shown, u"advanced-three-approvals"_s);

  // A refresh in another order, with a1 changed and a3 gone: a1 keeps its widget, updated.
  QWidget* kept = row("a1");
  ApprovalSummary changedSmoke = smoke;
  changedSmoke.risk = "high";
  // A new order with a4 first, a1 changed to high risk, a3 dropped and nothing running.
  test::writable(model().approvals) = {approval("a4"), changedSmoke};
  test::writable(model().runningActions) = {};
  test::settle();
  // The same widget pointer means a1's row was kept and updated, not rebuilt.
  EXPECT_EQ(row("a1"), kept);
  // The detail line now carries the new risk, high.
  EXPECT_EQ(kept->findChild<QLabel*>(u"orv-approval-detail"_s)->text(), u"codex · high · github"_s);
  EXPECT_TRUE(rowButton("a1", u"orv-approval-approve"_s)->isEnabled());
  // The test waits for a3's row to leave rather than checking at once, since its removal need not
  // finish within one settle.
  ASSERT_TRUE(waitFor([&] { return !shown.findChild<QWidget*>(u"orv-approval-row-a3"_s); }));
  auto* section = find<ApprovalsSection>(u"orv-approvals-section"_s);
  // Rows follow the new model order, a4 then a1, not the order they were first created in.
  ASSERT_EQ(section->rows().size(), 2u);
  EXPECT_EQ(section->rows()[0]->id(), "a4");
  EXPECT_EQ(section->rows()[1]->id(), "a1");
}

TEST_F(AdvancedScreenTest, TheDashboardOpensTheCurrentBrokerAddressAndTheLogsTheLogFolder) {
  screen();
  // The address changes after the screen is built, so the click has to read the model's current
  // URL rather than one captured at construction.
  const QUrl later(u"http://127.0.0.1:47999"_s);
  test::writable(model().brokerURL) = later;
  test::settle();
  button(u"orv-posture-open-dashboard"_s)->click();
  ASSERT_EQ(opener->opened.size(), 1u);
  // Only scheme, host and port are compared, so the opened dashboard URL may carry a path of its
  // own.
  EXPECT_EQ(opener->opened[0].scheme(), later.scheme());
  EXPECT_EQ(opener->opened[0].host(), later.host());
  EXPECT_EQ(opener->opened[0].port(), later.port());
  // Opening the dashboard opens no folder.
  EXPECT_TRUE(opener->openedFolders.empty());

  button(u"orv-posture-open-logs"_s)->click();
  ASSERT_EQ(opener->openedFolders.size(), 1u);
  // The logs button opens the log folder from the fake identity, and opens no URL.
  EXPECT_EQ(opener->openedFolders[0], fakes.identity.logDirectoryURL);
  EXPECT_EQ(opener->opened.size(), 1u);
}

TEST_F(AdvancedScreenTest, TurnOffRunsTheStopOnceAndCopyDebugInfoWorksWithTheServiceStopped) {
  ready();
  screen();
  LabelButton* turnOff = button(u"orv-posture-turn-off"_s);
  ASSERT_TRUE(turnOff->isEnabled());
  // A second click while the stop runs.
  fakes.service->outcomes.push_back([&](LocalServiceCommand) {
    turnOff->click();
    return serviceStatus("stopped", "stopped", "not_loaded");
  });
  // Four more stopped results are scripted for service commands that may follow the stop, such as
  // status checks.
  for (int run = 0; run < 4; ++run) scriptRun(serviceStatus("stopped", "stopped", "not_loaded"));
  // Health answers 503 so the refresh after the stop sees the broker down.
  broker.answer("GET /health", 503, R"({"ok":false})");
  turnOff->click();
  // Both the service action and the refresh it starts must end before the runs are counted.
  ASSERT_TRUE(waitFor([&] { return !model().localServiceActionInProgress() && !model().isRefreshing(); }));
  size_t stops = 0;
  // Counts only stop commands among every run the fake recorded; other commands may appear too.
  for (const auto& run : fakes.service->runs) stops += run.command == LocalServiceCommand::stop ? 1 : 0;
  EXPECT_EQ(stops, 1u);

  // The model is set to a stopped broker directly so the check below does not depend on the
  // refresh's result.
  test::writable(model().health) = test::healthRecord(false, std::nullopt, "stopped", std::nullopt);
  test::settle();
  EXPECT_EQ(tile("orv-posture-tile-broker"), u"Off"_s);
  EXPECT_FALSE(turnOff->isEnabled());
  LabelButton* debug = button(u"orv-posture-copy-debug"_s);
  ASSERT_TRUE(debug->isEnabled());
  // Taken before the click, so exactly one new clipboard entry proves a single copy.
  const qsizetype copies = fakes.clipboard->texts.size();
  debug->click();
  ASSERT_EQ(fakes.clipboard->texts.size(), copies + 1);
  EXPECT_EQ(model().statusMessage(), "Service debug info copied (no secrets)");
  // The service line joins the model's root display and build summary after "Service: ", separated
  // by a middle dot.
  EXPECT_EQ(find<ElidedLine>(u"orv-posture-service-line"_s)->text(),
            QString::fromStdString("Service: " + model().serviceRootDisplay() + " · " + model().serviceBuildSummary()));
}

TEST_F(AdvancedScreenTest, ANarrowWindowWrapsTheHeaderLine) {
  AdvancedScreen& shown = screen(420);
  auto* message = find<QLabel>(u"orv-advanced-message"_s);
  EXPECT_TRUE(message->wordWrap());
  // The message is narrower than its one-line text advance yet at least two lines tall, so it
  // wrapped.
  EXPECT_LT(message->width(), message->fontMetrics().horizontalAdvance(message->text()));
  EXPECT_GE(message->height(), 2 * message->fontMetrics().height());
  // Nothing on the page is wider than the window: the posture buttons take a second line.
  EXPECT_LE(find(u"orv-screen-page"_s)->width(), shown.viewport()->width());
  // Copy debug sitting lower than open dashboard means the posture buttons flowed onto a second
  // row.
  EXPECT_GT(button(u"orv-posture-copy-debug"_s)->y(), button(u"orv-posture-open-dashboard"_s)->y());
  // Every part gets the height its wrapped text needs.
  for (int index = 0; index < shown.contentLayout()->count(); ++index) {
    const QWidget* part = shown.contentLayout()->itemAt(index)->widget();
    // Only parts whose height depends on width are checked; each must be at least as tall as its
    // own heightForWidth at its current width.
    if (part->hasHeightForWidth()) {
      EXPECT_GE(part->height(), part->heightForWidth(part->width())) << index;
    }
  }
  test::saveScreenshot(shown, u"advanced-narrow"_s);
}

// --- The keychain trust, local vault, backup, audit and danger-zone sections

const std::string trustStatusRoute = "GET /v1/local/keychain/trust-status";
// Routes are written as method, a space, then target, the same form bodies() joins to match
// recorded requests.
const std::string repairRoute = "POST /v1/local/keychain/repair-trust";
const std::string exportRoute = "POST /v1/backups/export";
const std::string restoreRoute = "POST /v1/backups/restore";
const std::string killSwitchRoute = "POST /v1/killswitch";

// Builds a keychain trust answer; ok sets the overall flag and withItem adds one present,
// repairable operator item. Tests answer the status route with ok false and the repair route with
// ok true.
std::string trustAnswer(bool ok, bool withItem) {
  const std::string items =
      withItem
          ? R"([{"id":"operator-bootstrap","label":"ORV operator unlock","service":"orv.vault","account":"operator",)"
            R"("present":true,"repairable":true,"status":"trusted"}])"
          : "[]";
  return std::string(R"({"ok":)") + (ok ? "true" : "false") +
         R"(,"platform":"darwin","keychainEnabled":true,"trustedAppPaths":[],"trustedAppPathStatus":[],"items":)" +
         items + "}";
}

// An audit event with id e plus its sequence, so 7 gives e7, and a fixed 32-character hash.
AuditEvent event(int sequence, std::string action = "tool.call", std::string decision = "allow") {
  return AuditEvent{.id = "e" + std::to_string(sequence),
                    .sequence = sequence,
                    .action = std::move(action),
                    .decision = std::move(decision),
                    .hash = "0123456789abcdef0123456789abcdef"};
}

// The advanced screen with its legacy keychain, backup, audit and emergency sections in view.
class SafeguardSections : public AdvancedScreenTest {
 protected:
  // The keychain trust section needs both the environment switch and the mac-keychain operator
  // method; either one alone keeps the local vault section.
  void legacyKeychain() {
    fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
    test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  }
  QString header(const QString& slot) const { return find(slot)->findChild<SectionHeader*>()->subtitle(); }
  // Used as a wait condition after held routes are released, so all model activity has ended
  // before checks.
  bool idle() { return test::modelIdle(model()); }
  // Whether the button can be pressed and whether it spins.
  static std::pair<bool, bool> look(const LabelButton* button) { return {button->isEnabled(), button->inFlight()}; }

  // The bodies of the requests to `route`, in order.
  std::vector<std::string> bodies(const std::string& route) const {
    std::vector<std::string> sent;
    for (const auto& request : broker.requests()) {
      // Requests are matched by method and target together, so a GET and a POST on one target
      // never mix.
      if (request.method + " " + request.target == route) sent.push_back(request.body);
    }
    return sent;
  }
};

// A spinning button is also disabled; an unpressable one is disabled without spinning.
constexpr std::pair<bool, bool> kPressable{true, false};
constexpr std::pair<bool, bool> kUnpressable{false, false};
constexpr std::pair<bool, bool> kSpinning{false, true};

TEST_F(SafeguardSections, EachKeychainButtonReachesItsOperationOnceAndTheRepairsShareTheirSpinner) {
  // A failing trust status with one repairable item gives the warning header symbol.
  broker.answer(trustStatusRoute, 200, trustAnswer(false, true));
  broker.answer(repairRoute, 200, trustAnswer(true, true));
  ready();
  legacyKeychain();
  AdvancedScreen& shown = screen();
  ASSERT_EQ(shown.vaultSection()->objectName(), u"orv-keychain-trust-section"_s);
  LabelButton* fix = button(u"orv-keychain-fix"_s);
  LabelButton* check = button(u"orv-keychain-check"_s);
  LabelButton* copy = button(u"orv-keychain-copy"_s);
  LabelButton* repair = button(u"orv-keychain-repair"_s);
  EXPECT_EQ(find(u"orv-keychain-header-slot"_s)->findChild<SectionHeader*>()->symbol(),
            u"lock.trianglebadge.exclamationmark.fill"_s);
  EXPECT_EQ(look(fix), kPressable);
  EXPECT_EQ(look(check), kPressable);
  // Copy stays disabled until a trust check has run; it becomes pressable after the check below.
  EXPECT_EQ(look(copy), kUnpressable);
  EXPECT_EQ(look(repair), kPressable);
  auto* message = find<SettingsText>(u"orv-keychain-message"_s);
  // The message stays hidden until an operation leaves one.
  EXPECT_FALSE(message->isVisibleTo(&shown));
  EXPECT_EQ(repair->toolTip(), u"Repair every legacy unlock item — use only if prompts persist"_s);
  test::saveScreenshot(shown, u"advanced-keychain-look"_s);

  // "Fix unlock" busies both repairs, not the check.
  broker.holdBack(repairRoute);
  fix->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(repairRoute) == 1; }));
  EXPECT_EQ(look(fix), kSpinning);
  // Fix and Repair share one in-progress flag, so both spin while either runs.
  EXPECT_EQ(look(repair), kSpinning);
  EXPECT_EQ(look(check), kPressable);
  EXPECT_EQ(look(copy), kUnpressable);
  broker.release(repairRoute);
  ASSERT_TRUE(waitFor([&] { return !model().keychainTrustRepairInProgress(); }));
  EXPECT_EQ(look(fix), kPressable);
  EXPECT_TRUE(message->isVisibleTo(&shown));
  // After the successful repair the header turns from the warning symbol to the shield.
  EXPECT_EQ(find(u"orv-keychain-header-slot"_s)->findChild<SectionHeader*>()->symbol(), u"checkmark.shield.fill"_s);

  // "Check" spins alone.
  broker.holdBack(trustStatusRoute);
  check->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(trustStatusRoute) == 1; }));
  // The check has its own running action, so the repairs stay pressable while it spins.
  EXPECT_EQ(look(check), kSpinning);
  EXPECT_EQ(look(fix), kPressable);
  EXPECT_EQ(look(repair), kPressable);
  broker.release(trustStatusRoute);
  ASSERT_TRUE(waitFor([&] { return model().runningActions().empty(); }));
  EXPECT_EQ(look(copy), kPressable);

  repair->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(repairRoute) == 2 && !model().keychainTrustRepairInProgress(); }));
  const std::vector<std::string> repairs = bodies(repairRoute);
  ASSERT_EQ(repairs.size(), 2u);
  // Fix sends named targets while Repair sends repairAll, both on the same route.
  EXPECT_NE(repairs[0].find("targets"), std::string::npos);
  EXPECT_NE(repairs[1].find("repairAll"), std::string::npos);

  const qsizetype copies = fakes.clipboard->texts.size();
  copy->click();
  EXPECT_EQ(fakes.clipboard->texts.size(), copies + 1);
  EXPECT_EQ(model().statusMessage(), "Redacted legacy unlock diagnostics copied");
  // Copying diagnostics sends nothing: the counts are unchanged from before the copy.
  EXPECT_EQ(broker.count(trustStatusRoute), 1u);
  EXPECT_EQ(broker.count(repairRoute), 2u);

  // A long message shows as one display line, which a narrow window stops after two lines; the service
  // line stays on one.
  std::string longMessage;
  // 120 repetitions of "repair " give 840 characters, far wider than one line.
  for (int word = 0; word < 120; ++word) longMessage += "repair ";
  test::writable(model().keychainTrustMessage) = longMessage;
  test::settle();
  // The label holds the message passed through displayLine, not the raw text.
  EXPECT_EQ(message->text(), QString::fromStdString(displayLine(longMessage)));
  screen_->resize(360, 1700);
  test::settleLayouts();
  // One newline in the displayed text means two lines, where a narrow window stops.
  EXPECT_EQ(message->displayedText().count(u'\n'), 1);
  auto* serviceLine = find<ElidedLine>(u"orv-keychain-service-line"_s);
  EXPECT_EQ(serviceLine->text(),
            QString::fromStdString("Service: " + model().serviceRootDisplay() + " · " + model().serviceBuildSummary()));
  EXPECT_LT(serviceLine->height(), 2 * serviceLine->fontMetrics().height());
}

TEST_F(SafeguardSections, TheLocalVaultShowsItsTilesAndALongStateFolderStaysOnOneLine) {
  LocalServiceStatus status = serviceStatus("listening", "listening");
  // A 300-character folder name makes the path far wider than any window.
  status.stateDir = "/home/operator/" + std::string(300, 'd') + "/state";
  test::writable(model().localServiceStatus) = status;
  AdvancedScreen& shown = screen();
  ASSERT_EQ(shown.vaultSection()->objectName(), u"orv-local-vault-section"_s);
  EXPECT_EQ(find(u"orv-local-vault-header-slot"_s)->findChild<SectionHeader*>()->symbol(), u"lock.fill"_s);
  EXPECT_EQ(find<StatTileMini>(u"orv-local-vault-tile-unlock"_s)->value(), u"Local"_s);
  // With no mac-keychain method the vault reports Local unlock and no macOS prompt.
  EXPECT_EQ(find<StatTileMini>(u"orv-local-vault-tile-prompt"_s)->value(), u"None"_s);
  EXPECT_EQ(find<StatTileMini>(u"orv-local-vault-tile-prompt"_s)->label(), u"macOS prompt"_s);
  auto* stateLine = find<ElidedLine>(u"orv-local-vault-state-line"_s);
  EXPECT_EQ(stateLine->text(), QString::fromStdString("State: " + status.stateDir));
  // Displayed text differing from the full text means the line was elided.
  EXPECT_NE(stateLine->displayedText(), stateLine->text());
  EXPECT_LE(stateLine->width(), shown.viewport()->width());
  EXPECT_LT(stateLine->height(), 2 * stateLine->fontMetrics().height());

  // The broker still protects the operator with the keychain while the legacy switch is off: the legacy look.
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  test::settle();
  ASSERT_EQ(shown.vaultSection()->objectName(), u"orv-local-vault-section"_s);
  EXPECT_EQ(find<StatTileMini>(u"orv-local-vault-tile-unlock"_s)->value(), u"Legacy"_s);
  EXPECT_EQ(find<SettingsText>(u"orv-local-vault-help"_s)->text(),
            u"This service still reports a legacy macOS unlock backend. Use Repair & Restart so ORV reinstalls the "
            u"local-vault service configuration."_s);
}

TEST_F(SafeguardSections, ExportAndRestoreSpinForTheirOwnKeysRunSideBySideAndAnExportReplacesPastedText) {
  broker.answer(exportRoute, 200, R"({"format":"orv-backup","ciphertext":"c2VhbGVk"})");
  broker.answer(restoreRoute, 200, R"({"restored":true})");
  ready();
  AdvancedScreen& shown = screen();
  auto* passphrase = find<QLineEdit>(u"orv-backup-passphrase"_s);
  auto* payload = find<QPlainTextEdit>(u"orv-backup-payload"_s);
  LabelButton* exportButton = button(u"orv-backup-export"_s);
  LabelButton* restoreButton = button(u"orv-backup-restore"_s);
  EXPECT_EQ(passphrase->echoMode(), QLineEdit::Password);
  EXPECT_EQ(payload->accessibleName(), u"Backup payload"_s);

  // "eleven-char" is 11 characters, one short of the 12 export needs, so both buttons stay
  // unpressable.
  QTest::keyClicks(passphrase, u"eleven-char"_s);
  test::settle();
  EXPECT_EQ(test::secret(model().backupPassphrase).text(), "eleven-char");
  EXPECT_EQ(look(exportButton), kUnpressable);
  EXPECT_EQ(look(restoreButton), kUnpressable);
  // Return starts nothing.
  QTest::keyClick(passphrase, Qt::Key_Return);
  QTest::keyClicks(passphrase, u"s"_s);
  test::settle();
  EXPECT_EQ(look(exportButton), kPressable);
  // Restore also needs a payload, which is still empty here.
  EXPECT_EQ(look(restoreButton), kUnpressable);

  // Typing into the payload writes the model's backup payload, which enables restore.
  QTest::keyClicks(payload, u"{\"pasted\":true}"_s);
  test::settle();
  EXPECT_EQ(model().backupPayload(), R"({"pasted":true})");
  EXPECT_EQ(look(restoreButton), kPressable);
  // Typing and enabling buttons send no request.
  EXPECT_TRUE(broker.requests().empty());

  broker.holdBack(exportRoute);
  broker.holdBack(restoreRoute);
  exportButton->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(exportRoute) == 1; }));
  EXPECT_EQ(look(exportButton), kSpinning);
  // Export and restore spin on their own keys, so restore stays pressable while export is held.
  EXPECT_EQ(look(restoreButton), kPressable);
  restoreButton->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(restoreRoute) == 1; }));
  EXPECT_EQ(look(exportButton), kSpinning);
  EXPECT_EQ(look(restoreButton), kSpinning);
  // Both inputs stay editable while the operations run.
  EXPECT_TRUE(passphrase->isEnabled() && !passphrase->isReadOnly());
  EXPECT_TRUE(payload->isEnabled() && !payload->isReadOnly());
  test::saveScreenshot(shown, u"advanced-backup-running"_s);

  // Restore is released first so its request carried the pasted text before the export answer
  // replaced it.
  broker.release(restoreRoute);
  broker.release(exportRoute);
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  EXPECT_NE(bodies(restoreRoute).front().find("pasted"), std::string::npos);
  // The export's answer replaced the payload: the box matches the model, holds the returned
  // ciphertext and keeps no trace of the paste.
  EXPECT_EQ(payload->toPlainText(), QString::fromStdString(model().backupPayload()));
  EXPECT_NE(payload->toPlainText().indexOf(u"c2VhbGVk"_s), -1);
  EXPECT_EQ(payload->toPlainText().indexOf(u"pasted"_s), -1);
  // The passphrase survives the export; the final "s" typed earlier makes it eleven-chars.
  EXPECT_EQ(test::secret(model().backupPassphrase).text(), "eleven-chars");
  EXPECT_EQ(look(exportButton), kPressable);
  EXPECT_EQ(look(restoreButton), kPressable);
  EXPECT_EQ(broker.count(exportRoute), 1u);
  EXPECT_EQ(broker.count(restoreRoute), 1u);
}

TEST_F(SafeguardSections, APastedPassphraseReachesTheBrokerExactlyAsTyped) {
  broker.answer(exportRoute, 200, R"({"format":"orv-backup"})");
  ready();
  screen();
  auto* passphrase = find<QLineEdit>(u"orv-backup-passphrase"_s);
  LabelButton* exportButton = button(u"orv-backup-export"_s);
  // Leading and trailing spaces, non-ASCII letters with an emoji, and a quote with a backslash;
  // none may be trimmed or escaped away.
  const char* const phrases[] = {"  twelve chars  ", "cl\u00e9 \u043a\u043b\u044e\u0447 \U0001F511 words",
                                 R"(quote" back\slash)"};
  for (const char* phrase : phrases) {
    SCOPED_TRACE(phrase);
    const size_t before = broker.count(exportRoute);
    // Select-all then insert replaces the field's whole text, like a paste over the previous
    // phrase.
    passphrase->selectAll();
    passphrase->insert(QString::fromUtf8(phrase));
    test::settle();
    exportButton->click();
    ASSERT_TRUE(waitFor([&] { return broker.count(exportRoute) == before + 1 && idle(); }));
    // The request body is parsed as JSON, so JSON escaping is undone before comparing with the
    // typed phrase.
    EXPECT_EQ(parseJSON(bodies(exportRoute).back())["passphrase"], phrase);
    EXPECT_EQ(passphrase->text(), QString::fromUtf8(phrase));
  }
}

TEST_F(SafeguardSections, TheBackupTextTakesTypingButTabMovesOnAndShiftTabComesBack) {
  ready();
  AdvancedScreen& shown = screen();
  shown.activateWindow();
  // Key events only move focus in an active window, so the test waits for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
  auto* payload = find<QPlainTextEdit>(u"orv-backup-payload"_s);
  payload->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([&] { return payload->hasFocus(); }));
  QTest::keyClicks(payload, u"pasted"_s);
  QTest::keyClick(payload, Qt::Key_Tab);
  // Tab moves focus on and inserts no tab character into the payload.
  EXPECT_EQ(payload->toPlainText(), u"pasted"_s);
  EXPECT_FALSE(payload->hasFocus());
  // Backtab is sent to whatever widget took focus, which should hand it back to the payload.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_TRUE(payload->hasFocus());
}

TEST_F(SafeguardSections, ClearingThePassphraseDuringAnExportDisablesTheButtonsAndTheExportStillEnds) {
  broker.answer(exportRoute, 200, R"({"format":"orv-backup"})");
  ready();
  screen();
  auto* passphrase = find<QLineEdit>(u"orv-backup-passphrase"_s);
  QTest::keyClicks(passphrase, u"a long enough phrase"_s);
  test::writable(model().backupPayload) = "{}";
  test::settle();
  LabelButton* exportButton = button(u"orv-backup-export"_s);
  LabelButton* restoreButton = button(u"orv-backup-restore"_s);

  broker.holdBack(exportRoute);
  exportButton->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(exportRoute) == 1; }));
  passphrase->selectAll();
  // The passphrase is cleared while the export is still held at the broker.
  QTest::keyClick(passphrase, Qt::Key_Backspace);
  test::settle();
  EXPECT_EQ(test::secret(model().backupPassphrase).text(), "");
  // The running export keeps spinning with an empty passphrase; restore loses its passphrase and
  // becomes unpressable.
  EXPECT_EQ(look(exportButton), kSpinning);
  EXPECT_EQ(look(restoreButton), kUnpressable);
  broker.release(exportRoute);
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  EXPECT_FALSE(model().lastActionError().has_value());
  EXPECT_NE(find<QPlainTextEdit>(u"orv-backup-payload"_s)->toPlainText().indexOf(u"orv-backup"_s), -1);
  // Once the export ends the buttons follow the empty passphrase and stay unpressable.
  EXPECT_EQ(look(exportButton), kUnpressable);
  EXPECT_EQ(look(restoreButton), kUnpressable);
}

TEST_F(SafeguardSections, TheAuditSectionCountsEveryEventAndShowsTheLastTenWithFixedBoxes) {
  AdvancedScreen& shown = screen();
  EXPECT_EQ(header(u"orv-audit-header-slot"_s), u"0 hash-chained events"_s);
  // With no events the audit body shows the empty state and the header counts 0.
  EXPECT_TRUE(find(u"orv-audit-body-slot"_s)->findChild<QWidget*>(u"orv-empty-state-title"_s));

  std::vector<AuditEvent> events;
  for (int sequence = 1; sequence <= 25; ++sequence) events.push_back(event(sequence));
  // The newest event gets a 200-character action and a deny decision to test cutting and fixed
  // boxes.
  events[24] = event(25, "proxy.request." + std::string(200, 'x'), "deny");
  test::writable(model().auditEvents) = events;
  test::settle();
  EXPECT_EQ(header(u"orv-audit-header-slot"_s), u"25 hash-chained events"_s);
  auto* rows = find(u"orv-audit-rows"_s);
  const QList<QLabel*> sequences = rows->findChildren<QLabel*>(u"orv-audit-row-sequence"_s);
  // Only the last ten of 25 events are rows, newest first: #25 down to #16.
  ASSERT_EQ(sequences.size(), 10);
  EXPECT_EQ(sequences.front()->text(), u"#25"_s);
  EXPECT_EQ(sequences.back()->text(), u"#16"_s);
  // The long action is cut to one line; the sequence and hash keep their boxes.
  auto* action = rows->findChildren<QLabel*>(u"orv-audit-row-action"_s).front();
  EXPECT_LT(action->height(), 2 * action->fontMetrics().height());
  // The sequence box is 40 pixels wide and the hash box 80, whatever the text.
  EXPECT_EQ(sequences.front()->width(), 40);
  EXPECT_EQ(rows->findChildren<QLabel*>(u"orv-audit-row-hash"_s).front()->width(), 80);
  // The hash row shows the first ten of the hash's 32 characters.
  EXPECT_EQ(rows->findChildren<QLabel*>(u"orv-audit-row-hash"_s).front()->text(), u"0123456789"_s);
  EXPECT_LE(rows->width(), shown.viewport()->width());

  test::writable(model().auditEvents) = {event(7)};
  test::settle();
  // The header count follows the list's size, so one event shows 1.
  EXPECT_EQ(header(u"orv-audit-header-slot"_s), u"1 hash-chained events"_s);
}

TEST_F(SafeguardSections, RevokeAllOnlyOpensTheConfirmationAndEveryDisableClickSendsARequest) {
  broker.answer(killSwitchRoute, 200, R"({"enabled":false})");
  ready();
  screen();
  auto* message = find<QLabel>(u"orv-danger-zone-message"_s);
  EXPECT_EQ(message->text(),
            u"Instantly cut off every agent if something looks wrong. Your connected app credentials "
            u"stay safe in the local vault — only the agent keys stop working."_s);
  EXPECT_TRUE(message->wordWrap());

  const size_t before = broker.requests().size();
  button(u"orv-danger-zone-revoke-all"_s)->click();
  test::settle();
  EXPECT_EQ(confirmations, 1);
  // Revoke-all sends no request and starts no action; it only opens the confirmation.
  EXPECT_EQ(broker.requests().size(), before);
  EXPECT_TRUE(model().runningActions().empty());

  broker.holdBack(killSwitchRoute);
  LabelButton* disable = button(u"orv-danger-zone-disable"_s);
  // Two quick clicks must both send: disable is not debounced while a request is held.
  disable->click();
  disable->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(killSwitchRoute) == 2; }));
  EXPECT_EQ(model().statusMessage(), "Disabling kill switch");
  // Disable shows no spinner and stays pressable while its requests are held.
  EXPECT_EQ(look(disable), kPressable);
  EXPECT_EQ(look(button(u"orv-danger-zone-revoke-all"_s)), kPressable);
  broker.release(killSwitchRoute);
  // Both answers read and the refresh they start over: neither switch is still under way.
  ASSERT_TRUE(waitFor([&] { return idle() && test::noNetworkReplyOpen(); }));
  // Each held request carries the disable body.
  for (const std::string& body : bodies(killSwitchRoute)) EXPECT_EQ(body, R"({"enabled":false})");
  // Disabling never raises the revoke-all confirmation, so the count stays at one.
  EXPECT_EQ(confirmations, 1);
}

TEST_F(SafeguardSections, EverySectionInPlaceInTheLocalLook) {
  ready();
  std::vector<AuditEvent> events;
  for (int sequence = 1; sequence <= 4; ++sequence)
    events.push_back(event(sequence, "tool.call", sequence == 3 ? "deny" : "allow"));
  test::writable(model().auditEvents) = events;
  // A preset payload fills the backup box for the screenshot.
  test::writable(model().backupPayload) = "{\n  \"format\" : \"orv-backup\"\n}";
  AdvancedScreen& shown = screen();
  for (const QString& name :
       {u"orv-local-vault-section"_s, u"orv-backup-section"_s, u"orv-audit-section"_s, u"orv-danger-zone-section"_s}) {
    // Each section is visible, not merely present, in the local look.
    EXPECT_TRUE(find(name)->isVisibleTo(&shown)) << name.toStdString();
  }
  test::saveScreenshot(shown, u"advanced-local-look"_s);
}

}  // namespace
}  // namespace orv
