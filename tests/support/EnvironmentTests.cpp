#include "support/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orv {
namespace {

// A variable set for this process alone: this process reads the new value, the programs it starts the
// one from before, or none when there was none, however often it is set again.
TEST(EnvironmentForThisProcess, ProgramsItStartsGetTheEarlierValue) {
  ::setenv("ORV_TEST_SET_BEFORE", "user's value", 1);
  ::unsetenv("ORV_TEST_UNSET_BEFORE");
  setEnvironmentForThisProcess("ORV_TEST_SET_BEFORE", "ours");
  setEnvironmentForThisProcess("ORV_TEST_SET_BEFORE", "ours again");
  setEnvironmentForThisProcess("ORV_TEST_UNSET_BEFORE", "ours");

  const EnvironmentMap own = processEnvironment();
  EXPECT_EQ(environmentValue(own, "ORV_TEST_SET_BEFORE"), "ours again");
  EXPECT_EQ(environmentValue(own, "ORV_TEST_UNSET_BEFORE"), "ours");
  const EnvironmentMap children = environmentForChildren();
  EXPECT_EQ(environmentValue(children, "ORV_TEST_SET_BEFORE"), "user's value");
  EXPECT_EQ(environmentValue(children, "ORV_TEST_UNSET_BEFORE"), std::nullopt);
  const EnvironmentOverrides earlier = environmentSetForThisProcess();
  EXPECT_EQ(earlier.at("ORV_TEST_SET_BEFORE"), "user's value");
  EXPECT_EQ(earlier.at("ORV_TEST_UNSET_BEFORE"), std::nullopt);
}

}  // namespace
}  // namespace orv
