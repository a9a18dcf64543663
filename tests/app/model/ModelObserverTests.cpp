// How views follow the model: one queued call per pass of the event loop, after the values are
// stored, and none once the owner is gone.
#include "app/model/ModelObserver.h"

#include "app/model/AppModel.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

class ModelObserverTest : public ::testing::Test {
 protected:
  // Runs what the event loop has queued.
  static void nextPass() { QCoreApplication::processEvents(); }

  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
  QObject owner;
};

TEST_F(ModelObserverTest, ManyAssignmentsInOnePassGiveOneCallThatSeesTheNewValues) {
  std::vector<std::string> seen;
  new ModelObserver(model, &owner, [&] { seen.push_back(model.statusMessage() + " / " + model.vaultStatus()); });

  for (int step = 1; step <= 19; ++step) test::writable(model.statusMessage) = "step " + std::to_string(step);
  test::writable(model.vaultStatus) = "Unlocked";
  EXPECT_TRUE(seen.empty()) << "called from the announcement, before the value was stored";

  nextPass();
  EXPECT_EQ(seen, std::vector<std::string>{"step 19 / Unlocked"});
  nextPass();
  EXPECT_EQ(seen.size(), 1u) << "no change, no call";

  // The next pass with a change gives the next call.
  test::writable(model.statusMessage) = "step 20";
  nextPass();
  EXPECT_EQ(seen.back(), "step 20 / Unlocked");
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ModelObserverTest, NoCallOnceTheOwnerIsDestroyed) {
  int calls = 0;
  auto doomed = std::make_unique<QObject>();
  const QPointer<ModelObserver> observer = new ModelObserver(model, doomed.get(), [&] { ++calls; });

  test::writable(model.statusMessage) = "queued before the owner went";
  doomed.reset();
  EXPECT_TRUE(observer.isNull()) << "the observer goes with its owner";
  nextPass();
  test::writable(model.statusMessage) = "after the owner went";
  nextPass();
  EXPECT_EQ(calls, 0);
}

TEST_F(ModelObserverTest, EveryObserverOfTheModelIsCalled) {
  int first = 0;
  int second = 0;
  new ModelObserver(model, &owner, [&] { ++first; });
  QObject otherOwner;
  new ModelObserver(model, &otherOwner, [&] { ++second; });

  test::writable(model.isRefreshing) = true;
  test::writable(model.statusMessage) = "Checking ORV";
  nextPass();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace orv
