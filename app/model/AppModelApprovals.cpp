#include "app/model/AppModel.h"

#include "app/model/Outcome.h"
#include "support/JSON.h"

#include <QScopeGuard>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

namespace {

constexpr std::string_view approveDecision = "approve";
constexpr std::string_view denyDecision = "deny";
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
  const Alive alive(*this);
  const bool approving = decision == approveDecision;
  const std::string actionKey = decision + ":" + approval.id;
  insertRunningAction(actionKey);
  // Removed after the refresh on success.
  const auto endDecision = qScopeGuard([this, alive, actionKey] {
    if (alive) removeRunningAction(actionKey);
  });
  statusMessage = (approving ? "Approving " : "Denying ") + approval.toolId;

  JSONObject body;
  if (!approving) body.emplace("reason", "Denied from Orvane Mac app");
  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("approvals"),
                                        QString::fromStdString(approval.id), QString::fromStdString(decision)};
  QCoro::Task<QByteArray> request = client.postJSON(brokerURL(), path, std::move(body), operatorHeaders());
  Outcome<QByteArray> sent = co_await outcomeOf(std::move(request));
  if (!alive) co_return;
  if (!sent) {
    // The approval stays listed until the next refresh.
    fail(sent.failure());
    co_return;
  }
  co_await refresh();
}

// --- Protected-write test

QCoro::Task<void> AppModel::requestProtectedWrite() { return asCommand(requestProtectedWriteSteps()); }

QCoro::Task<void> AppModel::requestProtectedWriteSteps() {
  const std::optional<ConnectorSummary> connector = selectedConnector();
  if (!connector) co_return;
  const Alive alive(*this);
  insertRunningAction(writeTestActionKey);
  const auto endTest = qScopeGuard([this, alive] {
    if (alive) removeRunningAction(writeTestActionKey);
  });
  statusMessage = "Requesting protected write";

  JSONObject body{
      {"agentId", std::string(sampleAgentID)},
      {"connectorId", connector->id},
      {"toolId", protectedWriteToolID(*connector)},
      {"input",
       {{"title", "Mac approval smoke test"}, {"body", "This protected write should require local approval."}}}};
  // The sample agent's request, not the operator's: no session header, even while one is held.
  QCoro::Task<QByteArray> request =
      client.postJSON(brokerURL(), QStringLiteral("/v1/execute"), std::move(body), BrokerClient::Headers{});
  std::optional<std::string> failure;
  try {
    co_await std::move(request);
  } catch (const std::exception& error) {
    if (alive) failure = friendlyErrorMessage(error);
  }
  if (!alive) co_return;
  if (failure) {
    fail(*failure);
    co_return;
  }
  // Lists the approval the broker now holds.
  co_await refresh();
}

}  // namespace orv
