#include "core/uiqa/records/MacUiQaCase.h"

#include "support/Text.h"

namespace orv::uiqa {

std::optional<MacUiQaCase> MacUiQaCase::fromRawValue(std::string_view raw) {
  for (MacUiQaCase testCase : allCases()) {
    if (canonicallyEqual(raw, testCase.rawValue())) return testCase;
  }
  return std::nullopt;
}

const std::array<MacUiQaCase, 5>& MacUiQaCase::allCases() {
  static constexpr std::array<MacUiQaCase, 5> cases{welcome, mouseCancel, keyboardCancel, closeAndReopen, relaunch};
  return cases;
}

std::string_view MacUiQaCase::rawValue() const {
  switch (value_) {
    case welcome: return "testWelcomeHasStableAccessibilityContract";
    case mouseCancel: return "testTurnOnTransitionCanBeCancelledByMouse";
    case keyboardCancel: return "testTurnOnTransitionCanBeCancelledByKeyboard";
    case closeAndReopen: return "testMainWindowClosesAndReopensWithKeyboardShortcut";
    case relaunch: return "testRelaunchRetainsOnlyIsolatedNonSecretFirstRunState";
  }
  return {};
}

MacUiQaActionBudget MacUiQaCase::expectedActionBudget() const {
  // Every case builds and launches the app once and terminates what it launched; the relaunch case
  // launches twice. Each case's own interaction comes in a pair (close and reopen, click and cancel,
  // return and escape). Nothing claims the dashboard or activates the service.
  const int64_t launches = value_ == relaunch ? 2 : 1;
  const int64_t closesAndReopens = value_ == closeAndReopen ? 1 : 0;
  const int64_t clicks = value_ == mouseCancel ? 1 : 0;
  const int64_t keys = value_ == keyboardCancel ? 1 : 0;
  return MacUiQaActionBudget{
      .construct = 1,
      .launch = launches,
      .terminate = launches,
      .close = closesAndReopens,
      .reopen = closesAndReopens,
      .relaunch = value_ == relaunch ? 1 : 0,
      .primaryClick = clicks,
      .cancelClick = clicks,
      .returnKey = keys,
      .escapeKey = keys,
      .dashboardClaim = 0,
      .serviceActivation = 0,
  };
}

}  // namespace orv::uiqa
