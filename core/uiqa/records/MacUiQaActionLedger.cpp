/*
 * Implements the action ledger: record and authorize each raise one counter of the observed
 * budget, and reasons compares all twelve counters with an expected budget, turning each mismatch
 * into a snake_case code.
 */
#include "core/uiqa/records/MacUiQaActionLedger.h"

#include <limits>
#include <string_view>

namespace orv::uiqa {

namespace {

// The code is the action's name in snake_case inside "unexpected_…_count", so primaryClick gives
// unexpected_primary_click_count.
std::string_view reasonCode(MacUiQaAction action) {
  switch (action) {
    case MacUiQaAction::construct: return "unexpected_construct_count";
    case MacUiQaAction::launch: return "unexpected_launch_count";
    case MacUiQaAction::terminate: return "unexpected_terminate_count";
    case MacUiQaAction::close: return "unexpected_close_count";
    case MacUiQaAction::reopen: return "unexpected_reopen_count";
    case MacUiQaAction::relaunch: return "unexpected_relaunch_count";
    case MacUiQaAction::primaryClick: return "unexpected_primary_click_count";
    case MacUiQaAction::cancelClick: return "unexpected_cancel_click_count";
    case MacUiQaAction::returnKey: return "unexpected_return_key_count";
    case MacUiQaAction::escapeKey: return "unexpected_escape_key_count";
    case MacUiQaAction::dashboardClaim: return "unexpected_dashboard_claim_count";
    case MacUiQaAction::serviceActivation: return "unexpected_service_activation_count";
  }
  return {};
}

}  // namespace

void MacUiQaActionLedger::record(MacUiQaAction action) {
  // Saturates: one more past the largest counter would overflow, and the count is already "too many".
  int64_t& counter = observed_.count(action);
  if (counter < std::numeric_limits<int64_t>::max()) ++counter;
}

// With a launch budget of 2, the first two calls return true and leave the counter at 2; the third
// finds 2 >= 2 and returns false without counting.
bool MacUiQaActionLedger::authorize(MacUiQaAction action, const MacUiQaActionBudget& expecting) {
  int64_t& counter = observed_.count(action);
  // Below a budget counter, the counter is below the largest value too, so the step cannot overflow.
  if (counter >= expecting.count(action)) return false;
  ++counter;
  return true;
}

std::vector<std::string> MacUiQaActionLedger::reasons(const MacUiQaActionBudget& expecting) const {
  std::vector<std::string> codes;
  // Walking allMacUiQaActions keeps counter order: three launches against 2 and no click against 1
  // give the launch code, then the primary-click code.
  for (MacUiQaAction action : allMacUiQaActions) {
    if (observed_.count(action) != expecting.count(action)) codes.emplace_back(reasonCode(action));
  }
  return codes;
}

}  // namespace orv::uiqa
