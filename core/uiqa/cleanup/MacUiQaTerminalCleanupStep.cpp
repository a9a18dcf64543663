/*
 * Converts the two cleanup step kinds to and from their raw text and JSON. Both classes go through
 * the two templates below. stepFromRawValue scans a class's allCases and returns the first case
 * whose rawValue matches. decodeStep accepts only a JSON string, hands it to that class's
 * fromRawValue and otherwise throws. encode writes rawValue as a JSON string, so decode reads back
 * exactly what encode wrote.
 */
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupStep.h"

#include "support/JSON.h"
#include "support/Text.h"

#include <string>

namespace orv::uiqa {

namespace {

// Linear scan in allCases order, comparing through canonicallyEqual; text matching no case gives
// nullopt rather than a default step.
template <typename Step, std::size_t count>
std::optional<Step> stepFromRawValue(const std::array<Step, count>& steps, std::string_view raw) {
  for (Step step : steps) {
    if (canonicallyEqual(raw, step.rawValue())) return step;
  }
  return std::nullopt;
}

template <typename Step>
Step decodeStep(const JSON& value, std::string_view what) {
  // A number, object or null skips the lookup, and a string naming no case falls through, so both
  // end in the same error.
  if (value.is_string()) {
    if (const auto step = Step::fromRawValue(value.get_ref<const std::string&>())) return *step;
  }
  // The message names the kind, e.g. "The value is not a cleanup step."
  throw JSONDecodingError("The value is not a " + std::string(what) + ".");
}

}  // namespace

std::optional<MacUiQaTerminalCleanupStep> MacUiQaTerminalCleanupStep::fromRawValue(std::string_view raw) {
  return stepFromRawValue(allCases(), raw);
}

const std::array<MacUiQaTerminalCleanupStep, 4>& MacUiQaTerminalCleanupStep::allCases() {
  // Built once, on the first call; fromRawValue finds only the steps listed here, so a new
  // enumerator must be added both here and to rawValue.
  static constexpr std::array<MacUiQaTerminalCleanupStep, 4> steps{signalTerm, signalKill, complete, deny};
  return steps;
}

std::string_view MacUiQaTerminalCleanupStep::rawValue() const {
  switch (value_) {
    case signalTerm: return "signalTerm";
    case signalKill: return "signalKill";
    case complete: return "complete";
    case deny: return "deny";
  }
  return {};
}

MacUiQaTerminalCleanupStep MacUiQaTerminalCleanupStep::decode(const JSON& value) {
  return decodeStep<MacUiQaTerminalCleanupStep>(value, "cleanup step");
}

JSON MacUiQaTerminalCleanupStep::encode() const { return std::string(rawValue()); }

std::optional<MacUiQaTerminalCleanupLaunchStep> MacUiQaTerminalCleanupLaunchStep::fromRawValue(std::string_view raw) {
  return stepFromRawValue(allCases(), raw);
}

const std::array<MacUiQaTerminalCleanupLaunchStep, 2>& MacUiQaTerminalCleanupLaunchStep::allCases() {
  static constexpr std::array<MacUiQaTerminalCleanupLaunchStep, 2> steps{resumeExactRuntime, discardSuspendedRuntime};
  return steps;
}

std::string_view MacUiQaTerminalCleanupLaunchStep::rawValue() const {
  switch (value_) {
    case resumeExactRuntime: return "resumeExactRuntime";
    case discardSuspendedRuntime: return "discardSuspendedRuntime";
  }
  return {};
}

MacUiQaTerminalCleanupLaunchStep MacUiQaTerminalCleanupLaunchStep::decode(const JSON& value) {
  return decodeStep<MacUiQaTerminalCleanupLaunchStep>(value, "cleanup launch step");
}

JSON MacUiQaTerminalCleanupLaunchStep::encode() const { return std::string(rawValue()); }

}  // namespace orv::uiqa
