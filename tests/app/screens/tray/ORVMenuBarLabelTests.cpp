#include "app/model/ApprovalsFace.h"
#include "app/screens/tray/ORVMenuBarLabel.h"
#include "tests/support/AppModelTestAccess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// The approvals face and nothing else of the model: its commands do nothing, its state is what the test
// stores. A view follows it as it follows the model, through the changes every face announces.
class FakeApprovalsFace final : public ApprovalsFace {
 public:
  QCoro::Task<void> refresh() override { co_return; }
  void dismissBanner(int64_t) override {}
  void showStatusMessage(std::string) override {}
  void copyText(const std::string&) override {}
  QCoro::Task<void> approve(ApprovalSummary) override { co_return; }
  QCoro::Task<void> deny(ApprovalSummary) override { co_return; }
  QCoro::Task<void> requestProtectedWrite() override { co_return; }
  QCoro::Task<void> setKillSwitch(bool) override { co_return; }
  QCoro::Task<void> emergencyRevokeAllAgentKeys() override { co_return; }
  void requestKillSwitchConfirmation() override {}
  QMetaObject::Connection onKillSwitchConfirmationRequested(QObject*, std::function<void()>) override { return {}; }

 private:
  void statusMessageDidSet(const std::string&) override {}
};

std::vector<ApprovalSummary> pending(int count) {
  std::vector<ApprovalSummary> made;
  for (int index = 0; index < count; ++index) made.push_back({.id = "ap_" + std::to_string(index)});
  return made;
}

TEST(TrayLabelOnAFakeFace, FollowsWhatTheFaceAnnounces) {
  auto face = std::make_unique<FakeApprovalsFace>();
  ORVMenuBarLabel label(*face, nullptr);
  EXPECT_EQ(label.accessibleName(), u"Orvane"_s);

  test::AppModelTestAccess::store(face->approvals, pending(3));
  test::AppModelTestAccess::store(face->killSwitchActive, true);
  // Drawn on a later pass, once, with both values stored.
  EXPECT_EQ(label.accessibleName(), u"Orvane"_s);
  QCoreApplication::processEvents();
  EXPECT_EQ(label.accessibleName(), u"Orvane, Kill switch engaged, 3 pending approvals"_s);

  // A change the face announces after it is gone draws nothing.
  test::AppModelTestAccess::store(face->approvals, pending(1));
  face.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(label.accessibleName(), u"Orvane, Kill switch engaged, 3 pending approvals"_s);
}

}  // namespace
}  // namespace orv
