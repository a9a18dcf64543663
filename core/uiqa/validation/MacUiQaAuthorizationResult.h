#pragma once

#include "core/uiqa/records/MacUiQaActionBudget.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include "support/Text.h"

#include <algorithm>
#include <optional>

namespace orv::uiqa {

// What the validator decided for one request: every rule it breaks, once each and in check order, and
// the run permit's action budget when there is none. The validator gives a budget only with an empty
// list; a result built by hand may differ, and `isAuthorized` looks at the list alone.
struct MacUiQaAuthorizationResult {
  ReasonList reasons;
  std::optional<MacUiQaActionBudget> actionBudget;

  bool isAuthorized() const { return reasons.empty(); }

  // The same codes in the same order, and budgets both absent or both present and equal.
  friend bool operator==(const MacUiQaAuthorizationResult& a, const MacUiQaAuthorizationResult& b) {
    return std::equal(a.reasons.begin(), a.reasons.end(), b.reasons.begin(), b.reasons.end(),
                      [](const std::string& x, const std::string& y) { return canonicallyEqual(x, y); }) &&
           a.actionBudget == b.actionBudget;
  }
};

}  // namespace orv::uiqa
