/*
 * Checks the UI QA case enumeration. allCases yields five cases in a fixed order, and each case's
 * rawValue maps back to it through fromRawValue. Parsing accepts only the exact method name, up to
 * canonical Unicode equivalence, and each case reports a fixed action budget. Cases are also put
 * into an unordered_set, so the type has to work with std::hash and ==.
 */
#include "core/uiqa/records/MacUiQaCase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

namespace orv::uiqa {
namespace {

TEST(MacUiQaCase, AllCasesInDeclarationOrderWithTheirMethodNames) {
  // Each row pairs an enumerator with the test method name its rawValue must return, and the row
  // order is the order allCases must yield.
  const struct {
    MacUiQaCase::Value value;
    const char* rawValue;
  } expected[] = {
      {MacUiQaCase::welcome, "testWelcomeHasStableAccessibilityContract"},
      {MacUiQaCase::mouseCancel, "testTurnOnTransitionCanBeCancelledByMouse"},
      {MacUiQaCase::keyboardCancel, "testTurnOnTransitionCanBeCancelledByKeyboard"},
      {MacUiQaCase::closeAndReopen, "testMainWindowClosesAndReopensWithKeyboardShortcut"},
      {MacUiQaCase::relaunch, "testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState"},
  };
  // ASSERT rather than EXPECT ends the test on a size mismatch, so the loop's indexing into
  // allCases stays in range.
  ASSERT_EQ(MacUiQaCase::allCases().size(), std::size(expected));
  std::unordered_set<MacUiQaCase> seen;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const MacUiQaCase testCase = MacUiQaCase::allCases()[i];
    EXPECT_EQ(testCase, expected[i].value);
    EXPECT_EQ(testCase.rawValue(), expected[i].rawValue);
    // fromRawValue returns an optional, so this checks that it is the exact inverse of rawValue
    // for every case.
    EXPECT_EQ(MacUiQaCase::fromRawValue(expected[i].rawValue), testCase);
    seen.insert(testCase);
  }
  // Five inserts leaving a set of size five shows that no two cases compare equal.
  EXPECT_EQ(seen.size(), std::size(expected));
}

TEST(MacUiQaCase, IsMadeOnlyFromItsExactMethodName) {
  // The nullopt rows show that each of these fails: other letter case, leading or trailing
  // whitespace, a trailing NUL (the 42-character string is the 41-character name plus an embedded
  // zero), truncation, a short alias, empty text and a byte that is not valid UTF-8.
  const struct {
    std::string text;
    std::optional<MacUiQaCase> testCase;
  } cases[] = {
      {"testWelcomeHasStableAccessibilityContract", MacUiQaCase::welcome},
      {"testwelcomehasstableaccessibilitycontract", std::nullopt},
      {"TESTWELCOMEHASSTABLEACCESSIBILITYCONTRACT", std::nullopt},
      {" testWelcomeHasStableAccessibilityContract", std::nullopt},
      {"testWelcomeHasStableAccessibilityContract ", std::nullopt},
      {"testWelcomeHasStableAccessibilityContract\n", std::nullopt},
      {std::string("testWelcomeHasStableAccessibilityContract\0", 42), std::nullopt},
      {"testWelcomeHasStableAccessibilityContrac", std::nullopt},
      {"welcome", std::nullopt},
      {"", std::nullopt},
      // KELVIN SIGN is canonically equivalent to "K": the same text.
      {"testTurnOnTransitionCanBeCancelledBy\u212Aeyboard", MacUiQaCase::keyboardCancel},
      {"testTurnOnTransitionCanBeCancelledBy\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    // Streams the input text so a failing row can be told apart from the others.
    EXPECT_EQ(MacUiQaCase::fromRawValue(c.text), c.testCase) << c.text;
  }
}

TEST(MacUiQaCase, ExpectedActionBudgets) {
  // Each budget holds twelve counts in the order of the comment below; relaunch, for instance,
  // expects two launches, two terminations and one relaunch.
  const struct {
    MacUiQaCase::Value testCase;
    MacUiQaActionBudget budget;
  } table[] = {
      // construct, launch, terminate, close, reopen, relaunch, primaryClick, cancelClick, returnKey,
      // escapeKey, dashboardClaim, serviceActivation
      {MacUiQaCase::welcome, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {MacUiQaCase::mouseCancel, {1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {MacUiQaCase::keyboardCancel, {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
      {MacUiQaCase::closeAndReopen, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {MacUiQaCase::relaunch, {1, 2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : table) {
    const MacUiQaCase testCase = row.testCase;
    // The comparison uses == inside EXPECT_TRUE, so a failure reports only the case's raw value
    // and not the budgets.
    EXPECT_TRUE(testCase.expectedActionBudget() == row.budget) << testCase.rawValue();
  }
}

}  // namespace
}  // namespace orv::uiqa
