// The tray panel end to end: the model over the packaged stand-in broker, started and unlocked through
// the real service controller, port probe and peer check; the panel is driven offscreen by its controls'
// object names.
#include "app/design/LabelButton.h"
#include "app/model/AppModel.h"
#include "app/screens/tray/ORVMenuBarPanel.h"
#include "tests/support/AppModelTestAccess.h"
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

class MenuBarEndToEnd : public ::testing::Test, protected test::StandInModel {
 protected:
  // The panel first, then the model and the stand-in.
  ~MenuBarEndToEnd() override { panel.reset(); }

  LabelButton* button(const QString& name, const QWidget* within = nullptr) const {
    return (within ? within : panel.get())->findChild<LabelButton*>(name);
  }
  bool shown(const QString& name) const {
    const QWidget* widget = button(name);
    return widget && widget->isVisibleTo(panel.get());
  }
  bool idle() const { return test::modelIdle(*model); }
  static bool waitFor(const std::function<bool()>& done) { return test::waitThenSettle(done, 60000); }

  std::unique_ptr<ORVMenuBarPanel> panel;
};

TEST_F(MenuBarEndToEnd, ApproveAHeldWriteThenStopEverythingAndComeBack) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(connect("github", "ghp_stand_in_token"));
  // The sample agent's write to github is held for the operator.
  test::runTask(model->requestProtectedWrite(), 30s);
  ASSERT_EQ(model->approvals().size(), 1u) << model->statusMessage();
  const std::string id = model->approvals().front().id;

  panel = std::make_unique<ORVMenuBarPanel>(*model);
  panel->show();
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  QWidget* row = panel->findChild<QWidget*>(u"orv-menubar-approval-"_s + QString::fromStdString(id));
  ASSERT_NE(row, nullptr);
  test::saveScreenshot(*panel, u"menubar-end-to-end-held-write"_s);

  button(u"orv-menubar-approve"_s, row)->click();
  ASSERT_TRUE(waitFor([&] { return idle() && model->approvals().empty(); })) << model->statusMessage();
  EXPECT_EQ(panel->findChild<QWidget*>(u"orv-menubar-approval-"_s + QString::fromStdString(id)), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(u"orv-menubar-empty"_s), nullptr);

  // "Revoke all", then the confirmation: the kill switch is on and the footer offers the way back.
  ASSERT_TRUE(button(u"orv-menubar-revoke-all"_s)->isEnabled());
  button(u"orv-menubar-revoke-all"_s)->click();
  button(u"orv-menubar-kill-switch-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return idle() && model->killSwitchActive(); })) << model->statusMessage();
  EXPECT_TRUE(shown(u"orv-menubar-disable-kill-switch"_s));
  EXPECT_FALSE(shown(u"orv-menubar-revoke-all"_s));
  test::saveScreenshot(*panel, u"menubar-end-to-end-kill-switch"_s);

  button(u"orv-menubar-disable-kill-switch"_s)->click();
  ASSERT_TRUE(waitFor([&] { return idle() && !model->killSwitchActive(); })) << model->statusMessage();
  EXPECT_TRUE(shown(u"orv-menubar-revoke-all"_s));
  EXPECT_FALSE(shown(u"orv-menubar-disable-kill-switch"_s));
}

}  // namespace
}  // namespace orv
