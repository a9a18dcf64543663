// The connect sheet, the API-key link, the connection health check and the revocation, against a
// loopback broker double and a scripted service runner.
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/Waiting.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

using test::link;

// The friendly text shown when the broker answers a key submission with "Credential validation
// failed".
constexpr const char* rejectedKeyText =
    "The provider rejected that key. Check that it is active and has the required permissions, then try again.";

// The account and status vary, so the status line can show which answer the model used.
std::string healthAnswer(const std::string& accountId, const std::string& status) {
  return JSON{{"tenantId", "local"}, {"providerId", "github"},    {"accountId", accountId},
              {"status", status},    {"checkedAt", "2026-12-14"}, {"consecutiveFailures", 0}}
      .dump();
}

// The account "earlier" and a given status let a test see whether a check replaced
// `selectedHealth`.
ConnectionHealth healthRecord(std::string status) {
  ConnectionHealth record;
  record.accountId = "earlier";
  record.status = std::move(status);
  return record;
}

class ConnectionOperations : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    // Every announced property name is appended in order, so tests can compare positions with
    // `indexOf` and `lastAnnounced`.
    QObject::connect(&model().changes(), &ModelChanges::willChange,
                     [this](const QString& property) { announced << property; });
    test::writable(model().connectors) = {github()};
  }

  static ConnectorSummary github() { return test::app("github", "GitHub"); }

  // The link's broker side succeeds; so does the refresh after it and the health check of `account`.
  void acceptLink(const std::string& connectorPath, const std::string& account) {
    // Answers the three steps of a successful link: the credentials post, the account's health
    // check, and one scripted service status for the refresh between them.
    broker.answer("POST /v1/credentials/" + connectorPath, 200, R"({"ok":true})");
    broker.answer("GET /v1/connections/" + connectorPath + "/" + account + "/health", 200,
                  healthAnswer(account, "healthy"));
    scriptRun(serviceStatus("ready", "listening"));
  }

  // Each request appears as "METHOD target", with the target as sent, so encoded ids stay encoded.
  std::vector<std::string> targets() const {
    std::vector<std::string> sent;
    for (const auto& request : broker.requests()) sent.push_back(request.method + " " + request.target);
    return sent;
  }

  // The one request sent to `route`.
  test::LoopbackHttpServer::RecordedRequest onlyRequestTo(const std::string& route) const {
    // When no request matches, an empty request is returned. Header checks on it then fail instead
    // of crashing.
    EXPECT_EQ(broker.count(route), 1u) << route;
    for (const auto& request : broker.requests()) {
      if (request.method + " " + request.target == route) return request;
    }
    return {};
  }

  // Where `property` was last announced, -1 when never.
  qsizetype lastAnnounced(const QString& property) const { return announced.lastIndexOf(property); }

  QStringList announced;
};

TEST_F(ConnectionOperations, BeginConnectPreparesTheSheetAndCloseForgetsOnlyTheSheetsKey) {
  ConnectorSummary telegram = test::connectorRecord("telegram");
  telegram.displayName = "Telegram";
  telegram.authOptions = {{.id = "bot-token", .label = "Bot token", .type = "bearer"},
                          {.id = "session", .label = "Session", .type = "local_adapter"}};
  const struct {
    ConnectorSummary connector;
    const char* label;
    const char* authModeID;
  } cases[] = {{github(), "GitHub default", "api-key"}, {telegram, "Telegram default", "bot-token"}};
  // `beginConnect` resets the sheet. The account becomes "default", the alias becomes the display
  // name plus " default", and the auth mode becomes the first auth option: "bot-token" for
  // Telegram, "api-key" for GitHub. It also clears the secret, the error and the selected health,
  // and mirrors the account and alias into the API-key fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connector.id);
    // Stale values are set before each call, so each reset is visible.
    model().connectAccountID = "work";
    test::secret(model().connectSecret) = "ghp_old";
    test::writable(model().connectError) = "earlier error";
    test::writable(model().selectedHealth) = healthRecord("healthy");
    test::writable(model().apiKeyAccountID) = "";
    test::secret(model().apiKeyValue) = "ghp_failed";

    model().beginConnect(c.connector);
    EXPECT_EQ(model().selectedConnectorID(), c.connector.id);
    EXPECT_EQ(model().connectorConnectSheetID(), c.connector.id);
    EXPECT_EQ(model().connectAccountID(), "default");
    EXPECT_EQ(model().connectAlias(), c.label);
    EXPECT_EQ(test::secret(model().connectSecret).text(), "");
    EXPECT_EQ(model().connectAuthModeID(), c.authModeID);
    EXPECT_EQ(model().connectError(), "");
    EXPECT_FALSE(model().selectedHealth());
    EXPECT_EQ(model().apiKeyAccountID(), "default");
    EXPECT_EQ(model().apiKeyAlias(), c.label);
    EXPECT_EQ(test::secret(model().apiKeyValue).text(), "");
  }

  model().connectAccountID = "work";
  model().connectAlias = "Work";
  test::secret(model().connectSecret) = "ghp_typed";
  test::writable(model().connectError) = "error";
  test::secret(model().apiKeyValue) = "ghp_failed";
  // Closing clears only the sheet's own fields: its id, secret, auth mode and error. The typed
  // account and alias, and the earlier API key, are kept.
  model().closeConnectSheet();
  EXPECT_FALSE(model().connectorConnectSheetID());
  EXPECT_EQ(test::secret(model().connectSecret).text(), "");
  EXPECT_EQ(model().connectAuthModeID(), "");
  EXPECT_EQ(model().connectError(), "");
  EXPECT_EQ(model().connectAccountID(), "work");
  EXPECT_EQ(model().connectAlias(), "Work");
  EXPECT_EQ(test::secret(model().apiKeyValue).text(), "ghp_failed");
  // Neither opening nor closing the sheet talks to the broker.
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(ConnectionOperations, TheLinkBodyTakesTheArgumentsThenTheLastSubmissionThenTheDefaults) {
  const struct {
    const char* name;
    std::optional<std::string> accountId, alias, token, authModeId;
    std::string storedAccount, storedAlias, storedKey;
    JSON body;
  } cases[] = {
      {"arguments as given, the token untrimmed",
       "work",
       "Work key",
       "  ghp_1\n",
       "api-key",
       "kept",
       "Kept",
       "ghp_stored",
       {{"token", "  ghp_1\n"},
        {"accountId", "work"},
        {"alias", "Work key"},
        {"source", "mac-app"},
        {"authModeId", "api-key"}}},
      {"empty arguments fall back, an empty auth option is left out",
       "",
       "",
       "ghp_2",
       "",
       "kept",
       "Kept",
       "ghp_stored",
       {{"token", "ghp_2"}, {"accountId", "kept"}, {"alias", "Kept"}, {"source", "mac-app"}}},
      {"absent arguments fall back to the last submission",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "kept",
       "Kept",
       "ghp_stored",
       {{"token", "ghp_stored"}, {"accountId", "kept"}, {"alias", "Kept"}, {"source", "mac-app"}}},
      {"nothing stored: the account \"default\" and the name with the account",
       "",
       std::nullopt,
       "ghp_3",
       std::nullopt,
       "",
       "",
       "",
       {{"token", "ghp_3"}, {"accountId", "default"}, {"alias", "GitHub default"}, {"source", "mac-app"}}},
      {"an account argument names the alias fallback",
       "team",
       "",
       "ghp_4",
       std::nullopt,
       "kept",
       "",
       "",
       {{"token", "ghp_4"}, {"accountId", "team"}, {"alias", "GitHub team"}, {"source", "mac-app"}}},
  };
  // Precedence is: a non-empty argument, then the stored value, then a default. In the last case,
  // account "team" with no alias and nothing stored gives the alias "GitHub team". An empty auth
  // mode is left out of the body, and the token is never trimmed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected account is read from the expected body, so `acceptLink` answers the health
    // route the model will really use.
    const std::string account = c.body["accountId"].get<std::string>();
    acceptLink("github", account);
    test::writable(model().apiKeyAccountID) = c.storedAccount;
    test::writable(model().apiKeyAlias) = c.storedAlias;
    test::secret(model().apiKeyValue) = c.storedKey;
    const size_t before = broker.requests().size();

    std::optional<SecretBytes> token;
    // A missing token stays `std::nullopt`, so the stored key is used, as in the third case.
    if (c.token) token = SecretBytes::fromText(*c.token);
    // `linkAPIKey` returns true only when the link succeeds.
    EXPECT_TRUE(test::runTask(model().linkAPIKey(c.accountId, c.alias, std::move(token), c.authModeId)));
    const auto requests = broker.requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests[before].method + " " + requests[before].target, "POST /v1/credentials/github");
    EXPECT_EQ(parseJSON(requests[before].body), c.body);
    // The health of the account just linked follows the refresh.
    EXPECT_EQ(requests.back().method + " " + requests.back().target,
              "GET /v1/connections/github/" + account + "/health");
    // After success the stored key is emptied.
    EXPECT_EQ(test::secret(model().apiKeyValue).text(), "");
    EXPECT_EQ(model().statusMessage(), "Health: healthy");
  }
}

TEST_F(ConnectionOperations, ABlankKeyOrNoSelectedConnectorSendsAndShowsNothing) {
  test::secret(model().apiKeyValue) = "ghp_stored";
  // Empty or whitespace-only tokens are refused before any request, and the call returns false.
  for (const std::string_view token : {"", " \t\n"}) {
    EXPECT_FALSE(test::runTask(model().linkAPIKey("work", "Work", SecretBytes::fromText(token), "api-key")));
  }
  // "slack" is not in the catalogue, which holds only GitHub, so there is nothing to link to.
  test::writable(model().selectedConnectorID) = "slack";
  EXPECT_FALSE(test::runTask(model().linkAPIKey("work", "Work", SecretBytes::fromText("ghp_1"), "api-key")));

  model().beginConnect(github());
  test::secret(model().connectSecret) = "   ";
  // A blank sheet secret leaves the sheet open with its text untouched. `runningActions` is still
  // announced, so the action starts and ends.
  test::runTask(model().linkSheetAPIKey());
  EXPECT_EQ(model().connectorConnectSheetID(), "github");
  EXPECT_EQ(test::secret(model().connectSecret).text(), "   ");
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_TRUE(announced.contains(u"runningActions"_s));

  // Without a sheet connector the submission changes nothing at all.
  test::writable(model().connectorConnectSheetID) = "slack";
  announced.clear();
  test::runTask(model().linkSheetAPIKey());
  EXPECT_TRUE(announced.isEmpty());

  // None of these attempts changed the status or the error, or sent a request.
  EXPECT_EQ(model().statusMessage(), "Ready");
  EXPECT_EQ(model().connectError(), "");
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(ConnectionOperations, ASuccessfulSheetLinkRefreshesChecksTheAccountOnceThenClosesTheSheet) {
  model().beginConnect(github());
  model().connectAccountID = "work";
  model().connectAlias = "";
  test::secret(model().connectSecret) = " ghp_secret ";
  acceptLink("github", "work");
  announced.clear();

  QCoro::Task<void> link = model().linkSheetAPIKey();
  // While the link runs, the sheet secret has been copied untrimmed into `apiKeyValue`.
  EXPECT_EQ(model().runningActions(), std::set<std::string>{"connect"});
  EXPECT_EQ(model().statusMessage(), "Linking GitHub API key");
  EXPECT_EQ(test::secret(model().apiKeyValue).text(), " ghp_secret ");
  test::runTask(std::move(link));

  EXPECT_EQ(targets().front(), "POST /v1/credentials/github");
  // The empty sheet alias falls back to the display name plus the account.
  EXPECT_EQ(parseJSON(broker.requests().front().body)["alias"], "GitHub work");
  // Exactly one refresh, seen through its "GET /health", and one check of the linked account,
  // which is the last request.
  EXPECT_EQ(broker.count("GET /health"), 1u);
  EXPECT_EQ(broker.count("GET /v1/connections/github/work/health"), 1u);
  EXPECT_EQ(targets().back(), "GET /v1/connections/github/work/health");

  // The key is emptied before the refresh, the sheet closed after the health answer.
  EXPECT_LT(lastAnnounced(u"apiKeyValue"_s), announced.indexOf(u"isRefreshing"_s));
  EXPECT_LT(lastAnnounced(u"isRefreshing"_s), lastAnnounced(u"selectedHealth"_s));
  EXPECT_LT(lastAnnounced(u"selectedHealth"_s), lastAnnounced(u"connectorConnectSheetID"_s));
  EXPECT_LT(lastAnnounced(u"selectedHealth"_s), lastAnnounced(u"connectSecret"_s));

  EXPECT_FALSE(model().connectorConnectSheetID());
  EXPECT_EQ(test::secret(model().connectSecret).text(), "");
  EXPECT_EQ(test::secret(model().apiKeyValue).text(), "");
  // The submitted account is kept for the next link. The empty alias stays empty, and the default
  // alias is not stored.
  EXPECT_EQ(model().apiKeyAccountID(), "work");
  EXPECT_EQ(model().apiKeyAlias(), "");
  EXPECT_EQ(model().selectedHealth()->accountId, "work");
  EXPECT_EQ(model().statusMessage(), "Health: healthy");
  EXPECT_TRUE(model().runningActions().empty());
}

TEST_F(ConnectionOperations, AFailedLinkShowsTheFriendlyTextInTheSheetAndKeepsItOpenWithoutRefresh) {
  test::writable(model().operatorSessionID) = "session-1";
  model().beginConnect(github());
  test::secret(model().connectSecret) = "ghp_wrong";
  broker.answer("POST /v1/credentials/github", 400, R"({"error":"Credential validation failed"})");

  test::runTask(model().linkSheetAPIKey());
  // The same friendly text appears in the sheet, in the status line and as the action error, with
  // an error banner.
  EXPECT_EQ(model().connectError(), rejectedKeyText);
  EXPECT_EQ(model().statusMessage(), rejectedKeyText);
  EXPECT_EQ(model().lastActionError(), rejectedKeyText);
  EXPECT_EQ(model().statusBanner()->kind, StatusBanner::Kind::error);
  // The sheet stays open and keeps the typed key in both fields, so the user can correct it and
  // resubmit.
  EXPECT_EQ(model().connectorConnectSheetID(), "github");
  EXPECT_EQ(test::secret(model().connectSecret).text(), "ghp_wrong");
  EXPECT_EQ(test::secret(model().apiKeyValue).text(), "ghp_wrong");
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(targets(), std::vector<std::string>{"POST /v1/credentials/github"});
  // Credential posts carry the operator session.
  EXPECT_EQ(onlyRequestTo("POST /v1/credentials/github").header("x-orv-operator-session"), "session-1");
  EXPECT_TRUE(fakes.service->runs.empty());
}

TEST_F(ConnectionOperations, TheHealthCheckNamesTheGivenTheFirstListedTheLastSubmittedOrTheDefaultAccount) {
  test::writable(model().operatorSessionID) = "session-1";
  const struct {
    const char* name;
    std::optional<std::string> argument;
    std::vector<ConnectionSummary> connections;
    std::string storedAccount;
    std::string account;
  } cases[] = {
      {"the argument", "team", {link("github", "work")}, "kept", "team"},
      {"the connector's first connection, whatever its status",
       "",
       {link("slack", "other"), link("github", "old", "revoked"), link("github", "work")},
       "kept",
       "old"},
      {"the last submitted account", std::nullopt, {link("slack", "other")}, "kept", "kept"},
      {"the default account", std::nullopt, {}, "", "default"},
  };
  // The fallback order is a non-empty argument, then the first connection of the selected
  // connector whatever its status, then the stored account, then "default". In the second case
  // "slack/other" is skipped and the revoked "github/old" wins over "github/work".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writable(model().connections) = c.connections;
    test::writable(model().apiKeyAccountID) = c.storedAccount;
    const std::string route = "GET /v1/connections/github/" + c.account + "/health";
    // The status "<account>-ok" is unique to each case, so the status line proves which answer was
    // shown.
    broker.answer(route, 200, healthAnswer(c.account, c.account + "-ok"));

    QCoro::Task<void> check = model().checkSelectedHealth(c.argument);
    EXPECT_EQ(model().runningActions(), std::set<std::string>{"health"});
    EXPECT_EQ(model().statusMessage(), "Checking GitHub health");
    test::runTask(std::move(check));

    // Health checks carry the operator session.
    EXPECT_EQ(onlyRequestTo(route).header("x-orv-operator-session"), "session-1");
    EXPECT_EQ(model().selectedHealth()->accountId, c.account);
    EXPECT_EQ(model().statusMessage(), "Health: " + c.account + "-ok");
    EXPECT_TRUE(model().runningActions().empty());
  }
  // No refresh follows a check.
  EXPECT_TRUE(fakes.service->runs.empty());
}

TEST_F(ConnectionOperations, AFailedHealthCheckShowsTheErrorsOwnTextAndKeepsTheLastAnswer) {
  // The body lacks the fields a `ConnectionHealth` needs. Its expected text is taken from the
  // decoder at runtime, so the test follows the decoder's own wording.
  const std::string undecodable = R"({"status":"healthy"})";
  std::string decodingText;
  try {
    decodeJSON<ConnectionHealth>(undecodable);
  } catch (const std::exception& error) {
    decodingText = error.what();
  }
  const struct {
    int status;
    std::string body;
    std::string text;
  } cases[] = {
      {503, R"({"error":"provider down"})", "Broker request failed with HTTP 503: provider down"},
      {401, R"({"error":"invalid credentials"})", "Broker request failed with HTTP 401: invalid credentials"},
      {200, undecodable, decodingText},
  };
  // Both HTTP failures and a 200 that cannot be decoded leave `selectedHealth` at "earlier" and
  // show the error text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::writable(model().selectedHealth) = healthRecord("earlier");
    // With no argument, connections or stored account here, the check falls back to the "default"
    // account.
    broker.answer("GET /v1/connections/github/default/health", c.status, c.body);
    test::runTask(model().checkSelectedHealth());
    EXPECT_EQ(model().statusMessage(), c.text);
    EXPECT_EQ(model().lastActionError(), c.text);
    EXPECT_EQ(model().selectedHealth()->status, "earlier");
    EXPECT_TRUE(model().runningActions().empty());
  }

  // Without a selected connector there is nothing to check.
  test::writable(model().connectors) = {};
  const size_t before = broker.requests().size();
  announced.clear();
  test::runTask(model().checkSelectedHealth("work"));
  EXPECT_EQ(broker.requests().size(), before);
  EXPECT_TRUE(announced.isEmpty());
}

TEST_F(ConnectionOperations, TwoAccountsOfOneConnectorAreRevokedSideBySide) {
  test::writable(model().operatorSessionID) = "session-1";
  broker.answer("POST /v1/connections/github/work/revoke", 200, "{}");
  broker.answer("POST /v1/connections/github/home/revoke", 200, "{}");
  // One scripted status for each revocation's refresh.
  scriptRun(serviceStatus("ready", "listening"));
  scriptRun(serviceStatus("ready", "listening"));

  QCoro::Task<void> revokeWork = model().revoke(link("github", "work"));
  QCoro::Task<void> revokeHome = model().revoke(link("github", "home"));
  // Running actions are keyed by connector and account, so two revocations of one connector run
  // side by side. The status shows the one started last.
  EXPECT_EQ(model().runningActions(),
            (std::set<std::string>{"revokeConnection:github/work", "revokeConnection:github/home"}));
  EXPECT_EQ(model().statusMessage(), "Revoking github/home");
  test::runTask(std::move(revokeWork));
  test::runTask(std::move(revokeHome));

  for (const char* route : {"POST /v1/connections/github/work/revoke", "POST /v1/connections/github/home/revoke"}) {
    const auto request = onlyRequestTo(route);
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("x-orv-operator-session"), "session-1");
  }
  // At least one refresh lists the connections again. The two revocations may share a refresh or
  // each run one.
  EXPECT_GE(broker.count("GET /v1/connections"), 1u);
  EXPECT_TRUE(model().runningActions().empty());
}

TEST_F(ConnectionOperations, AFailedRevocationShowsTheErrorsOwnTextWithoutRefresh) {
  broker.answer("POST /v1/connections/github/work/revoke", 409, R"({"error":"already revoked"})");
  test::runTask(model().revoke(link("github", "work")));
  EXPECT_EQ(model().statusMessage(), "Broker request failed with HTTP 409: already revoked");
  EXPECT_EQ(model().lastActionError(), "Broker request failed with HTTP 409: already revoked");
  EXPECT_TRUE(model().runningActions().empty());
  // Only the revocation is sent. A failure does not refresh.
  EXPECT_EQ(targets(), std::vector<std::string>{"POST /v1/connections/github/work/revoke"});
}

TEST_F(ConnectionOperations, OneConnectionIsNamedAlikeInTheLinkTheHealthCheckAndTheRevocation) {
  // Every reserved character is escaped so the id stays one segment: "/" becomes %2F, the space
  // %20, "%" %25, "?" %3F and "#" %23.
  const std::string account = "a/b c%?#";
  const std::string encoded = "a%2Fb%20c%25%3F%23";
  // The double routes by the decoded path, so an answer there proves the id arrived as one segment.
  broker.answer("GET /v1/connections/github/" + account + "/health", 200, healthAnswer(account, "healthy"));
  broker.answer("POST /v1/connections/github/" + account + "/revoke", 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));

  // The account comes from the argument, and the connector is the fixture's GitHub.
  test::runTask(model().checkSelectedHealth(account));
  EXPECT_EQ(model().statusMessage(), "Health: healthy");
  test::runTask(model().revoke(link("github", account)));
  EXPECT_EQ(model().lastActionError(), std::nullopt);
  EXPECT_EQ(broker.count("GET /v1/connections/github/" + encoded + "/health"), 1u);
  EXPECT_EQ(broker.count("POST /v1/connections/github/" + encoded + "/revoke"), 1u);

  ConnectorSummary spaced = github();
  spaced.id = "my app";
  test::writable(model().connectors) = {spaced};
  test::writable(model().selectedConnectorID) = "my app";
  acceptLink("my app", account);
  EXPECT_TRUE(test::runTask(model().linkAPIKey(account, "Mine", SecretBytes::fromText("ghp_1"), std::nullopt)));
  // The connector id is escaped the same way, so "my app" is sent as "my%20app".
  EXPECT_EQ(broker.count("POST /v1/credentials/my%20app"), 1u);

  // Ids made of path characters go as plain paths.
  test::writable(model().connectors) = {github()};
  test::writable(model().selectedConnectorID) = "github";
  acceptLink("github", "default");
  broker.answer("POST /v1/connections/github/default/revoke", 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));
  EXPECT_TRUE(test::runTask(model().linkAPIKey("default", "Mine", SecretBytes::fromText("ghp_1"), std::nullopt)));
  test::runTask(model().revoke(link("github", "default")));
  EXPECT_EQ(broker.count("POST /v1/credentials/github"), 1u);
  EXPECT_EQ(broker.count("GET /v1/connections/github/default/health"), 1u);
  EXPECT_EQ(broker.count("POST /v1/connections/github/default/revoke"), 1u);
}

TEST_F(ConnectionOperations, ALateLinkAnswerLeavesAnotherAppsFormAloneAndChecksOnlyTheLinkedApp) {
  ConnectorSummary telegram = test::connectorRecord("telegram");
  telegram.displayName = "Telegram";
  telegram.authType = "api_key";
  test::writable(model().connectors) = {github(), telegram};
  const std::string credentials = "POST /v1/credentials/github";
  const std::string githubHealth = "GET /v1/connections/github/work/health";
  enum class Meanwhile { openAnotherApp, cancelTheForm };
  const struct {
    const char* name;
    Meanwhile meanwhile;
    bool accepted;
    size_t githubChecks;
  } cases[] = {
      {"another app opened, accepted", Meanwhile::openAnotherApp, true, 0},
      {"another app opened, refused", Meanwhile::openAnotherApp, false, 0},
      // The linked app stays selected, so its new account is still checked.
      {"form cancelled, accepted", Meanwhile::cancelTheForm, true, 1},
      {"form cancelled, refused", Meanwhile::cancelTheForm, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t sent = broker.requests().size();
    // The broker keeps its record across cases, so each count is compared with its value before
    // this case.
    const size_t checksBefore = broker.count(githubHealth);
    const size_t postsBefore = broker.count(credentials);
    const size_t refreshesBefore = broker.count("GET /health");
    if (c.accepted) {
      acceptLink("github", "work");
    } else {
      broker.answer(credentials, 400, R"({"error":"Credential validation failed"})");
    }
    model().beginConnect(github());
    model().connectAccountID = "work";
    test::secret(model().connectSecret) = "ghp_1";
    // The credentials answer is held until release, so the form can change while the link waits
    // for it.
    broker.holdBack(credentials);
    QCoro::Task<void> link = model().linkSheetAPIKey();
    // Waits until the post has really reached the double, so the change below happens after
    // submission.
    ASSERT_TRUE(test::waitUntil([&] { return broker.count(credentials) == postsBefore + 1; }, 5000));

    if (c.meanwhile == Meanwhile::openAnotherApp) {
      model().beginConnect(telegram);
      test::secret(model().connectSecret) = "tg_typed";
    } else {
      model().closeConnectSheet();
    }
    broker.release(credentials);
    test::runTask(std::move(link));

    // Once another app is opened, it holds the selection, so no GitHub check follows. After a
    // cancel GitHub stays selected, and an accepted link still checks its account.
    EXPECT_EQ(broker.count(githubHealth) - checksBefore, c.githubChecks);
    // Nothing sent after this case's start names Telegram, so the late answer never acts on the
    // other app.
    for (const std::string& route : broker.routes(sent)) EXPECT_EQ(route.find("telegram"), std::string::npos) << route;
    if (c.meanwhile == Meanwhile::openAnotherApp) {
      EXPECT_EQ(model().connectorConnectSheetID(), "telegram");
      // The other app's sheet and its typed secret survive the late answer.
      EXPECT_EQ(test::secret(model().connectSecret).text(), "tg_typed");
      EXPECT_EQ(model().selectedConnectorID(), "telegram");
    } else {
      EXPECT_FALSE(model().connectorConnectSheetID());
    }
    // The late answer never writes its error into a sheet, whether that sheet belongs to another
    // app or has been closed.
    EXPECT_EQ(model().connectError(), "");
    // An accepted link still refreshes the lists.
    EXPECT_EQ(broker.count("GET /health") - refreshesBefore, c.accepted ? 1u : 0u);
    if (!c.accepted) {
      // The refusal still reaches the status line and the error banner.
      EXPECT_EQ(model().statusMessage(), rejectedKeyText);
      EXPECT_EQ(model().statusBanner()->kind, StatusBanner::Kind::error);
    }
    EXPECT_TRUE(model().runningActions().empty());
  }
}

}  // namespace
}  // namespace orv
