#pragma once

#include "app/broker/ApprovalRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/ProofRecords.h"
#include "app/model/ModelFace.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace orv {

inline constexpr std::string_view approveDecision = "approve";
inline constexpr std::string_view denyDecision = "deny";

// The running-action key of a decision on one approval: "approve:<id>" or "deny:<id>".
inline std::string approvalDecisionKey(std::string_view decision, std::string_view approvalID) {
  return std::string(decision) + ":" + std::string(approvalID);
}

// Which decision on one approval is running, read from the model's running actions.
struct RunningDecision {
  bool approving = false;
  bool denying = false;

  bool any() const { return approving || denying; }
  friend bool operator==(const RunningDecision&, const RunningDecision&) = default;

  static RunningDecision of(std::string_view approvalID, const std::set<std::string>& running) {
    return {.approving = running.contains(approvalDecisionKey(approveDecision, approvalID)),
            .denying = running.contains(approvalDecisionKey(denyDecision, approvalID))};
  }
};

// The model's face for approvals, the kill switch and the emergency revoke, with the audit trail and
// the latest proof they are judged by.
class ApprovalsFace : public virtual ModelFace {
 public:
  Observable<std::vector<ApprovalSummary>> approvals{*this, "approvals", {}};
  Observable<std::vector<AuditEvent>> auditEvents{*this, "auditEvents", {}};
  Observable<std::optional<LatestProofResponse>> latestProof{*this, "latestProof", std::nullopt};
  // Follows only the last successful switch of the kill switch and the emergency revoke; the broker's
  // own state is not read back.
  Observable<bool> killSwitchActive{*this, "killSwitchActive", false};

  // --- Commands.
  virtual QCoro::Task<void> approve(ApprovalSummary approval) = 0;
  virtual QCoro::Task<void> deny(ApprovalSummary approval) = 0;
  // Sends the sample agent's protected write for the selected connector, so that an approval appears.
  // It stands for the agent, not the operator: no session header goes with it.
  virtual QCoro::Task<void> requestProtectedWrite() = 0;
  virtual QCoro::Task<void> setKillSwitch(bool enabled) = 0;
  // Engages the kill switch, then revokes every active agent key one at a time and refreshes. A
  // refused kill switch revokes nothing.
  virtual QCoro::Task<void> emergencyRevokeAllAgentKeys() = 0;
  // Asks the main window to show its revoke-all confirmation; revokes nothing.
  virtual void requestKillSwitchConfirmation() = 0;

  // --- Signals.
  // Calls `show` on each request for the revoke-all confirmation while `receiver` lives.
  virtual QMetaObject::Connection onKillSwitchConfirmationRequested(QObject* receiver, std::function<void()> show) = 0;

 protected:
  ~ApprovalsFace() = default;
};

}  // namespace orv
