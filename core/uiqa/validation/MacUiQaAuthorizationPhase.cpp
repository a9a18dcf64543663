/*
 * Converts the five authorization phases to and from their text names and answers which
 * phase-dependent rules apply. fromRawValue compares the text with each phase's rawValue in
 * allCases order, so those names must stay distinct and a phase missing from allCases could never
 * be parsed.
 */
#include "core/uiqa/validation/MacUiQaAuthorizationPhase.h"

#include "support/Text.h"

namespace orv::uiqa {

std::optional<MacUiQaAuthorizationPhase> MacUiQaAuthorizationPhase::fromRawValue(std::string_view raw) {
  for (MacUiQaAuthorizationPhase phase : allCases()) {
    if (canonicallyEqual(raw, phase.rawValue())) return phase;
  }
  return std::nullopt;
}

// A function-local constexpr array gives a reference that stays valid for the whole program.
const std::array<MacUiQaAuthorizationPhase, 5>& MacUiQaAuthorizationPhase::allCases() {
  static constexpr std::array<MacUiQaAuthorizationPhase, 5> phases{runnerPreflight, rootRun, uiTestPrelaunch,
                                                                   uiTestAction, uiTestCleanup};
  return phases;
}

std::string_view MacUiQaAuthorizationPhase::rawValue() const {
  switch (value_) {
    case runnerPreflight: return "runner-preflight";
    case rootRun: return "root-run";
    case uiTestPrelaunch: return "ui-test-prelaunch";
    case uiTestAction: return "ui-test-action";
    case uiTestCleanup: return "ui-test-cleanup";
  }
  // Reached only when value_ is none of the five enumerators.
  return {};
}

bool MacUiQaAuthorizationPhase::expectsConsumedPermit() const {
  return value_ == uiTestAction || value_ == uiTestCleanup;
}

bool MacUiQaAuthorizationPhase::requiresAuthenticatedPeer() const {
  return value_ == uiTestPrelaunch || value_ == uiTestAction || value_ == uiTestCleanup;
}

// Only cleanup is exempt, so a stopped run can still be torn down.
bool MacUiQaAuthorizationPhase::enforcesObserverAgeAndStopLatch() const { return value_ != uiTestCleanup; }

}  // namespace orv::uiqa
