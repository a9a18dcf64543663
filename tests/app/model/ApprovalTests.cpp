// Approving and denying a held request, and the protected-write test, against a loopback broker
// double and a scripted service runner.
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using orv::test::runTask;

namespace orv {
namespace {

using test::approval;

// Builds a tool preview with a fixed title and risk. Only the id and the mode vary, because the
// protected write chooses its tool by mode.
ConnectorToolPreview tool(std::string id, std::string mode) {
  return ConnectorToolPreview{.id = std::move(id), .title = "Tool", .risk = "low", .mode = std::move(mode)};
}

// With the default `std::nullopt` the record has no preview at all. An empty vector is a separate
// case, and the write tests treat both the same way.
ConnectorSummary connector(std::string id, std::optional<std::vector<ConnectorToolPreview>> preview = std::nullopt) {
  ConnectorSummary record = test::connectorRecord(std::move(id));
  record.toolPreview = std::move(preview);
  return record;
}

// The exact body expected on `POST /v1/execute`. It is compared whole after `parseJSON`, so any
// extra or missing field fails the test.
JSON writeBody(const std::string& connectorId, const std::string& toolId) {
  return JSON{
      {"agentId", "codex"},
      {"connectorId", connectorId},
      {"toolId", toolId},
      {"input",
       {{"title", "Mac approval smoke test"}, {"body", "This protected write should require local approval."}}}};
}

class Approvals : public test::ModelWithBroker {
 protected:
  // The base `SetUp` runs first, so the broker double and the model exist before `holdBrokerReady`
  // is called.
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
  }
};

TEST_F(Approvals, ADecisionMarksItsApprovalSendsTheSessionAndRefreshes) {
  const struct {
    bool approving;
    std::string id;
    std::string route;
    std::string key;
    std::string progress;
    JSON body;
  } cases[] = {
      {true, "ap_1", "POST /v1/approvals/ap_1/approve", "approve:ap_1", "Approving github.issue.create",
       JSON::object()},
      {false, "ap_2", "POST /v1/approvals/ap_2/deny", "deny:ap_2", "Denying github.issue.create",
       JSON{{"reason", "Denied from Orvane Mac app"}}},
      // An id is one path segment, whatever it holds.
      {true, "ap 3/x", "POST /v1/approvals/ap%203%2Fx/approve", "approve:ap 3/x", "Approving github.issue.create",
       JSON::object()},
  };
  // The state is reset on each pass, so every case starts with the same session and a fresh
  // scripted answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    test::writable(model().operatorSessionID) = "session-1";
    // The answer is keyed by the raw id, but the expected route is percent-encoded. In the third
    // case "ap 3/x" is sent as "ap%203%2Fx", so the id reaches the double as a single segment.
    broker.answer(std::string("POST /v1/approvals/") + c.id + (c.approving ? "/approve" : "/deny"), 200, "{}");
    // One scripted service status per case, used up by the refresh that follows a successful
    // decision.
    scriptRun(serviceStatus("ready", "listening"));
    // The index of this case's first request, so `requests()[before]` is the decision itself.
    const size_t before = broker.requests().size();

    // The task is created but not yet driven. The checks before `runTask` show that the action key
    // and the progress text are already set when the call returns.
    QCoro::Task<void> decision = c.approving ? model().approve(approval(c.id)) : model().deny(approval(c.id));
    EXPECT_EQ(model().runningActions(), std::set<std::string>{c.key});
    EXPECT_EQ(model().statusMessage(), c.progress);
    runTask(std::move(decision));

    const auto request = broker.requests()[before];
    EXPECT_EQ(request.method + " " + request.target, c.route);
    EXPECT_EQ(parseJSON(request.body), c.body);
    EXPECT_EQ(request.header("x-orv-operator-session"), "session-1");
    // The refresh after the decision ends with the proof request, so it is the last route this
    // case sends.
    EXPECT_EQ(broker.routes(before).back(), "GET /v1/proof/latest");
    EXPECT_EQ(model().lastActionError(), std::nullopt);
    EXPECT_TRUE(model().runningActions().empty());
  }
}

TEST_F(Approvals, AFailedDecisionKeepsTheApprovalListedAndShowsTheBrokersAnswer) {
  // A JSON error body gives its "error" field to the message. The plain-text 404 body is used
  // verbatim.
  broker.answer("POST /v1/approvals/ap_1/approve", 409, R"({"error":"approval expired"})");
  broker.answer("POST /v1/approvals/ap_1/deny", 404, "not found");
  test::writable(model().approvals) = {approval("ap_1")};
  for (const bool approving : {true, false}) {
    SCOPED_TRACE(approving);
    runTask(approving ? model().approve(approval("ap_1")) : model().deny(approval("ap_1")));
    const std::string text = approving ? "Broker request failed with HTTP 409: approval expired"
                                       : "Broker request failed with HTTP 404: not found";
    EXPECT_EQ(model().statusMessage(), text);
    EXPECT_EQ(model().lastActionError(), text);
    ASSERT_EQ(model().approvals().size(), 1u);
    EXPECT_EQ(model().approvals().front().id, "ap_1");
    EXPECT_TRUE(model().runningActions().empty());
  }
  // Only the two decisions reach the broker, so no refresh follows a failure.
  EXPECT_EQ(broker.routes(),
            (std::vector<std::string>{"POST /v1/approvals/ap_1/approve", "POST /v1/approvals/ap_1/deny"}));
  // No scripted service run was used, which confirms that no refresh happened.
  EXPECT_TRUE(fakes.service->runs.empty());
}

TEST_F(Approvals, TheProtectedWriteAsksForTheFirstToolThatIsNotExactlyARead) {
  const struct {
    const char* name;
    ConnectorSummary connector;
    const char* toolId;
  } cases[] = {
      {"a read tool, then a write tool",
       connector("notion", {{tool("notion.read", "read"), tool("notion.page.create", "write"),
                             tool("notion.page.delete", "write")}}),
       "notion.page.create"},
      {"\"Read\" is not a read",
       connector("notion", {{tool("notion.search", "Read"), tool("notion.page.create", "write")}}), "notion.search"},
      {"github without a preview", connector("github"), "github.issue.create"},
      {"github with only reads", connector("github", {{tool("github.repo.read", "read")}}), "github.issue.create"},
      {"another connector with an empty preview", connector("slack", std::vector<ConnectorToolPreview>{}),
       "slack.message.post"},
  };
  // The tool chosen is the first one whose mode is not exactly "read", so the case-different
  // "Read" counts as a write. With no preview, only reads, or an empty preview, the connector's
  // default tool is used instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A session held by the operator stays off the agent's request.
    test::writable(model().operatorSessionID) = "session-1";
    test::writable(model().connectors) = {c.connector};
    // With no selection, the request goes to the catalogue's only connector.
    test::writable(model().selectedConnectorID) = std::nullopt;
    broker.answer("POST /v1/execute", 202, R"({"status":"pending_approval"})");
    scriptRun(serviceStatus("ready", "listening"));
    const size_t before = broker.requests().size();

    QCoro::Task<void> test = model().requestProtectedWrite();
    EXPECT_EQ(model().runningActions(), std::set<std::string>{"writeTest"});
    EXPECT_EQ(model().statusMessage(), "Requesting protected write");
    runTask(std::move(test));

    const auto request = broker.requests()[before];
    EXPECT_EQ(request.method + " " + request.target, "POST /v1/execute");
    EXPECT_EQ(parseJSON(request.body), writeBody(c.connector.id, c.toolId));
    // The operator session is sent on approval decisions but is kept off the execute request.
    EXPECT_FALSE(request.hasHeader("x-orv-operator-session"));
    // The refresh that lists what the broker now holds.
    const std::vector<std::string> sent = broker.routes(before);
    // The count is taken over the requests after `before`, so exactly one approvals listing
    // follows each write.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "GET /v1/approvals"), 1);
    EXPECT_EQ(model().statusMessage(), "Local service checked");
    EXPECT_TRUE(model().runningActions().empty());
  }
}

TEST_F(Approvals, TheProtectedWriteGoesToTheChosenConnectorOrNowhereAndShowsAFriendlyFailure) {
  test::writable(model().connectors) = {connector("github"), connector("slack")};
  // Of the two connectors, the selected one is used, not the first.
  test::writable(model().selectedConnectorID) = "slack";
  // The 401 answer is replaced by the friendly authorization text in both the status line and the
  // action error.
  broker.answer("POST /v1/execute", 401, R"({"error":"missing agent key"})");
  runTask(model().requestProtectedWrite());
  EXPECT_EQ(parseJSON(broker.requests().front().body), writeBody("slack", "slack.message.post"));
  const std::string friendly =
      "Orvane could not authorize that request. Check the key or unlock the local vault, then try again.";
  EXPECT_EQ(model().statusMessage(), friendly);
  EXPECT_EQ(model().lastActionError(), friendly);
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_TRUE(fakes.service->runs.empty());

  // An empty catalogue: nothing at all happens.
  test::writable(model().connectors) = {};
  // `listening` is the context object of the connection. It is declared after `announced`, so it
  // is destroyed first, which ends the connection before the captured list goes away.
  QStringList announced;
  const QObject listening;
  QObject::connect(&model().changes(), &ModelChanges::willChange, &listening,
                   [&announced](const QString& property) { announced << property; });
  runTask(model().requestProtectedWrite());
  EXPECT_TRUE(announced.isEmpty());
  // Still only the single request from the first half.
  EXPECT_EQ(broker.requests().size(), 1u);
}

}  // namespace
}  // namespace orv
