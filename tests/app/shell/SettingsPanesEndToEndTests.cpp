// The read-only settings tabs end to end: the model over the packaged stand-in broker, started and
// unlocked through the real service controller, port probe and peer check.
#include "app/design/SettingsStatusLine.h"
#include "app/model/AppMetadata.h"
#include "app/model/AppModel.h"
#include "app/screens/settings/AgentsSettingsPane.h"
#include "app/screens/settings/ProvidersSettingsPane.h"
#include "app/screens/settings/RecoverySettingsPane.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/RunTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StandInModel.h"
#include "tests/support/Waiting.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Searches every SettingsStatusLine under `within`, hidden or not, and returns the value of the
// first one whose title matches. A title that is absent gives the text "(no line)", so a failing
// EXPECT_EQ prints a readable value and the test does not stop.
QString valueOf(const QWidget& within, const QString& title) {
  for (const SettingsStatusLine* line : within.findChildren<SettingsStatusLine*>()) {
    if (line->title() == title) return line->value();
  }
  return u"(no line)"_s;
}

class SettingsPanesEndToEnd : public ::testing::Test, protected test::StandInModel {
 protected:
  // The panes first, then the model and the stand-in.
  ~SettingsPanesEndToEnd() override {
    // A reset on an empty pointer does nothing, so this teardown also holds when a test fails
    // before the panes are built.
    agents.reset();
    providers.reset();
    recovery.reset();
  }

  std::unique_ptr<AgentsSettingsPane> agents;
  std::unique_ptr<ProvidersSettingsPane> providers;
  std::unique_ptr<RecoverySettingsPane> recovery;
};

TEST_F(SettingsPanesEndToEnd, CountsTheLinkedAppAndTheKeyThenShowsTheStoppedService) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(connect("github", "ghp_stand_in_token"));
  // The key must exist before the panes are built, because the Agents pane counts it. The
  // assertion prints the model's status message as its failure text.
  test::runTask(model->createMasterKey(), 60s);
  ASSERT_FALSE(model->createdMasterKeyRecordID().empty()) << model->statusMessage();
  // The refresh loads the linked app and the new key into the model, so panes built after it start
  // with those counts.
  test::runTask(model->refresh(), 30s);

  agents = std::make_unique<AgentsSettingsPane>(*model);
  providers = std::make_unique<ProvidersSettingsPane>(*model);
  recovery = std::make_unique<RecoverySettingsPane>(*model, AppMetadata(fakes.infoDictionary, fakes.identity.lane),
                                                    fakes.home, std::make_shared<test::RecordingURLOpener>());
  // Each pane is resized and shown so its layout runs. The isVisibleTo checks below only mean
  // something on shown widgets.
  for (QWidget* pane : std::initializer_list<QWidget*>{agents.get(), providers.get(), recovery.get()}) {
    pane->resize(620, 900);
    pane->show();
  }
  test::settleLayouts();
  EXPECT_EQ(valueOf(*agents, u"Active agent keys"_s), u"1"_s);
  EXPECT_EQ(valueOf(*providers, u"Linked provider records"_s), u"1"_s);
  EXPECT_EQ(valueOf(*providers, u"Connector catalog"_s), u"3 available"_s);
  const QWidget* serviceCard = recovery->findChild<QWidget*>(u"orv-settings-service"_s);
  ASSERT_NE(serviceCard, nullptr);
  // While the service runs, the service card stays hidden. After the stop below, it must appear
  // with the model's own status title.
  EXPECT_FALSE(serviceCard->isVisibleTo(recovery.get()));
  test::saveScreenshot(*recovery, u"shell-settings-recovery-end-to-end-running"_s);

  test::runTask(model->stopLocalService(), 60s);
  test::settleLayouts();
  EXPECT_TRUE(serviceCard->isVisibleTo(recovery.get()));
  EXPECT_EQ(valueOf(*serviceCard, u"Current status"_s), QString::fromStdString(model->localServiceStatusTitle()));
  test::saveScreenshot(*recovery, u"shell-settings-recovery-end-to-end-stopped"_s);
}

}  // namespace
}  // namespace orv
