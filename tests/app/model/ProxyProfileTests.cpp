// The proxy form's defaults, the creation of a service and a profile, the copied run line and the
// revocation of a profile, against a loopback broker double, a scripted service runner and a fixed
// wall clock.
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using orv::test::runTask;

namespace orv {
namespace {

using test::link;

// The fixed wall clock's seconds (AppModelFakes).
const std::string stamp = "1797336000";
// The creation routes in the double's "METHOD target" form, the same form bodySentTo builds and
// broker.routes() returns, so the two can be compared directly.
const std::string servicesRoute = "POST /v1/proxy/services";
const std::string profilesRoute = "POST /v1/proxy/profiles";
// The banner createProxyProfile shows when a required field trims to nothing; every case in
// AnIncompleteFormSendsNothing expects exactly this text.
const std::string formIncomplete = "Choose a Master Key, connection, origin, path, and method first";

// Adds an agent id and display name on top of test::key; the defaults test relies on the name
// because the chosen key's name becomes "<name> proxy profile", e.g. "Hermes Prime" gives "Hermes
// Prime proxy profile".
MasterKeySummary agentKey(std::string id, std::string agentId, std::string name = "Hermes Agent",
                          std::string status = "active") {
  MasterKeySummary key = test::key(std::move(id), std::move(status), std::move(agentId));
  key.name = std::move(name);
  return key;
}

// A profile owned by mk_1 with a chosen id and service list, for the run-line and revocation
// tests; passing an empty list makes the copied run line fall back to the <service_id>
// placeholder.
ProxyProfileSummary profileRecord(std::string id, std::vector<std::string> serviceIds = {"svc_github_1"}) {
  ProxyProfileSummary profile = test::proxyProfile(std::move(id), std::nullopt, "hermes-tolve-orv");
  profile.name = "Hermes proxy";
  profile.masterKeyId = "mk_1";
  profile.serviceIds = std::move(serviceIds);
  return profile;
}

// The fixture is a model wired to a loopback broker double. It snapshots the banner text and the
// running action set at each statusBanner change, so a test can check what was shown while a task
// was still under way.
class ProxyProfiles : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    // Only statusBanner changes are recorded, and both vectors get one entry each time, so
    // statusTexts[i] and heldActions[i] always describe the same moment.
    QObject::connect(&model().changes(), &ModelChanges::willChange, [this](const QString& property) {
      if (property != u"statusBanner"_s) return;
      statusTexts.push_back(model().statusMessage());
      heldActions.push_back(model().runningActions());
    });
    // A form ready to send, for a key that is not among the active ones.
    model().proxyMasterKeyID = "mk_1";
  }

  // Both creation calls and the refresh after them succeed.
  void acceptCreation() {
    // Both POSTs answer 200 so creation runs through both calls; the queued ready/listening status
    // is what the following refresh's service run will report.
    broker.answer(servicesRoute, 200, R"({"ok":true})");
    broker.answer(profilesRoute, 200, R"({"ok":true})");
    scriptRun(serviceStatus("ready", "listening"));
  }

  // The body of the one request to `route` from the `from`-th on.
  JSON bodySentTo(const std::string& route, size_t from) const {
    // Scans a copy of the recorded requests from index `from`, so a loop that creates several
    // times reads only its own round; the first match wins.
    const auto requests = broker.requests();
    for (size_t i = from; i < requests.size(); ++i) {
      if (requests[i].method + " " + requests[i].target == route) return parseJSON(requests[i].body);
    }
    // A missing request fails the test without aborting it and returns an empty JSON, so the
    // comparisons that follow fail rather than crash.
    ADD_FAILURE() << "nothing sent to " << route;
    return JSON();
  }

  // Each refresh fetches the profile list once, so this count is how the tests tell whether a
  // refresh ran and how many.
  size_t refreshes() const { return broker.count("GET /v1/proxy/profiles"); }

  // Banner texts in the order shown.
  std::vector<std::string> statusTexts;
  // The action ids running at each banner change; same index as statusTexts.
  std::vector<std::set<std::string>> heldActions;
};

// Pins the order of the calls (service, then profile), one stamp shared by both ids, the trimming
// of the form, the session header on every POST and exactly one refresh afterwards.
TEST_F(ProxyProfiles, CreationSendsTheServiceThenTheProfileWithOneStampAndRefreshesOnce) {
  // The session id set here has to reach every POST as x-orv-operator-session, which the loop
  // further down checks.
  test::writable(model().operatorSessionID) = "session-1";
  // The chosen key's own agent wins over the typed one, as the broker recorded it.
  test::writable(model().masterKeys) = {agentKey("mk_1", "hermes-tolve-orv")};
  // The typed agent differs from the key's recorded agent; the expected profile body carries the
  // key's agent instead.
  model().proxyAgentID = "typed-agent";
  // The padded name is sent trimmed as "Hermes GitHub proxy", yet the form field keeps the raw
  // text, as checked near the end.
  model().proxyProfileName = "  Hermes GitHub proxy\n";
  model().proxyMasterKeyID = " mk_1 ";
  model().proxyAccountID = " work ";
  // The placement is padded on purpose: the expected service body carries it untrimmed, unlike the
  // other fields.
  model().proxyCredentialPlacement = " authorization_bearer ";
  acceptCreation();
  // Four profiles that differ only in revokedAt (missing, empty, null, a value), read back by the
  // active-profile check at the end of the test.
  broker.answer("GET /v1/proxy/profiles", 200, R"({"profiles":[
      {"id":"pp_a","name":"A","agentId":"x","masterKeyId":"mk_1","serviceIds":["s"],"createdAt":"t"},
      {"id":"pp_b","name":"B","agentId":"x","masterKeyId":"mk_1","serviceIds":["s"],"createdAt":"t","revokedAt":""},
      {"id":"pp_c","name":"C","agentId":"x","masterKeyId":"mk_1","serviceIds":[],"createdAt":"t","revokedAt":null},
      {"id":"pp_d","name":"D","agentId":"x","masterKeyId":"mk_1","serviceIds":[],"createdAt":"t","revokedAt":"2026"}]})");

  runTask(model().createProxyProfile());

  // Both ids come from the one stamp: "svc_<connector>_<stamp>" and "pp_<agent>_<stamp>", here
  // svc_github_1797336000 and pp_hermes-tolve-orv_1797336000.
  const std::string serviceID = "svc_github_" + stamp;
  const std::string profileID = "pp_hermes-tolve-orv_" + stamp;
  // Asserting the size first stops the test before routes()[1] is read on a shorter list.
  ASSERT_GE(broker.routes().size(), 2u);
  EXPECT_EQ(broker.routes()[0], servicesRoute);
  EXPECT_EQ(broker.routes()[1], profilesRoute);
  // Fields the test leaves alone (origin, methods, path) carry the form's starting values; risk is
  // always sent as "low" in these bodies.
  EXPECT_EQ(bodySentTo(servicesRoute, 0), (JSON{{"id", serviceID},
                                                {"displayName", "Hermes GitHub proxy"},
                                                {"connectorId", "github"},
                                                {"accountId", "work"},
                                                {"allowedOrigins", {"https://api.github.com"}},
                                                {"allowedMethods", {"GET"}},
                                                {"allowedPathPrefixes", {"/user"}},
                                                {"risk", "low"},
                                                {"credential", {{"placement", " authorization_bearer "}}}}));
  // The profile names only the service created just before it, by its stamped id.
  EXPECT_EQ(bodySentTo(profilesRoute, 0), (JSON{{"id", profileID},
                                                {"name", "Hermes GitHub proxy"},
                                                {"agentId", "hermes-tolve-orv"},
                                                {"masterKeyId", "mk_1"},
                                                {"serviceIds", {serviceID}}}));
  for (const auto& request : broker.requests()) {
    if (request.method == "POST") {
      EXPECT_EQ(request.header("x-orv-operator-session"), "session-1");
    }
  }

  // The first banner announces the start and the second names the new profile's id.
  ASSERT_GE(statusTexts.size(), 2u);
  EXPECT_EQ(statusTexts[0], "Creating proxy profile");
  EXPECT_EQ(statusTexts[1], "Created proxy profile " + profileID);
  // The action id is the plain "createProxy", unlike revocation, whose id carries the profile id.
  EXPECT_EQ(heldActions[1], std::set<std::string>{"createProxy"}) << "the key is held through the refresh";
  EXPECT_EQ(refreshes(), 1u);
  // Once the task finishes, nothing is held and no error is left over.
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(model().lastActionError(), std::nullopt);
  // The form keeps its values.
  EXPECT_EQ(model().proxyProfileName(), "  Hermes GitHub proxy\n");
  EXPECT_EQ(model().proxyAgentID(), "typed-agent");

  // No revocation time, or null, is active; an empty one counts as revoked.
  std::vector<std::string> active;
  for (const ProxyProfileSummary& profile : model().activeProxyProfiles()) active.push_back(profile.id);
  // pp_b (empty revokedAt) and pp_d (a time) are both left out of the active list.
  EXPECT_EQ(active, (std::vector<std::string>{"pp_a", "pp_c"}));
}

TEST_F(ProxyProfiles, TheFormIsReadTrimmedNormalizedAndUpperCased) {
  // Each case changes one part of an otherwise fixed form. Methods are split on commas, trimmed,
  // upper-cased by full case mapping (ß becomes SS, so "ßet" becomes "SSET"), and empty pieces are
  // dropped, while order and repeats are kept.
  const struct {
    const char* name;
    std::function<void(AppModel&)> fill;
    std::vector<std::string> methods;
    const char* path;
    std::string serviceID;
    std::string profileID;
  } cases[] = {
      {"methods trimmed, upper-cased, empty pieces dropped",
       [](AppModel& m) { m.proxyAllowedMethods = " get, ,post,, "; },
       {"GET", "POST"},
       "/user",
       "svc_github_" + stamp,
       "pp_hermes-tolve-orv_" + stamp},
      {"order and repeats kept, full case mapping",
       [](AppModel& m) { m.proxyAllowedMethods = "post,get,Post,\u00dfet"; },
       {"POST", "GET", "POST", "SSET"},
       "/user",
       "svc_github_" + stamp,
       "pp_hermes-tolve-orv_" + stamp},
      {"a path without its slash",
       [](AppModel& m) { m.proxyAllowedPath = " user/repos\n"; },
       {"GET"},
       "/user/repos",
       "svc_github_" + stamp,
       "pp_hermes-tolve-orv_" + stamp},
      {"a path of blanks",
       [](AppModel& m) { m.proxyAllowedPath = " \t\n"; },
       {"GET"},
       "/",
       "svc_github_" + stamp,
       "pp_hermes-tolve-orv_" + stamp},
      {"ids made safe, the typed agent trimmed for a key not active",
       [](AppModel& m) {
         // Padding is trimmed first, then the dot in the connector and the inner space in the
         // agent become underscores in the ids: "my.conn" gives svc_my_conn_<stamp>, "agent one"
         // gives pp_agent_one_<stamp>.
         m.proxyConnectorID = " my.conn ";
         m.proxyAgentID = " agent one ";
       },
       {"GET"},
       "/user",
       "svc_my_conn_" + stamp,
       "pp_agent_one_" + stamp},
  };
  // Connector, agent, path and methods are reset each round so one case's change cannot leak into
  // the next; no case touches the other fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model().proxyConnectorID = "github";
    model().proxyAgentID = "hermes-tolve-orv";
    model().proxyAllowedPath = "/user";
    model().proxyAllowedMethods = "GET";
    c.fill(model());
    // The answers and a fresh service status are queued again, because each round runs a full
    // creation and its refresh.
    acceptCreation();
    // `before` marks where this round's requests start, so the body checks never read an earlier
    // round.
    const size_t before = broker.requests().size();

    runTask(model().createProxyProfile());

    const JSON service = bodySentTo(servicesRoute, before);
    // The methods are compared as an ordered array, so the dropping, repeating and ordering rules
    // are all checked at once.
    EXPECT_EQ(service["allowedMethods"], JSON(c.methods));
    // A path missing its leading slash gets one, and a path of blanks becomes "/".
    EXPECT_EQ(service["allowedPathPrefixes"], JSON::array({c.path}));
    EXPECT_EQ(service["id"], c.serviceID);
    EXPECT_EQ(bodySentTo(profilesRoute, before)["id"], c.profileID);
    // The profile refers to the same stamped service id that was sent in this round.
    EXPECT_EQ(bodySentTo(profilesRoute, before)["serviceIds"], JSON::array({c.serviceID}));
  }
}

// Each case blanks one required field of a complete form; every one must end in formIncomplete,
// with no error, nothing held, no request and no service run.
TEST_F(ProxyProfiles, AnIncompleteFormSendsNothing) {
  const struct {
    const char* name;
    std::function<void(AppModel&)> spoil;
  } cases[] = {
      {"methods of commas only", [](AppModel& m) { m.proxyAllowedMethods = ",,,"; }},
      {"methods of blanks between commas", [](AppModel& m) { m.proxyAllowedMethods = " ,\n, "; }},
      {"no name", [](AppModel& m) { m.proxyProfileName = " \n"; }},
      {"no agent", [](AppModel& m) { m.proxyAgentID = "\t"; }},
      {"the chosen key's agent is empty, whatever was typed",
       [](AppModel& m) { test::writable(m.masterKeys) = {agentKey("mk_1", "")}; }},
      {"no key", [](AppModel& m) { m.proxyMasterKeyID = "  "; }},
      {"no connector", [](AppModel& m) { m.proxyConnectorID = ""; }},
      {"no account", [](AppModel& m) { m.proxyAccountID = " "; }},
      {"no origin", [](AppModel& m) { m.proxyAllowedOrigin = "\n"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The form as it starts, with a key typed: complete until spoilt.
    model().proxyProfileName = "Hermes GitHub proxy";
    model().proxyAgentID = "hermes-tolve-orv";
    model().proxyMasterKeyID = "mk_1";
    model().proxyConnectorID = "github";
    model().proxyAccountID = "default";
    model().proxyAllowedOrigin = "https://api.github.com";
    model().proxyAllowedMethods = "GET";
    // With no keys listed, mk_1 is not an active key, so the typed agent counts; the key-agent
    // case swaps in an active mk_1 whose own agent is empty, and that makes the form incomplete
    // even though an agent was typed.
    test::writable(model().masterKeys) = {};
    // An earlier banner, so the check below proves the status was replaced with formIncomplete.
    model().showStatusMessage("Earlier");
    c.spoil(model());

    runTask(model().createProxyProfile());

    EXPECT_EQ(model().statusMessage(), formIncomplete);
    EXPECT_EQ(model().lastActionError(), std::nullopt) << "a form check, not a failure";
    EXPECT_TRUE(model().runningActions().empty());
  }
  // Checked after the loop: across all nine cases not a single request reached the broker.
  EXPECT_TRUE(broker.requests().empty());
  // No service run either, so no refresh was started.
  EXPECT_TRUE(fakes.service->runs.empty());
}

TEST_F(ProxyProfiles, ARefusedCallEndsTheCreationWithTheBrokersOwnWords) {
  const struct {
    const char* name;
    int serviceStatus;
    int profileStatus;
    std::vector<std::string> routes;
    const char* text;
  } cases[] = {
      // Words the friendly mapping would have replaced.
      {"the service refused: no profile is sent",
       401,
       200,
       {servicesRoute},
       "Broker request failed with HTTP 401: invalid or expired local operator session"},
      {"the profile refused: the service was created",
       200,
       401,
       {servicesRoute, profilesRoute},
       "Broker request failed with HTTP 401: invalid or expired local operator session"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both routes are answered in every round and the case decides which one refuses; both carry
    // the same error text.
    broker.answer(servicesRoute, c.serviceStatus, R"({"error":"invalid or expired local operator session"})");
    broker.answer(profilesRoute, c.profileStatus, R"({"error":"invalid or expired local operator session"})");
    const size_t before = broker.requests().size();

    runTask(model().createProxyProfile());

    // routes(before) lists only this round: a refused service stops before the profile POST, while
    // a refused profile comes after the service was already created.
    EXPECT_EQ(broker.routes(before), c.routes);
    // The text is "Broker request failed with HTTP <status>: " followed by the broker's error,
    // shown as the banner and kept as lastActionError.
    EXPECT_EQ(model().statusMessage(), c.text);
    EXPECT_EQ(model().lastActionError(), c.text);
    EXPECT_TRUE(model().runningActions().empty());
  }
  // Neither refusal refreshes, so no profile list was fetched and no service status was run.
  EXPECT_EQ(refreshes(), 0u);
  EXPECT_TRUE(fakes.service->runs.empty());
}

TEST_F(ProxyProfiles, TheRunLineKeepsEachIdOneShellWord) {
  const struct {
    ProxyProfileSummary profile;
    const char* line;
  } cases[] = {
      {profileRecord("pp_hermes-tolve-orv_1797336000", {"svc_github_1797336000", "svc_other"}),
       "TARNLINK_API_KEY=<ORV_API_KEY> tarnlink proxy request --profile pp_hermes-tolve-orv_1797336000 --service "
       "svc_github_1797336000 --method GET --path /user"},
      {profileRecord("pp_a.b:c", {}),
       "TARNLINK_API_KEY=<ORV_API_KEY> tarnlink proxy request --profile pp_a.b:c --service <service_id> --method GET "
       "--path /user"},
      {profileRecord("x; rm -rf ~", {"it's"}),
       "TARNLINK_API_KEY=<ORV_API_KEY> tarnlink proxy request --profile 'x; rm -rf ~' --service 'it'\\''s' --method "
       "GET --path /user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.id);
    // The copied line puts <ORV_API_KEY> in place of the key, takes the first service id (or
    // <service_id> if there is none), and leaves ids like "pp_a.b:c" bare. Others go in single
    // quotes, an inner quote written as '\'' so "it's" becomes 'it'\''s'.
    model().copyProxyRunCommand(c.profile);
    EXPECT_EQ(fakes.clipboard->texts.last().toStdString(), c.line);
    // The clipboard is not flagged sensitive, since the line carries a placeholder and not the
    // key.
    EXPECT_FALSE(fakes.clipboard->sensitiveFlags.last());
    EXPECT_EQ(model().statusMessage(), "Proxy request command copied");
  }
  // Copying the line only builds text and never calls the broker.
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(ProxyProfiles, ARevocationSendsTheIdAsOneSegmentAndRefreshes) {
  const struct {
    const char* id;
    const char* sent;
  } cases[] = {
      {"p 1/2", "POST /v1/proxy/profiles/p%201%2F2/revoke"},
      {"pp_a.b-c_1797336000", "POST /v1/proxy/profiles/pp_a.b-c_1797336000/revoke"},
  };
  test::writable(model().operatorSessionID) = "session-1";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The double routes by the decoded path: an answer there proves the id arrived whole.
    broker.answer(std::string("POST /v1/proxy/profiles/") + c.id + "/revoke", 200, "{}");
    // A status for the refresh that a successful revocation runs.
    scriptRun(serviceStatus("ready", "listening"));
    const size_t before = broker.requests().size();
    const size_t refreshesBefore = refreshes();

    // The task is created but not yet awaited; the next two checks see the action id and banner
    // that the call has already set at that point.
    QCoro::Task<void> revocation = model().revoke(profileRecord(c.id));
    EXPECT_EQ(model().runningActions(), std::set<std::string>{std::string("revokeProxy:") + c.id});
    EXPECT_EQ(model().statusMessage(), std::string("Revoking ") + c.id);
    runTask(std::move(revocation));

    // The revoke POST is this round's first request. The id is percent-encoded as one path
    // segment: the space becomes %20 and the slash %2F, so "p 1/2" is sent as p%201%2F2, while
    // dots, dashes and underscores stay as they are.
    const auto request = broker.requests()[before];
    EXPECT_EQ(request.method + " " + request.target, c.sent);
    // The body is an empty JSON object, and the session header goes with it.
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("x-orv-operator-session"), "session-1");
    EXPECT_EQ(model().lastActionError(), std::nullopt);
    // Exactly one refresh follows each successful revocation.
    EXPECT_EQ(refreshes() - refreshesBefore, 1u);
    EXPECT_TRUE(model().runningActions().empty());
  }
}

TEST_F(ProxyProfiles, AFailedRevocationShowsTheErrorsOwnTextWithoutARefresh) {
  // A 409 with the broker's own error text.
  broker.answer("POST /v1/proxy/profiles/pp_1/revoke", 409, R"({"error":"already revoked"})");
  // With no refresh after the failure, this list stays as set, so pp_1 is still active below.
  test::writable(model().proxyProfiles) = {profileRecord("pp_1")};

  runTask(model().revoke(profileRecord("pp_1")));

  const std::string text = "Broker request failed with HTTP 409: already revoked";
  EXPECT_EQ(model().statusMessage(), text);
  EXPECT_EQ(model().lastActionError(), text);
  // Only the revoke POST was sent: no profile list fetch followed it.
  EXPECT_EQ(broker.routes(), std::vector<std::string>{"POST /v1/proxy/profiles/pp_1/revoke"});
  EXPECT_EQ(model().activeProxyProfiles().size(), 1u);
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_TRUE(fakes.service->runs.empty());
}

TEST_F(ProxyProfiles, DefaultsComeFromThePreferredKeyAndConnection) {
  const struct {
    const char* name;
    std::vector<MasterKeySummary> keys;
    std::vector<ConnectionSummary> connections;
    // The key fields: id, agent, profile name; all empty: kept.
    const char* keyID;
    // Expected agent; empty when no key is chosen.
    const char* agentID;
    const char* profileName;
    // The connection fields; empty: kept, with the GitHub message.
    const char* connector;
    const char* account;
    const char* origin;
    const char* path;
  } cases[] = {
      {"the exact agent over an earlier one of its family; GitHub over an earlier Sentry",
       {agentKey("mk_h", "hermes"), agentKey("mk_x", "hermes-tolve-orv", "Hermes Prime")},
       {link("sentry", "work"), link("github", "main")},
       "mk_x",
       "hermes-tolve-orv",
       "Hermes Prime proxy profile",
       "github",
       "main",
       "https://api.github.com",
       "/user"},
      {"the family by letter case, past revoked keys; the first ready connection without GitHub",
       {agentKey("mk_r", "hermes-tolve-orv", "Old", "revoked"), agentKey("mk_u", "HERMES"),
        agentKey("mk_f", "my-hermes", "Mine")},
       {link("notion"), link("github", "default", "Connected"), link("vercel", "team"), link("sentry")},
       "mk_f",
       "my-hermes",
       "Mine proxy profile",
       "vercel",
       "team",
       "https://api.vercel.com",
       "/v2/user"},
      {"else the first active key; no ready connection",
       {agentKey("mk_c", "codex", "Codex"), agentKey("mk_d", "claude", "Claude")},
       {link("notion"), link("github", "default", "revoked")},
       "mk_c",
       "codex",
       "Codex proxy profile",
       "",
       "",
       "",
       ""},
      {"no key, no connection", {}, {}, "", "", "", "", "", "", ""},
  };
  // Every field is typed first, so any field the defaults leave alone reads back as its typed
  // value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model().proxyMasterKeyID = "typed-key";
    model().proxyAgentID = "typed-agent";
    model().proxyProfileName = "Typed name";
    model().proxyConnectorID = "typed-connector";
    model().proxyAccountID = "typed-account";
    model().proxyAllowedOrigin = "https://typed.example";
    model().proxyAllowedPath = "/typed";
    model().proxyAllowedMethods = "PATCH";
    model().proxyCredentialPlacement = "typed";
    test::writable(model().masterKeys) = c.keys;
    test::writable(model().connections) = c.connections;

    // Key fields and connection fields are chosen independently: a key can be applied with no
    // ready connection, as in the third case.
    model().applyProxyDefaults();

    // An empty keyID in the table means no key is chosen, and all three key fields must keep what
    // was typed.
    const bool keyFound = *c.keyID != '\0';
    EXPECT_EQ(model().proxyMasterKeyID(), keyFound ? c.keyID : "typed-key");
    EXPECT_EQ(model().proxyAgentID(), keyFound ? c.agentID : "typed-agent");
    EXPECT_EQ(model().proxyProfileName(), keyFound ? c.profileName : "Typed name");
    // An empty connector means no ready connection: all six connection fields keep their typed
    // values and the banner asks for GitHub.
    const bool ready = *c.connector != '\0';
    EXPECT_EQ(model().proxyConnectorID(), ready ? c.connector : "typed-connector");
    EXPECT_EQ(model().proxyAccountID(), ready ? c.account : "typed-account");
    EXPECT_EQ(model().proxyAllowedOrigin(), ready ? c.origin : "https://typed.example");
    EXPECT_EQ(model().proxyAllowedPath(), ready ? c.path : "/typed");
    // Methods and placement come from the connector's defaults row, which is GET and
    // authorization_bearer for every connector with defaults.
    EXPECT_EQ(model().proxyAllowedMethods(), ready ? "GET" : "PATCH");
    EXPECT_EQ(model().proxyCredentialPlacement(), ready ? "authorization_bearer" : "typed");
    EXPECT_EQ(model().statusMessage(), ready ? std::string("Proxy defaults loaded for ") + c.connector + "/" + c.account
                                             : "Connect GitHub to enable the proven proxy loop");
  }
  // Applying defaults reads only the model's lists and calls no broker.
  EXPECT_TRUE(broker.requests().empty());
}

// The lookup is by exact id: letter case, padding, an unknown id and the empty id all give
// nullopt.
TEST(ProxyDefaults, FiveKnownConnectorsByExactIdAndNoOther) {
  const struct {
    const char* id;
    std::optional<ProxyConnectorDefaults> defaults;
  } cases[] = {
      {"github", {{"https://api.github.com", "/user", "GET", "authorization_bearer", "Proven proxy mode"}}},
      {"sentry", {{"https://sentry.io", "/api/0/organizations/", "GET", "authorization_bearer", "Bearer token proxy"}}},
      {"vercel", {{"https://api.vercel.com", "/v2/user", "GET", "authorization_bearer", "Bearer token proxy"}}},
      {"render", {{"https://api.render.com", "/v1/services", "GET", "authorization_bearer", "Bearer token proxy"}}},
      {"posthog",
       {{"https://us.i.posthog.com", "/api/users/@me/", "GET", "authorization_bearer", "Bearer token proxy"}}},
      {"GitHub", std::nullopt},
      {" github", std::nullopt},
      {"notion", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The returned std::optional is compared whole, so every field of the row (origin, path,
    // method, placement, label) is checked.
    EXPECT_EQ(ProxiesFace::proxyDefault(c.id), c.defaults);
  }
}

}  // namespace
}  // namespace orv
