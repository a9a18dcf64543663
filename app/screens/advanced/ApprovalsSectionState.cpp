/*
 * Turns the approvals face's list and running-action set into render states for the section and
 * its rows. A row's buttons turn off while an approve or deny for its id runs, and only the
 * running decision shows as in flight. The test button checks the fixed test key in the same set.
 */
#include "app/screens/advanced/ApprovalsSectionState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ApprovalsFace.h"

#include <utility>

namespace orv {

using namespace ApprovalsSectionText;

namespace {

// Between the parts of a one-line compound fact.
constexpr std::string_view factSeparator = " \u00b7 ";

}  // namespace

bool ApprovalRowViewState::rowBusy(const ApprovalSummary& approval, const std::set<std::string>& running) {
  return RunningDecision::of(approval.id, running).any();
}

std::optional<std::string> ApprovalRowViewState::displayInputText(const std::optional<ApprovalDisplayInput>& input) {
  if (!input || input->empty()) return std::nullopt;
  // The map orders its keys bytewise, which for UTF-8 is the order of their code points.
  std::string text;
  for (const auto& [key, value] : *input) {
    if (!text.empty()) text += '\n';
    // Each value is printed in its debug form; a line feed goes before every entry but the first,
    // so two entries give two lines with no trailing break.
    text += key + ": " + value.debugString();
  }
  return text;
}

ApprovalRowViewState ApprovalRowViewState::make(const ApprovalSummary& approval, const std::set<std::string>& running) {
  const RunningDecision decision = RunningDecision::of(approval.id, running);
  std::string detail =
      approval.agentId + std::string(factSeparator) + approval.risk + std::string(factSeparator) + approval.connectorId;
  // For example, tool "write", agent "a1", risk "high" and connector "c" give "write, a1 · high ·
  // c".
  std::string label = approval.toolId + ", " + detail;
  return {
      .id = approval.id,
      .toolId = approval.toolId,
      .detail = std::move(detail),
      .accessibilityLabel = std::move(label),
      .buttonsEnabled = !decision.any(),
      .approveInFlight = decision.approving,
      .denyInFlight = decision.denying,
      .inputText = displayInputText(approval.displayInput),
  };
}

ApprovalsSectionState::Inputs ApprovalsSectionState::Inputs::read(const ApprovalsFace& approvals) {
  return {.approvals = approvals.approvals(), .running = approvals.runningActions()};
}

ApprovalsSectionState ApprovalsSectionState::make(const Inputs& inputs) {
  ApprovalsSectionState state{
      .subtitle = std::to_string(inputs.approvals.size()) + std::string(waitingSuffix),
      .tint = inputs.approvals.empty() ? BrandPalette::success : BrandPalette::amber,
      .testInFlight = inputs.running.contains(std::string(testKey)),
      .approvals = inputs.approvals,
  };
  // Rows are built in the model's order, one for each entry in approvals, which the section's
  // keyed placement relies on.
  for (const ApprovalSummary& approval : inputs.approvals)
    state.rows.push_back(ApprovalRowViewState::make(approval, inputs.running));
  return state;
}

}  // namespace orv
