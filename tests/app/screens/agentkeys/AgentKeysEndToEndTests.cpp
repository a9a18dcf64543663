// The agent keys screen end to end: the model with the packaged stand-in broker run through the service
// controller, the real port probe and peer check, the platform's key backend (a plain key file) and the
// packaged agent launcher; the screen is driven offscreen by its controls' object names.
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/model/AppModel.h"
#include "app/screens/agentkeys/ActiveKeysCard.h"
#include "app/screens/agentkeys/AgentKeysScreen.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/RevokeLabelButton.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/overview/HandoffCard.h"
#include "app/screens/overview/OverviewScreen.h"
#include "support/Environment.h"
#include "tests/app/screens/agentkeys/AgentKeysScreenDriving.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FastClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StandInModel.h"
#include "tests/support/Waiting.h"
#include "vault/LocalAgentProfileStore.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class AgentKeysEndToEnd : public ::testing::Test, protected test::AgentKeysScreenDriving, protected test::StandInModel {
 protected:
  // The screen first, then the model and the stand-in.
  ~AgentKeysEndToEnd() override {
    home.reset();
    screen.reset();
  }

  // Five times faster: the copy flash stays on for 0.4 s, long enough to be seen on a busy machine.
  void start() { test::StandInModel::start(clock); }

  // One connected app: github.
  void connectGitHub() { connect("github", "ghp_stand_in_token"); }

  AgentKeysScreen& show() { return showScreen(*model, *clock, 1200); }

  // Runs the event loop until `done`, for at most `limit`.
  template <typename Predicate>
  static bool waitFor(Predicate done, std::chrono::milliseconds limit = 60s) {
    return test::waitThenSettle(done, static_cast<int>(limit.count()));
  }

  QString badge() const {
    const auto* found = screen->findChild<ORVBadge*>(u"orv-handoff-badge"_s);
    return found ? found->title() : QString();
  }
  bool handoffCardShown() const {
    const QWidget* card = screen->findChild<QWidget*>(u"orv-created-key-handoff-card"_s);
    return card && card->isVisibleTo(screen.get());
  }
  fs::path keyFolder() const { return fakes.identity.stateDirectoryURL / "agent-keys"; }
  bool busy() const { return model->isCreatingMasterKey() || !model->runningActions().empty(); }

  // Makes a key with the store working: the card opens saved.
  void makeSavedKey() {
    button(u"orv-agent-key-make"_s)->click();
    ASSERT_TRUE(waitFor([&] { return model->createdMasterKeyProfileVerified() && !busy(); })) << model->statusMessage();
    ASSERT_EQ(model->activeMasterKeysCount(), 1);
  }

  OverviewScreen& showHome() {
    home = std::make_unique<OverviewScreen>(*model, selection, *clock);
    home->resize(980, 1500);
    home->show();
    test::settle();
    return *home;
  }
  LabelButton* homeButton(const QString& name) const { return home->findChild<LabelButton*>(name); }
  QString homeTitle(const QString& name) const { return homeButton(name)->label()->text(); }

  std::shared_ptr<test::FastClock> clock = std::make_shared<test::FastClock>(5);
  SidebarSelection selection;
  std::unique_ptr<OverviewScreen> home;
};

TEST_F(AgentKeysEndToEnd, MakeSaveVerifyAndCopyTheAgentSetup) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(connectGitHub());
  show();
  ASSERT_FALSE(handoffCardShown());

  // A key folder that others can read: the store refuses it, and the card opens with the key unsaved.
  fs::create_directories(keyFolder());
  ASSERT_EQ(::chmod(keyFolder().c_str(), 0755), 0);
  ASSERT_TRUE(button(u"orv-agent-key-make"_s)->isEnabled()) << model->masterKeyCreateBlocker();
  button(u"orv-agent-key-make"_s)->click();
  ASSERT_TRUE(waitFor([&] { return !model->createdMasterKeyRecordID().empty() && !busy(); })) << model->statusMessage();
  ASSERT_TRUE(handoffCardShown());
  EXPECT_EQ(badge(), u"Not saved yet"_s);
  EXPECT_TRUE(button(u"orv-handoff-save"_s)->isEnabled());
  EXPECT_FALSE(button(u"orv-handoff-verify"_s)->isEnabled());
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->isEnabled());

  // Once the folder is fixed, "Save profile" stores the key and reads it back.
  ASSERT_EQ(::chmod(keyFolder().c_str(), 0700), 0);
  button(u"orv-handoff-save"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model->createdMasterKeyProfileVerified() && !busy(); })) << model->statusMessage();
  EXPECT_EQ(badge(), u"Saved in Vault"_s);
  EXPECT_TRUE(!model->createdMasterKeyHeld());

  // A key made with the store working opens the card in its saved phase.
  test::writable(model->createdMasterKeyRecordID) = "";
  test::settle();
  ASSERT_FALSE(handoffCardShown());
  button(u"orv-agent-key-make"_s)->click();
  ASSERT_TRUE(waitFor([&] { return !model->createdMasterKeyRecordID().empty() && !busy(); })) << model->statusMessage();
  ASSERT_TRUE(handoffCardShown());
  EXPECT_EQ(badge(), u"Saved in Vault"_s);
  EXPECT_EQ(model->createdMasterKeyProfile(), "hermes-tolve-orv");
  EXPECT_TRUE(screen->findChild<QWidget*>(u"orv-handoff-verify-hint"_s));
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->isEnabled());
  test::saveScreenshot(*screen, u"agent-keys-end-to-end-saved"_s);

  // "Verify setup" runs the launcher's check against the broker.
  button(u"orv-handoff-verify"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model->lastAgentHandoffVerification().has_value() && !busy(); }));
  const auto* receipt = screen->findChild<AgentHandoffVerificationReceipt*>(u"orv-handoff-receipt"_s);
  ASSERT_NE(receipt, nullptr);
  EXPECT_EQ(receipt->state().headline, "Handoff verified")
      << model->lastAgentHandoffVerification()->firstFailureDetail();
  EXPECT_EQ(title(u"orv-handoff-verify"_s), u"Verified"_s);
  ASSERT_TRUE(button(u"orv-handoff-copy"_s)->isEnabled());

  // "Copy agent setup" puts the MCP configuration on the clipboard, never the key.
  const int64_t copies = model->agentSetupCopySeq();
  button(u"orv-handoff-copy"_s)->click();
  ASSERT_TRUE(waitFor([&] { return title(u"orv-handoff-copy"_s) == u"Copied ✓"_s; })) << model->statusMessage();
  EXPECT_EQ(model->agentSetupCopySeq(), copies + 1);
  test::saveScreenshot(*screen, u"agent-keys-end-to-end-copied"_s);
  ASSERT_FALSE(fakes.clipboard->texts.isEmpty());
  const QString copied = fakes.clipboard->texts.last();
  EXPECT_FALSE(fakes.clipboard->sensitiveFlags.last());
  EXPECT_TRUE(copied.contains(u"\"mcpServers\""_s));
  EXPECT_TRUE(copied.contains(u"hermes-tolve-orv"_s));
  const LocalAgentProfileStore store(fakes.identity.stateDirectoryURL);
  const std::string key = store.readOrvane("hermes-tolve-orv");
  ASSERT_FALSE(key.empty());
  for (const QString& text : fakes.clipboard->texts) EXPECT_FALSE(text.contains(QString::fromStdString(key)));
  // The flash ends on its own.
  EXPECT_TRUE(waitFor([&] { return title(u"orv-handoff-copy"_s) == u"Copy agent setup"_s && !busy(); }));
}

TEST_F(AgentKeysEndToEnd, HomeVerifiesAndCopiesAMadeKeyAndItsRowRevokesIt) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(connectGitHub());
  show();
  ASSERT_NO_FATAL_FAILURE(makeSavedKey());
  const MasterKeySummary made = model->activeMasterKeys().front();

  // Home's card verifies the key's setup profile against the broker and the packaged launcher.
  showHome();
  auto* card = home->findChild<HandoffCard*>(u"orv-handoff-card"_s);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->key().id, made.id);
  homeButton(u"orv-home-handoff-verify"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model->lastAgentHandoffVerification().has_value() && !busy(); }));
  EXPECT_EQ(home->findChild<QLabel*>(u"orv-home-handoff-title"_s)->text(), u"Verified agent handoff"_s)
      << model->lastAgentHandoffVerification()->firstFailureDetail();

  // Its copy puts the MCP configuration on the clipboard, never the key.
  homeButton(u"orv-home-handoff-copy"_s)->click();
  ASSERT_TRUE(waitFor([&] { return homeTitle(u"orv-home-handoff-copy"_s) == u"Copied ✓"_s; }))
      << model->statusMessage();
  ASSERT_FALSE(fakes.clipboard->texts.isEmpty());
  EXPECT_TRUE(fakes.clipboard->texts.last().contains(u"\"mcpServers\""_s));
  EXPECT_TRUE(fakes.clipboard->texts.last().contains(u"hermes-tolve-orv"_s));
  const std::string key = LocalAgentProfileStore(fakes.identity.stateDirectoryURL).readOrvane("hermes-tolve-orv");
  ASSERT_FALSE(key.empty());
  for (const QString& text : fakes.clipboard->texts) EXPECT_FALSE(text.contains(QString::fromStdString(key)));
  ASSERT_TRUE(waitFor([&] { return !busy(); }));

  // The key's row revokes it once confirmed, and the key leaves the list.
  const auto* list = screen->findChild<ActiveKeysCard*>(u"orv-active-keys-card"_s);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rows().size(), 1u);
  ActiveKeyRow* row = list->rows().front();
  EXPECT_EQ(row->id(), made.id);
  row->findChild<RevokeLabelButton*>(u"orv-active-key-revoke"_s)->click();
  test::settle();
  ASSERT_NE(row->confirmation(), nullptr);
  row->confirmation()->findChild<QPushButton*>(u"orv-active-key-revoke-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return list->rows().empty() && !busy(); })) << model->statusMessage();
  EXPECT_EQ(model->activeMasterKeysCount(), 0);
  EXPECT_TRUE(model->masterKeys().size() == 1 && model->masterKeys().front().status == "revoked");
  test::saveScreenshot(*screen, u"agent-keys-end-to-end-revoked"_s);
}

}  // namespace
}  // namespace orv
