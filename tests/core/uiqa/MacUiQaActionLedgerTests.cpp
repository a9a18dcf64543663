/*
 * Tests the ledger that counts a UI QA run's actions against the budget each case expects.
 * authorize adds one to an action's counter only while that counter is under its budget entry.
 * record adds one unconditionally, stopping at the largest int64. reasons names an
 * unexpected-count code for every counter that differs from the budget, in counter order. A probe
 * sets observed_ directly, so saturation can be tested without 2^63 actions.
 */
#include "core/uiqa/records/MacUiQaActionLedger.h"

#include "core/uiqa/records/MacUiQaCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace orv::uiqa {

// Starts a ledger at chosen counts, which only a run of 2^63 actions could reach otherwise.
struct MacUiQaActionLedgerProbe {
  static MacUiQaActionLedger startingAt(const MacUiQaActionBudget& observed) {
    MacUiQaActionLedger ledger;
    ledger.observed_ = observed;
    return ledger;
  }
};

namespace {

using Reasons = std::vector<std::string>;

constexpr int64_t largest = std::numeric_limits<int64_t>::max();
// The twelve counters run from construct to serviceActivation, the order in which reasons reports
// them.
constexpr MacUiQaActionBudget zeroBudget{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(MacUiQaActionLedger, StartsAtZero) { EXPECT_TRUE(MacUiQaActionLedger().observed() == zeroBudget); }

// For every case and action: true while under the budget, false at it and past it, and the counter
// stops at the budget; a zero counter refuses from the start.
TEST(MacUiQaActionLedger, AuthorizesUpToTheBudgetAndNoFurther) {
  for (MacUiQaCase testCase : MacUiQaCase::allCases()) {
    const MacUiQaActionBudget budget = testCase.expectedActionBudget();
    for (MacUiQaAction action : allMacUiQaActions) {
      SCOPED_TRACE(std::string(testCase.rawValue()) + " " + std::string(actionName(action)));
      MacUiQaActionLedger ledger;
      for (int64_t i = 0; i < budget.count(action); ++i) {
        EXPECT_TRUE(ledger.authorize(action, budget));
        EXPECT_EQ(ledger.observed().count(action), i + 1);
      }
      // The whole budget snapshot is compared, so the refused calls below must leave every counter
      // unchanged, not just this action's.
      const MacUiQaActionBudget atBudget = ledger.observed();
      EXPECT_FALSE(ledger.authorize(action, budget));
      EXPECT_FALSE(ledger.authorize(action, budget));
      EXPECT_TRUE(ledger.observed() == atBudget);
      EXPECT_EQ(ledger.observed().count(action), budget.count(action));
    }
  }
}

TEST(MacUiQaActionLedger, RelaunchBudgetAllowsTwoLaunches) {
  const MacUiQaActionBudget budget = MacUiQaCase(MacUiQaCase::relaunch).expectedActionBudget();
  MacUiQaActionLedger ledger;
  EXPECT_TRUE(ledger.authorize(MacUiQaAction::launch, budget));
  EXPECT_TRUE(ledger.authorize(MacUiQaAction::launch, budget));
  EXPECT_FALSE(ledger.authorize(MacUiQaAction::launch, budget));
  EXPECT_EQ(ledger.observed().launch, 2);
}

// A count of 0 is not under a budget of -1, so authorize refuses. reasons still reports close
// because 0 differs from -1.
TEST(MacUiQaActionLedger, NegativeBudgetRefusesAndIsReportedAgainstAZeroCount) {
  MacUiQaActionBudget budget = zeroBudget;
  budget.close = -1;
  MacUiQaActionLedger ledger;
  EXPECT_FALSE(ledger.authorize(MacUiQaAction::close, budget));
  EXPECT_EQ(ledger.reasons(budget), Reasons{"unexpected_close_count"});
}

TEST(MacUiQaActionLedger, ExactSpendOfEveryCaseGivesNoReasons) {
  for (MacUiQaCase testCase : MacUiQaCase::allCases()) {
    const MacUiQaActionBudget budget = testCase.expectedActionBudget();
    MacUiQaActionLedger ledger;
    // Interleaved, one action after another, as a run would perform them.
    for (bool authorized = true; authorized;) {
      authorized = false;
      for (MacUiQaAction action : allMacUiQaActions) authorized = ledger.authorize(action, budget) || authorized;
    }
    EXPECT_TRUE(ledger.observed() == budget) << testCase.rawValue();
    EXPECT_EQ(ledger.reasons(budget), Reasons{}) << testCase.rawValue();
  }
}

TEST(MacUiQaActionLedger, ReasonsNameEveryDifferingCounterInCounterOrder) {
  // A fresh ledger differs from welcome's budget in exactly construct, launch and terminate, so
  // those are the only counters that budget sets nonzero.
  EXPECT_EQ(MacUiQaActionLedger().reasons(MacUiQaCase(MacUiQaCase::welcome).expectedActionBudget()),
            (Reasons{"unexpected_construct_count", "unexpected_launch_count", "unexpected_terminate_count"}));

  // Every counter off by one, recorded in reverse order: the codes still come in counter order.
  MacUiQaActionLedger ledger;
  for (auto action = allMacUiQaActions.rbegin(); action != allMacUiQaActions.rend(); ++action) ledger.record(*action);
  const Reasons allCodes{
      "unexpected_construct_count",     "unexpected_launch_count",          "unexpected_terminate_count",
      "unexpected_close_count",         "unexpected_reopen_count",          "unexpected_relaunch_count",
      "unexpected_primary_click_count", "unexpected_cancel_click_count",    "unexpected_return_key_count",
      "unexpected_escape_key_count",    "unexpected_dashboard_claim_count", "unexpected_service_activation_count"};
  EXPECT_EQ(ledger.reasons(zeroBudget), allCodes);  // too many of each
  MacUiQaActionBudget twos{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(ledger.reasons(twos), allCodes);  // too few of each
  // count returns a writable reference, which sets every entry of twos to 1 to match the ledger
  // exactly.
  for (MacUiQaAction action : allMacUiQaActions) twos.count(action) = 1;
  EXPECT_EQ(ledger.reasons(twos), Reasons{});
}

TEST(MacUiQaActionLedger, RecordCountsPastWhatAuthorizeAllows) {
  const MacUiQaActionBudget budget = MacUiQaCase(MacUiQaCase::mouseCancel).expectedActionBudget();
  MacUiQaActionLedger ledger;
  EXPECT_TRUE(ledger.authorize(MacUiQaAction::primaryClick, budget));
  // mouseCancel's budget allows one primary click, so the second authorize is refused. record then
  // counts a second click anyway.
  EXPECT_FALSE(ledger.authorize(MacUiQaAction::primaryClick, budget));
  ledger.record(MacUiQaAction::primaryClick);
  EXPECT_EQ(ledger.observed().primaryClick, 2);
  const Reasons reasons = ledger.reasons(budget);
  EXPECT_NE(std::find(reasons.begin(), reasons.end(), "unexpected_primary_click_count"), reasons.end());
  // A budgetless action can still be recorded, and is then reported.
  ledger.record(MacUiQaAction::dashboardClaim);
  EXPECT_EQ(ledger.observed().dashboardClaim, 1);
  // dashboardClaim's code comes last because serviceActivation, the only later counter, still
  // matches its zero budget.
  EXPECT_EQ(ledger.reasons(budget).back(), "unexpected_dashboard_claim_count");
}

TEST(MacUiQaActionLedger, CountersStopAtTheLargestValue) {
  MacUiQaActionBudget nearlyFull = zeroBudget;
  // launch starts one below the limit and close at it: one record saturates launch, and further
  // records move neither counter.
  nearlyFull.launch = largest - 1;
  nearlyFull.close = largest;
  MacUiQaActionLedger ledger = MacUiQaActionLedgerProbe::startingAt(nearlyFull);

  ledger.record(MacUiQaAction::launch);
  EXPECT_EQ(ledger.observed().launch, largest);
  ledger.record(MacUiQaAction::launch);
  ledger.record(MacUiQaAction::close);
  EXPECT_EQ(ledger.observed().launch, largest);
  EXPECT_EQ(ledger.observed().close, largest);

  MacUiQaActionBudget unlimited = zeroBudget;
  unlimited.close = largest;
  // A count equal to the budget is not under it, so even a budget of the largest value refuses.
  // reasons then names only launch, since close equals its budget.
  EXPECT_FALSE(ledger.authorize(MacUiQaAction::close, unlimited));
  EXPECT_EQ(ledger.observed().close, largest);
  EXPECT_EQ(ledger.reasons(unlimited), Reasons{"unexpected_launch_count"});
}

}  // namespace
}  // namespace orv::uiqa
