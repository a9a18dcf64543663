/*
 * Tests the single-instance guard, in which each SingleInstance takes a lock named by its
 * identifier inside the fixture's runtime folder. A later copy with the same identifier reports
 * the earlier one, and the earlier one emits activationRequested. A lock left by a destroyed copy
 * is taken over, and identifiers that are empty or could leave the folder give neither answer. The
 * last two tests drive the application delegate through the fixture's fakes: a second copy exits
 * before building anything, and a first copy that is already running comes forward when a later
 * copy asks.
 */
#include "app/shell/SingleInstance.h"

#include "tests/app/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace orv {
namespace {

class SingleInstanceCheck : public test::ShellFixture {
 protected:
  // Every SingleInstance in these tests uses this one folder, so copies with the same identifier
  // meet the same lock.
  QString folder() const { return QString::fromStdString(runtime.path().string()); }
};

TEST_F(SingleInstanceCheck, SecondCopyReportsTheFirstWhichIsAskedToActivate) {
  SingleInstance first(QStringLiteral("com.orvane.mac.dev"), folder());
  EXPECT_FALSE(first.anotherInstanceIsRunning());
  EXPECT_TRUE(first.isFirstInstance());
  // A QSignalSpy records only signals emitted after it exists, so it is made before the second
  // copy sends its request.
  QSignalSpy activations(&first, &SingleInstance::activationRequested);

  SingleInstance second(QStringLiteral("com.orvane.mac.dev"), folder());
  EXPECT_TRUE(second.anotherInstanceIsRunning());
  EXPECT_FALSE(second.isFirstInstance());
  // wait runs the event loop for up to 5000 ms, which lets the first copy receive the second
  // copy's request.
  EXPECT_TRUE(activations.wait(5000));
  EXPECT_EQ(activations.count(), 1);

  // Another lane is another application.
  SingleInstance otherLane(QStringLiteral("com.orvane.mac"), folder());
  // The identifiers differ only by the trailing lane part, and that is enough to make them
  // separate locks.
  EXPECT_FALSE(otherLane.anotherInstanceIsRunning());
  // Asking again changes nothing for the first copy.
  EXPECT_FALSE(first.anotherInstanceIsRunning());
}

TEST_F(SingleInstanceCheck, LockOfAnEndedCopyIsTakenOver) {
  {
    // The copy is destroyed at the end of this block, which frees its lock for the copy made after
    // it.
    SingleInstance ended(QStringLiteral("com.orvane.mac.dev"), folder());
    ASSERT_FALSE(ended.anotherInstanceIsRunning());
  }
  SingleInstance next(QStringLiteral("com.orvane.mac.dev"), folder());
  EXPECT_FALSE(next.anotherInstanceIsRunning());
  EXPECT_TRUE(next.isFirstInstance());
}

TEST_F(SingleInstanceCheck, IdentifiersThatCouldLeaveTheFolderAreNoCheck) {
  // Empty, parent-relative and dot-leading names all count as no check at all: the test expects
  // the copy to be neither a second copy nor the first.
  for (const QString& identifier : {QString(), QStringLiteral("../escape"), QStringLiteral(".hidden")}) {
    SingleInstance instance(identifier, folder());
    EXPECT_FALSE(instance.anotherInstanceIsRunning()) << identifier.toStdString();
    EXPECT_FALSE(instance.isFirstInstance());
  }
}

TEST_F(SingleInstanceCheck, DelegateOfASecondCopyExitsBeforeBuildingAnyWindow) {
  // The delegate takes its identifier from the faked bundle dictionary, so its own check meets the
  // lock that running holds.
  fakes.infoDictionary["CFBundleIdentifier"] = PlistValue(std::string("com.orvane.mac.dev"));
  SingleInstance running(QStringLiteral("com.orvane.mac.dev"), folder());
  ASSERT_FALSE(running.anotherInstanceIsRunning());
  QSignalSpy activations(&running, &SingleInstance::activationRequested);

  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  // A deferred start exits once with code 0, leaves one breadcrumb, syncs preferences once, and
  // builds no window and no updater.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(breadcrumbs("firstrun-breadcrumb: app-exit: single-instance-defer (another instance already running)"), 1u);
  EXPECT_EQ(fakes.preferences->syncCount, 1);
  EXPECT_EQ(delegate->mainWindow(), nullptr);
  EXPECT_FALSE(delegate->didStartApplication());
  EXPECT_EQ(updaterStarts, 0);
  EXPECT_TRUE(activations.wait(5000));
}

TEST_F(SingleInstanceCheck, FirstCopyComesForwardWhenAnotherAsks) {
  fakes.infoDictionary["CFBundleIdentifier"] = PlistValue(std::string("com.orvane.mac.dev"));
  const auto delegate = makeDelegate();
  delegate->startApplicationIfNeeded();
  ASSERT_TRUE(exits.empty());
  advance(std::chrono::seconds(1));
  // This count is taken after the start has settled, so only bring-forwards caused by the later
  // request are counted against it.
  const size_t before = bringForwards();

  SingleInstance later(QStringLiteral("com.orvane.mac.dev"), folder());
  EXPECT_TRUE(later.anotherInstanceIsRunning());
  // The test waits until the fake clock has recorded two 100 ms sleeps before moving it, so the
  // 750 ms advance lands on sleeps that are already pending.
  ASSERT_TRUE(waitUntil([&] { return clock->sleepsOf(std::chrono::milliseconds(100)) == 2; }));
  advance(std::chrono::milliseconds(750));
  EXPECT_EQ(bringForwards(), before + 2) << "the request runs the start routine";
  EXPECT_EQ(updaterStarts, 1);
}

}  // namespace
}  // namespace orv
