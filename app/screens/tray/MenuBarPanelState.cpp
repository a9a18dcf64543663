/*
 * Turns model readings into plain, comparable state values for the tray panel, its approval rows
 * and the tray icon. Each read() gathers the model's values into an inputs struct. Each make()
 * derives its state from those inputs alone, so a screen can compare one result with the last one.
 */
#include "app/screens/tray/MenuBarPanelState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "support/Text.h"

#include <unordered_set>
#include <utility>

namespace orv {

using namespace MenuBarPanelText;

namespace {

// "1 agent key", "2 agent keys": plain decimal, singular exactly for one.
std::string counted(int64_t count, std::string_view noun) {
  // Any count but one takes the plural: 0 gives "0 apps" and 1 gives "1 app".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

RiskAppearance RiskAppearance::of(std::string_view risk) {
  const std::string word = lowercased(risk);
  // The tint is chosen from the lower-cased word, so "High" and "HIGH" both get danger. The title
  // is made from the risk as given, not from the lower-cased word.
  const QColor tint = word == "high"     ? BrandPalette::danger
                      : word == "medium" ? BrandPalette::warning
                                         : BrandPalette::pewter;
  return {capitalized(risk), tint};
}

ApprovalRowState ApprovalRowState::make(const ApprovalSummary& approval, const std::set<std::string>& runningActions) {
  const RunningDecision running = RunningDecision::of(approval.id, runningActions);
  RiskAppearance risk = RiskAppearance::of(approval.risk);
  std::string label = approval.toolId + ", " + approval.agentId + ", " + risk.title;
  return {.approval = approval,
          .risk = std::move(risk),
          .accessibilityLabel = std::move(label),
          .isWorking = running.any(),
          .approveSpins = running.approving,
          .denySpins = running.denying};
}

MenuBarPanelInputs MenuBarPanelInputs::read(Faces model) {
  return {
      .killSwitchActive = model.approvalsFace().killSwitchActive(),
      .serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified(),
      .isRefreshing = model.serviceFace().isRefreshing(),
      .activeMasterKeysCount = model.keysFace().activeMasterKeysCount(),
      .connectedAccountsCount = model.connectionsFace().connectedAccountsCount(),
      .approvals = model.approvalsFace().approvals(),
      .runningActions = model.modelFace().runningActions(),
  };
}

MenuBarPanelState MenuBarPanelState::make(const MenuBarPanelInputs& in) {
  MenuBarPanelState state;
  // The kill switch takes precedence over service health: with both true, the header shows the
  // engaged message with a danger dot.
  if (in.killSwitchActive) {
    state.statusTitle = killSwitchEngaged;
    state.statusDetail = killSwitchDetail;
    state.statusDotColor = BrandPalette::danger;
  } else if (in.serviceHealthyAndVerified) {
    state.statusTitle = readyTitle;
    // With 2 active keys and 1 connected account, the detail reads "2 agent keys · 1 app
    // connected".
    state.statusDetail = counted(in.activeMasterKeysCount, "agent key") + " \u00b7 " +
                         counted(in.connectedAccountsCount, "app") + " connected";
    state.statusDotColor = BrandPalette::success;
  } else {
    state.statusTitle = offTitle;
    state.statusDetail = offDetail;
    state.statusDotColor = BrandPalette::warning;
  }
  state.refreshing = in.isRefreshing;
  std::unordered_set<std::string> seen;
  for (const ApprovalSummary& approval : in.approvals) {
    // insert() answers false for an id already seen. For ids a, b, a, only the first a and b
    // become rows, in the model's order.
    if (seen.insert(approval.id).second) state.rows.push_back(ApprovalRowState::make(approval, in.runningActions));
  }
  state.killSwitchForm = in.killSwitchActive ? KillSwitchForm::disable : KillSwitchForm::revokeAll;
  // The footer button works only when no refresh is running, and then only when it has something
  // to do: disabling an engaged kill switch, or revoking while the service is healthy and
  // verified.
  state.killSwitchEnabled = !in.isRefreshing && (in.killSwitchActive || in.serviceHealthyAndVerified);
  return state;
}

MenuBarLabelState::Inputs MenuBarLabelState::Inputs::read(const ApprovalsFace& model) {
  return {.killSwitchActive = model.killSwitchActive(), .approvalsCount = model.approvals().size()};
}

MenuBarLabelState MenuBarLabelState::make(const Inputs& in) {
  MenuBarLabelState state;
  state.symbol = in.killSwitchActive ? killSwitchKeySymbol : keySymbol;
  state.symbolTint = in.killSwitchActive ? BrandPalette::danger : BrandPalette::textPrimary;
  state.accessibilityLabel = labelName;
  if (in.killSwitchActive) state.accessibilityLabel += ", " + std::string(killSwitchEngaged);
  if (in.approvalsCount > 0) {
    // A count of 7 shows "7" and 100 shows "99+". The spoken label keeps the exact count, as in
    // "Orvane, 100 pending approvals".
    state.badge = in.approvalsCount > 99 ? std::string("99+") : std::to_string(in.approvalsCount);
    state.accessibilityLabel += ", " + counted(static_cast<int64_t>(in.approvalsCount), "pending approval");
  }
  return state;
}

}  // namespace orv
