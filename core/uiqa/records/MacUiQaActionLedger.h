#pragma once

#include "core/uiqa/records/MacUiQaAction.h"
#include "core/uiqa/records/MacUiQaActionBudget.h"

#include <string>
#include <vector>

namespace orv::uiqa {

// Counts the actions of one run against a budget. Only `record` and `authorize` change the counts;
// the ledger has no JSON form and no equality.
class MacUiQaActionLedger {
 public:
  // A ledger whose counters are all 0.
  MacUiQaActionLedger() = default;

  // How often each action has been counted so far.
  const MacUiQaActionBudget& observed() const { return observed_; }

  // Counts the action without the budget test. A counter already at the largest value stays there.
  void record(MacUiQaAction action);

  // The gate for an action about to happen: true, and the action counted, while its counter is below
  // the budget's; false, and nothing counted, otherwise (so a budget of 0 always refuses).
  bool authorize(MacUiQaAction action, const MacUiQaActionBudget& expecting);

  // "unexpected_<action>_count" for every counter that differs from the budget, too many or too few, in
  // counter order; empty when the run performed exactly its budget.
  std::vector<std::string> reasons(const MacUiQaActionBudget& expecting) const;

 private:
  // Lets tests start a ledger near the largest count, which no run reaches.
  friend struct MacUiQaActionLedgerProbe;

  MacUiQaActionBudget observed_{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace orv::uiqa
