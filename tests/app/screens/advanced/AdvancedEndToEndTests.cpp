// The advanced screen end to end on the packaged stand-in broker run through the service controller: a
// sample risky write is held, shown with its input and approved; then the service is turned off. A proxy
// profile is made from the recommended form, its run line copied, and revoked into the history. And an
// export fills the backup editor and restores, the audit chain lists the broker's events newest first,
// and "Disable kill switch" reaches the broker (which records it in the chain).
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/model/AppModel.h"
#include "app/screens/advanced/AdvancedScreen.h"
#include "app/screens/advanced/ProxySection.h"
#include "app/screens/common/RevokeLabelButton.h"
#include "app/screens/common/StatTileMini.h"
#include "tests/support/FastClock.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/RunTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StandInModel.h"
#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class AdvancedEndToEnd : public ::testing::Test, protected test::StandInModel {
 protected:
  // The screen first, then the model and the stand-in.
  ~AdvancedEndToEnd() override { screen.reset(); }

  // Builds the screen on the shared model with a recording URL opener. It shows the screen at 980
  // by 2200 and settles layouts before returning it.
  AdvancedScreen& show() {
    screen = std::make_unique<AdvancedScreen>(*model);
    screen->setURLOpener(std::make_shared<test::RecordingURLOpener>());
    screen->resize(980, 2200);
    screen->show();
    test::settleLayouts();
    return *screen;
  }

  // Runs the event loop until `done`, for at most `limit`.
  template <typename Predicate>
  static bool waitFor(Predicate done, std::chrono::milliseconds limit = 60s) {
    // The limit is passed on in milliseconds, so the default of 60s becomes 60000.
    return test::waitThenSettle(done, static_cast<int>(limit.count()));
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    // Returns null when no child of that type has the name.
    return screen->findChild<T*>(name);
  }
  bool idle() const { return test::modelIdle(*model); }
  // The audit rows' sequence labels, top to bottom.
  QStringList auditSequences() const {
    QStringList shown;
    auto* rows = find(u"orv-audit-rows"_s);
    // Returns an empty list when the rows container is not there.
    if (!rows) return shown;
    for (QLabel* label : rows->findChildren<QLabel*>(u"orv-audit-row-sequence"_s)) shown << label->text();
    return shown;
  }

  std::unique_ptr<AdvancedScreen> screen;
};

TEST_F(AdvancedEndToEnd, ARiskyWriteIsHeldShownAndApprovedThenTheServiceTurnsOff) {
  ASSERT_NO_FATAL_FAILURE(start(std::make_shared<test::FastClock>(5)));
  ASSERT_NO_FATAL_FAILURE(connect("github", "ghp_stand_in_token"));
  ASSERT_EQ(model->selectedConnectorID(), std::optional<std::string>("github"));
  show();
  // The empty-state title proves no approval is listed before the sample write.
  ASSERT_TRUE(find(u"orv-empty-state-title"_s));

  // The test button makes one sample approval. The wait requires both exactly one approval and an
  // idle model.
  find<LabelButton>(u"orv-approvals-test"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model->approvals().size() == 1 && idle(); })) << model->statusMessage();
  const std::string id = model->approvals().front().id;
  QWidget* row = find(u"orv-approval-row-"_s + QString::fromStdString(id));
  ASSERT_NE(row, nullptr);
  // The held write's input is shown one field per line, "body" before "title".
  EXPECT_EQ(row->findChild<QLabel*>(u"orv-approval-input"_s)->text(),
            u"body: This protected write should require local approval.\ntitle: Mac approval smoke test"_s);
  test::saveScreenshot(*screen, u"advanced-end-to-end-held"_s);

  row->findChild<LabelButton*>(u"orv-approval-approve"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model->approvals().empty() && idle(); })) << model->statusMessage();
  // The row can outlive the model's empty list briefly, so its removal is waited for separately.
  EXPECT_TRUE(waitFor([&] { return !find(u"orv-approval-row-"_s + QString::fromStdString(id)); }));

  auto* turnOff = find<LabelButton>(u"orv-posture-turn-off"_s);
  ASSERT_TRUE(turnOff->isEnabled());
  turnOff->click();
  // Turning the service off gets 90s instead of the default 60s.
  ASSERT_TRUE(waitFor([&] { return !model->localServiceActionInProgress() && idle(); }, 90s)) << model->statusMessage();
  EXPECT_FALSE(model->brokerHealthReady()) << model->statusMessage() << " / " << model->localServiceMessage();
  // Once the broker is off, the tile reads "Off" and the turn-off button is disabled.
  EXPECT_EQ(find<StatTileMini>(u"orv-posture-tile-broker"_s)->value(), u"Off"_s);
  EXPECT_FALSE(turnOff->isEnabled());
}

TEST_F(AdvancedEndToEnd, ARecommendedProxyProfileIsCreatedCopiedAndRevokedIntoTheHistory) {
  ASSERT_NO_FATAL_FAILURE(start(std::make_shared<test::FastClock>(5)));
  ASSERT_NO_FATAL_FAILURE(connect("github", "ghp_stand_in_token"));
  // A master key for github is created and the model refreshed, so one active key exists before
  // the screen is built.
  model->newMasterKeyConnectorIDs = "github";
  test::runTask(model->createMasterKey(), 60s);
  test::runTask(model->refresh(), 30s);
  ASSERT_EQ(model->activeMasterKeys().size(), 1u) << model->statusMessage();
  show();
  auto* section = find<ProxySection>(u"orv-proxy-section"_s);
  ASSERT_NE(section, nullptr);

  find<LabelButton>(u"orv-proxy-recommended"_s)->click();
  // Events are processed so the recommended values reach the form before its create button is
  // polled.
  QCoreApplication::processEvents();
  auto* create = find<LabelButton>(u"orv-proxy-create"_s);
  ASSERT_TRUE(waitFor([&] { return create->isEnabled(); }, 5s)) << model->statusMessage();
  create->click();
  ASSERT_TRUE(waitFor([&] { return section->activeRows().size() == 1 && idle(); })) << model->statusMessage();
  ASSERT_EQ(model->proxyProfiles().size(), 1u);
  const ProxyProfileSummary created = model->proxyProfiles().front();
  ASSERT_FALSE(created.serviceIds.empty());
  ProxyRowView* row = section->activeRows().front();
  EXPECT_EQ(row->id(), created.id);
  test::saveScreenshot(*section, u"advanced-end-to-end-proxy-created"_s);

  row->findChild<LabelButton*>(u"orv-proxy-row-copy"_s)->click();
  ASSERT_FALSE(fakes.clipboard->texts.isEmpty());
  const QString line = fakes.clipboard->texts.last();
  // The copied run line holds "--profile" with the new ID and "--service" with its first service
  // ID, each followed by a space.
  EXPECT_TRUE(line.contains(u"--profile "_s + QString::fromStdString(created.id) + u" "_s)) << line.toStdString();
  EXPECT_TRUE(line.contains(u"--service "_s + QString::fromStdString(created.serviceIds.front()) + u" "_s))
      << line.toStdString();

  row->findChild<RevokeLabelButton*>(u"orv-proxy-row-revoke"_s)->click();
  QCoreApplication::processEvents();
  ASSERT_NE(row->confirmation(), nullptr);
  // Revoking takes two steps: the row button opens a confirmation, and only its confirm button
  // sends the revoke.
  row->confirmation()->findChild<QPushButton*>(u"orv-proxy-row-revoke-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return section->revokedRows().size() == 1 && idle(); })) << model->statusMessage();
  EXPECT_TRUE(section->activeRows().empty());
  EXPECT_EQ(section->revokedRows().front()->id(), created.id);
  EXPECT_TRUE(model->proxyProfiles().front().revokedAt.has_value());
  // The history toggle's accessible name gives the revoked count and says the list is hidden.
  EXPECT_EQ(find<QWidget>(u"orv-proxy-history-toggle"_s)->accessibleName(), u"1 revoked proxy profile, hidden"_s);
}

TEST_F(AdvancedEndToEnd, ExportRestoreTheAuditChainAndDisablingTheKillSwitch) {
  ASSERT_NO_FATAL_FAILURE(start(std::make_shared<test::FastClock>(5)));
  show();

  // The chain as the broker lists it, the last entry first, with the whole count.
  const std::vector<AuditEvent> events = model->auditEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(find(u"orv-audit-header-slot"_s)->findChild<SectionHeader*>()->subtitle(),
            QString::number(events.size()) + u" hash-chained events"_s);
  ASSERT_FALSE(auditSequences().isEmpty());
  // The top row shows the sequence of the last event in the model's list, so the rows run newest
  // first.
  EXPECT_EQ(auditSequences().front(), u"#"_s + QString::number(events.back().sequence));
  // At most 10 rows are shown, whatever the chain's length.
  EXPECT_EQ(auditSequences().size(), std::min<qsizetype>(10, qsizetype(events.size())));

  QTest::keyClicks(find<QLineEdit>(u"orv-backup-passphrase"_s), u"twelve-chars"_s);
  auto* exportButton = find<LabelButton>(u"orv-backup-export"_s);
  ASSERT_TRUE(waitFor([&] { return exportButton->isEnabled(); }, 5s));
  exportButton->click();
  ASSERT_TRUE(waitFor([&] { return idle() && !model->backupPayload().empty(); })) << model->statusMessage();
  auto* payload = find<QPlainTextEdit>(u"orv-backup-payload"_s);
  EXPECT_EQ(payload->toPlainText(), QString::fromStdString(model->backupPayload()));
  EXPECT_NE(payload->toPlainText().indexOf(u"ciphertext"_s), -1);

  auto* restoreButton = find<LabelButton>(u"orv-backup-restore"_s);
  ASSERT_TRUE(waitFor([&] { return restoreButton->isEnabled(); }, 5s));
  // The earlier error is cleared, so the check after the click reflects only the restore.
  test::writable(model->lastActionError) = std::nullopt;
  restoreButton->click();
  ASSERT_TRUE(waitFor([&] { return idle(); })) << model->statusMessage();
  EXPECT_FALSE(model->lastActionError().has_value()) << model->statusMessage();
  test::saveScreenshot(*screen, u"advanced-end-to-end-backup"_s);

  find<LabelButton>(u"orv-danger-zone-disable"_s)->click();
  ASSERT_TRUE(waitFor([&] {
    // The wait ends when the last audit event is the kill-switch disable, which shows the broker
    // recorded it.
    return idle() && !model->auditEvents().empty() && model->auditEvents().back().action == "killswitch.disable";
  })) << model->statusMessage();
  EXPECT_FALSE(model->lastActionError().has_value()) << model->statusMessage();
  auto* rows = find(u"orv-audit-rows"_s);
  ASSERT_NE(rows, nullptr);
  // Because rows run newest first, that event appears in the top row.
  EXPECT_EQ(rows->findChildren<QLabel*>(u"orv-audit-row-action"_s).front()->text(), u"killswitch.disable"_s);
}

}  // namespace
}  // namespace orv
