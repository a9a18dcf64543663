#include "app/model/ModelOperation.h"
#include "support/JSON.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

namespace {

const std::string writeTestActionKey = "writeTest";
// The sample agent the protected write stands for.
constexpr std::string_view sampleAgentID = "codex";

// The tool the protected write asks for: the first previewed tool that is not exactly a read
// ("Read" counts as not read), else the connector's usual write.
std::string protectedWriteToolID(const ConnectorSummary& connector) {
  if (connector.toolPreview) {
    for (const ConnectorToolPreview& tool : *connector.toolPreview) {
      if (tool.mode != "read") return tool.id;
    }
  }
  if (connector.id == "github") return "github.issue.create";
  return connector.id + ".message.post";
}

}  // namespace

// --- Decisions

QCoro::Task<void> AppModel::approve(ApprovalSummary approval) {
  return asCommand(decideApprovalSteps(std::move(approval), std::string(approveDecision)));
}

QCoro::Task<void> AppModel::deny(ApprovalSummary approval) {
  return asCommand(decideApprovalSteps(std::move(approval), std::string(denyDecision)));
}

QCoro::Task<void> AppModel::decideApprovalSteps(ApprovalSummary approval, std::string decision) {
  const bool approving = decision == approveDecision;
  // Held until after the refresh on success.
  const RunningAction running(*this, approvalDecisionKey(decision, approval.id));
  JSONObject body;
  if (!approving) body.emplace("reason", "Denied from Orvane Mac app");
  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("approvals"),
                                        QString::fromStdString(approval.id), QString::fromStdString(decision)};
  // On failure the approval stays listed until the next refresh.
  Request<QByteArray> decide{
      .progress = (approving ? "Approving " : "Denying ") + approval.toolId,
      .send = [this, path, body] { return client.postJSON(brokerURL(), path, body, operatorHeaders()); },
      .wording = FailureWording::brokerWords};
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(decide));
  co_await std::move(sent);
}

// --- Protected-write test

QCoro::Task<void> AppModel::requestProtectedWrite() { return asCommand(requestProtectedWriteSteps()); }

QCoro::Task<void> AppModel::requestProtectedWriteSteps() {
  const std::optional<ConnectorSummary> connector = selectedConnector();
  if (!connector) co_return;
  const RunningAction running(*this, writeTestActionKey);
  JSONObject body{
      {"agentId", std::string(sampleAgentID)},
      {"connectorId", connector->id},
      {"toolId", protectedWriteToolID(*connector)},
      {"input",
       {{"title", "Mac approval smoke test"}, {"body", "This protected write should require local approval."}}}};
  // The sample agent's request, not the operator's: no session header, even while one is held. The
  // refresh lists the approval the broker now holds.
  Request<QByteArray> write{
      .progress = "Requesting protected write",
      .send = [this, body] { return client.postJSON(brokerURL(), QStringLiteral("/v1/execute"), body, {}); },
      .wording = FailureWording::friendly};
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(write));
  co_await std::move(sent);
}

}  // namespace orv
