#pragma once

#include "core/uiqa/records/MacUiQaAction.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <tuple>

namespace orv::uiqa {

// How many times each countable action may happen (as a run permit's `actionBudget` and a case's
// expected budget), or has happened (as an action ledger's `observed`). One counter per action, named
// and ordered like the actions; no schema identifier. Built from all 12 counters in field order.
struct MacUiQaActionBudget {
  int64_t construct;
  int64_t launch;
  int64_t terminate;
  int64_t close;
  int64_t reopen;
  int64_t relaunch;
  int64_t primaryClick;
  int64_t cancelClick;
  int64_t returnKey;
  int64_t escapeKey;
  int64_t dashboardClaim;
  int64_t serviceActivation;

  // The counter of one action.
  constexpr int64_t& count(MacUiQaAction action) { return this->*counter(action); }
  constexpr int64_t count(MacUiQaAction action) const { return this->*counter(action); }

  static constexpr auto fields() {
    return std::tuple{field("construct", &MacUiQaActionBudget::construct),
                      field("launch", &MacUiQaActionBudget::launch),
                      field("terminate", &MacUiQaActionBudget::terminate),
                      field("close", &MacUiQaActionBudget::close),
                      field("reopen", &MacUiQaActionBudget::reopen),
                      field("relaunch", &MacUiQaActionBudget::relaunch),
                      field("primaryClick", &MacUiQaActionBudget::primaryClick),
                      field("cancelClick", &MacUiQaActionBudget::cancelClick),
                      field("returnKey", &MacUiQaActionBudget::returnKey),
                      field("escapeKey", &MacUiQaActionBudget::escapeKey),
                      field("dashboardClaim", &MacUiQaActionBudget::dashboardClaim),
                      field("serviceActivation", &MacUiQaActionBudget::serviceActivation)};
  }
  friend bool operator==(const MacUiQaActionBudget& a, const MacUiQaActionBudget& b) { return recordsEqual(a, b); }

 private:
  static constexpr int64_t MacUiQaActionBudget::*counter(MacUiQaAction action) {
    switch (action) {
      case MacUiQaAction::construct: return &MacUiQaActionBudget::construct;
      case MacUiQaAction::launch: return &MacUiQaActionBudget::launch;
      case MacUiQaAction::terminate: return &MacUiQaActionBudget::terminate;
      case MacUiQaAction::close: return &MacUiQaActionBudget::close;
      case MacUiQaAction::reopen: return &MacUiQaActionBudget::reopen;
      case MacUiQaAction::relaunch: return &MacUiQaActionBudget::relaunch;
      case MacUiQaAction::primaryClick: return &MacUiQaActionBudget::primaryClick;
      case MacUiQaAction::cancelClick: return &MacUiQaActionBudget::cancelClick;
      case MacUiQaAction::returnKey: return &MacUiQaActionBudget::returnKey;
      case MacUiQaAction::escapeKey: return &MacUiQaActionBudget::escapeKey;
      case MacUiQaAction::dashboardClaim: return &MacUiQaActionBudget::dashboardClaim;
      case MacUiQaAction::serviceActivation: return &MacUiQaActionBudget::serviceActivation;
    }
    return &MacUiQaActionBudget::serviceActivation;  // unreachable: every action has a counter
  }
};

}  // namespace orv::uiqa
