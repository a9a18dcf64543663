// The advanced screen drawn offscreen against the model on the test fakes and a loopback broker double:
// its parts and their order, the approvals section's rows and decisions, and the posture section's four
// actions, found by object name.
#include "app/design/ElidedLine.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/screens/advanced/AdvancedScreen.h"
#include "app/screens/advanced/ApprovalsSection.h"
#include "app/screens/overview/StatTileMini.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

ApprovalSummary approval(std::string id, std::string toolId = "github.issue.create") {
  ApprovalSummary record;
  record.id = std::move(id);
  record.agentId = "codex";
  record.connectorId = "github";
  record.toolId = std::move(toolId);
  record.risk = "medium";
  record.expiresAt = "2026-12-15T12:00:00Z";
  return record;
}

class AdvancedScreenTest : public test::ModelWithBroker {
 protected:
  AdvancedScreen& screen(int width = 980) {
    screen_ = std::make_unique<AdvancedScreen>(model(), [this] { ++confirmations; });
    screen_->setURLOpener(opener);
    screen_->resize(width, 1700);
    screen_->show();
    test::settleLayouts();
    return *screen_;
  }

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
      if (!part) continue;
      names.push_back(part == screen_->vaultSection()->parentWidget() ? screen_->vaultSection()->objectName()
                                                                      : part->objectName());
    }
    return names;
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    T* found = screen_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  LabelButton* button(const QString& name) const { return find<LabelButton>(name); }
  QWidget* row(const std::string& id) const { return find(u"orv-approval-row-"_s + QString::fromStdString(id)); }
  LabelButton* rowButton(const std::string& id, const QString& name) const {
    return row(id)->findChild<LabelButton*>(name);
  }
  QString tile(const char* name) const { return find<StatTileMini>(QString::fromLatin1(name))->value(); }

  static void settle() {
    QCoreApplication::processEvents();
    test::settleLayouts();
  }
  static bool waitFor(const std::function<bool()>& done) {
    const bool reached = QTest::qWaitFor(done, 10000);
    settle();
    return reached;
  }

  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
  int confirmations = 0;
  std::unique_ptr<AdvancedScreen> screen_;
};

TEST_F(AdvancedScreenTest, TheHeaderAndEightPartsShowInOrderWhateverTheServiceAndTheVault) {
  const std::vector<QString> expected{u"orv-advanced-header"_s, u"orv-approvals-section"_s,   u"orv-posture-section"_s,
                                      u"orv-proxy-section"_s,   u"orv-local-vault-section"_s, u"orv-backup-section"_s,
                                      u"orv-audit-section"_s,   u"orv-danger-zone-section"_s};

  // The service down.
  AdvancedScreen& shown = screen();
  EXPECT_EQ(shown.objectName(), u"orv-advanced-screen"_s);
  EXPECT_EQ(parts(), expected);
  EXPECT_EQ(tile("orv-posture-tile-broker"), u"Off"_s);
  EXPECT_FALSE(button(u"orv-posture-turn-off"_s)->isEnabled());
  for (const QString& name : {u"orv-posture-open-dashboard"_s, u"orv-posture-open-logs"_s, u"orv-posture-copy-debug"_s,
                              u"orv-approvals-test"_s}) {
    EXPECT_TRUE(button(name)->isEnabled()) << name.toStdString();
  }
  EXPECT_TRUE(find(u"orv-empty-state-title"_s)->isVisibleTo(&shown));
  test::saveScreenshot(shown, u"advanced-service-down"_s);

  // The service up, the vault locked.
  ready();
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  settle();
  ASSERT_TRUE(model().operatorLocked());
  EXPECT_EQ(parts(), expected);
  EXPECT_EQ(tile("orv-posture-tile-broker"), u"On"_s);
  EXPECT_TRUE(button(u"orv-posture-turn-off"_s)->isEnabled());

  // The danger zone holds the screen's way to the revoke-all confirmation, unchanged.
  auto* danger = find<PendingSection>(u"orv-danger-zone-section"_s);
  ASSERT_TRUE(danger->action());
  danger->action()();
  EXPECT_EQ(confirmations, 1);
}

TEST_F(AdvancedScreenTest, TheVaultSectionFollowsTheLegacySwitchAndTheOperatorStatusInPlace) {
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "mac-keychain");
  AdvancedScreen& shown = screen();
  // Without the legacy switch the broker's keychain method changes nothing.
  EXPECT_EQ(shown.vaultSection()->objectName(), u"orv-local-vault-section"_s);

  // The switch is read at every render: the next change of the model picks it up.
  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "1";
  test::writable(model().statusMessage) = "Checked";
  settle();
  EXPECT_EQ(shown.vaultSection()->objectName(), u"orv-keychain-trust-section"_s);
  const int place = shown.contentLayout()->indexOf(shown.vaultSection()->parentWidget());
  EXPECT_EQ(place, 4);

  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
  settle();
  EXPECT_EQ(shown.vaultSection()->objectName(), u"orv-local-vault-section"_s);
  EXPECT_EQ(shown.contentLayout()->indexOf(shown.vaultSection()->parentWidget()), place);
}

TEST_F(AdvancedScreenTest, ApproveAndDenyEachSendOnceAndTheTestWriteNeedsAnApp) {
  broker.answer("POST /v1/approvals/a1/approve", 200, "{}");
  broker.answer("POST /v1/approvals/a2/deny", 200, "{}");
  ready();
  test::writable(model().approvals) = {approval("a1"), approval("a2")};
  screen();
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
    settle();
    const std::string status = model().statusMessage();
    button(u"orv-approvals-test"_s)->click();
    settle();
    EXPECT_TRUE(broker.requests().empty()) << c.selected.value_or("none");
    EXPECT_TRUE(model().runningActions().empty());
    EXPECT_EQ(model().statusMessage(), status);
    EXPECT_TRUE(button(u"orv-approvals-test"_s)->isEnabled());
  }

  rowButton("a1", u"orv-approval-approve"_s)->click();
  rowButton("a2", u"orv-approval-deny"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model().runningActions().empty(); }));
  EXPECT_EQ(broker.count("POST /v1/approvals/a1/approve"), 1u);
  EXPECT_EQ(broker.count("POST /v1/approvals/a2/deny"), 1u);
  EXPECT_EQ(broker.count("POST /v1/approvals/a1/deny"), 0u);
  EXPECT_EQ(broker.count("POST /v1/approvals/a2/approve"), 0u);
}

TEST_F(AdvancedScreenTest, RowsAreKeptByIdentityAndOnlyTheHeldDecisionSpins) {
  ApprovalSummary smoke = approval("a1");
  smoke.displayInput = ApprovalDisplayInput{{"title", BrokerJSONValue::string("Mac approval smoke test")},
                                            {"body", BrokerJSONValue::string("This protected write should require "
                                                                             "local approval.")}};
  ApprovalSummary long_ = approval("a2", "slack.message.post.with.a.very.long.tool.identifier.that.goes.on.and.on");
  long_.agentId = "an-agent-whose-name-is-far-too-long-for-one-line-of-this-row";
  long_.displayInput = ApprovalDisplayInput{
      {"text", BrokerJSONValue::string("A long message that the operator has to read in full before deciding, so it "
                                       "wraps onto as many lines as it needs instead of being cut at the edge.")}};
  test::writable(model().approvals) = {smoke, long_, approval("a3")};
  test::writable(model().runningActions) = {"approve:a1"};
  AdvancedScreen& shown = screen();

  EXPECT_FALSE(rowButton("a1", u"orv-approval-approve"_s)->isEnabled());
  EXPECT_FALSE(rowButton("a1", u"orv-approval-deny"_s)->isEnabled());
  EXPECT_TRUE(rowButton("a1", u"orv-approval-approve"_s)->inFlight());
  EXPECT_FALSE(rowButton("a1", u"orv-approval-deny"_s)->inFlight());
  for (const std::string id : {"a2", "a3"}) {
    EXPECT_TRUE(rowButton(id, u"orv-approval-approve"_s)->isEnabled()) << id;
    EXPECT_TRUE(rowButton(id, u"orv-approval-deny"_s)->isEnabled()) << id;
  }
  auto* input = row("a1")->findChild<QLabel*>(u"orv-approval-input"_s);
  EXPECT_EQ(input->text(),
            u"body: This protected write should require local approval.\ntitle: Mac approval smoke test"_s);
  EXPECT_TRUE(input->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(row("a3")->findChild<QLabel*>(u"orv-approval-input"_s)->isVisibleTo(&shown));
  // The long tool stays on one line; the long input wraps, whole.
  auto* tool = row("a2")->findChild<QLabel*>(u"orv-approval-tool"_s);
  EXPECT_LT(tool->height(), 2 * tool->fontMetrics().height());
  auto* longInput = row("a2")->findChild<QLabel*>(u"orv-approval-input"_s);
  EXPECT_GE(longInput->height(), 2 * longInput->fontMetrics().height());
  test::saveScreenshot(shown, u"advanced-three-approvals"_s);

  // A refresh in another order, with a1 changed and a3 gone: a1 keeps its widget, updated.
  QWidget* kept = row("a1");
  ApprovalSummary changedSmoke = smoke;
  changedSmoke.risk = "high";
  test::writable(model().approvals) = {approval("a4"), changedSmoke};
  test::writable(model().runningActions) = {};
  settle();
  EXPECT_EQ(row("a1"), kept);
  EXPECT_EQ(kept->findChild<QLabel*>(u"orv-approval-detail"_s)->text(), u"codex · high · github"_s);
  EXPECT_TRUE(rowButton("a1", u"orv-approval-approve"_s)->isEnabled());
  ASSERT_TRUE(waitFor([&] { return !shown.findChild<QWidget*>(u"orv-approval-row-a3"_s); }));
  auto* section = find<ApprovalsSection>(u"orv-approvals-section"_s);
  ASSERT_EQ(section->rows().size(), 2u);
  EXPECT_EQ(section->rows()[0]->id(), "a4");
  EXPECT_EQ(section->rows()[1]->id(), "a1");
}

TEST_F(AdvancedScreenTest, TheDashboardOpensTheCurrentBrokerAddressAndTheLogsTheLogFolder) {
  screen();
  const QUrl later(u"http://127.0.0.1:47999"_s);
  test::writable(model().brokerURL) = later;
  settle();
  button(u"orv-posture-open-dashboard"_s)->click();
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0].scheme(), later.scheme());
  EXPECT_EQ(opener->opened[0].host(), later.host());
  EXPECT_EQ(opener->opened[0].port(), later.port());
  EXPECT_TRUE(opener->openedFolders.empty());

  button(u"orv-posture-open-logs"_s)->click();
  ASSERT_EQ(opener->openedFolders.size(), 1u);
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
  for (int run = 0; run < 4; ++run) scriptRun(serviceStatus("stopped", "stopped", "not_loaded"));
  broker.answer("GET /health", 503, R"({"ok":false})");
  turnOff->click();
  ASSERT_TRUE(waitFor([&] { return !model().localServiceActionInProgress() && !model().isRefreshing(); }));
  size_t stops = 0;
  for (const auto& run : fakes.service->runs) stops += run.command == LocalServiceCommand::stop ? 1 : 0;
  EXPECT_EQ(stops, 1u);

  test::writable(model().health) = test::healthRecord(false, std::nullopt, "stopped", std::nullopt);
  settle();
  EXPECT_EQ(tile("orv-posture-tile-broker"), u"Off"_s);
  EXPECT_FALSE(turnOff->isEnabled());
  LabelButton* debug = button(u"orv-posture-copy-debug"_s);
  ASSERT_TRUE(debug->isEnabled());
  const qsizetype copies = fakes.clipboard->texts.size();
  debug->click();
  ASSERT_EQ(fakes.clipboard->texts.size(), copies + 1);
  EXPECT_EQ(model().statusMessage(), "Service debug info copied (no secrets)");
  EXPECT_EQ(find<ElidedLine>(u"orv-posture-service-line"_s)->text(),
            QString::fromStdString("Service: " + model().serviceRootDisplay() + " · " + model().serviceBuildSummary()));
}

TEST_F(AdvancedScreenTest, ANarrowWindowWrapsTheHeaderLine) {
  AdvancedScreen& shown = screen(420);
  auto* message = find<QLabel>(u"orv-advanced-message"_s);
  EXPECT_TRUE(message->wordWrap());
  EXPECT_LT(message->width(), message->fontMetrics().horizontalAdvance(message->text()));
  EXPECT_GE(message->height(), 2 * message->fontMetrics().height());
  // Nothing on the page is wider than the window: the posture buttons take a second line.
  EXPECT_LE(find(u"orv-screen-page"_s)->width(), shown.viewport()->width());
  EXPECT_GT(button(u"orv-posture-copy-debug"_s)->y(), button(u"orv-posture-open-dashboard"_s)->y());
  // Every part gets the height its wrapped text needs.
  for (int index = 0; index < shown.contentLayout()->count(); ++index) {
    const QWidget* part = shown.contentLayout()->itemAt(index)->widget();
    if (part->hasHeightForWidth()) {
      EXPECT_GE(part->height(), part->heightForWidth(part->width())) << index;
    }
  }
  test::saveScreenshot(shown, u"advanced-narrow"_s);
}

}  // namespace
}  // namespace orv
