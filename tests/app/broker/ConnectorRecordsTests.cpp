/*
 * Tests how the broker's connector, connection and health records are decoded, and the helpers
 * that ConnectorSummary derives from its auth options. The member-rule tests give
 * expectMemberRules a complete sample and a table of JSON pointers. Each row marks a member as
 * required, optional or an array element, and gives a value of the wrong type for that spot.
 * Further tests trace the implied auth option, the display label, the mode lookup with its
 * fallback, the lower-cased search text, the joined connection id, and equality that treats
 * Unicode-equivalent texts as the same.
 */
#include "app/broker/ConnectorRecords.h"
#include "tests/app/broker/MemberRules.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orv {
namespace {

// Fills every member, optional ones included, so a rule can be checked by taking away or replacing
// any one of them. The "unlisted" member is not in any rule table, and the decode at the top of
// DecodesNestedMembersAsSent still succeeds with it present.
JSON connectorsFixture() {
  return JSON::parse(R"({"connectors": [{
    "id": "github", "displayName": "GitHub", "status": "available", "tools": 12, "authType": "api_key",
    "authOptions": [{"id": "pat", "label": "Token", "type": "api_key", "instructions": "Paste it",
                     "setupInstructions": ["Open settings"], "capabilityLimits": ["read only"],
                     "riskNotes": ["scoped"], "inheritsFrom": "base", "adapter": "gh", "serverHint": "api.github.com"}],
    "authReady": true,
    "runtime": {"status": "partial", "healthCheck": true, "liveTools": ["issues"], "missingTools": ["actions"]},
    "description": "Code hosting",
    "setupGuide": {"kind": "token", "title": "Connect GitHub", "primaryAction": "Connect",
                   "accountIdPlaceholder": "octocat", "credentialLabel": "Token", "steps": ["Create a token"]},
    "scopes": [{"id": "repo", "risk": "high", "description": "Repositories"}],
    "toolPreview": [{"id": "issues.list", "title": "List issues", "risk": "low", "mode": "read"}],
    "unlisted": 1
  }]})");
}

// Each wrong value is of a type the member cannot hold: a string in place of a number or a
// boolean, an object in place of an array or a string, and for element rows a bare string in place
// of an object.
TEST(ConnectorRecords, ConnectorMembersRequiredOptionalAndMistyped) {
  expectMemberRules<ConnectorsResponse>(
      connectorsFixture(), {
                               {"/connectors", Presence::required, JSON::object()},
                               {"/connectors/0", Presence::element, "github"},
                               {"/connectors/0/id", Presence::required, 1},
                               {"/connectors/0/displayName", Presence::required, 1},
                               {"/connectors/0/status", Presence::required, 1},
                               {"/connectors/0/tools", Presence::required, "12"},
                               {"/connectors/0/authType", Presence::required, 1},
                               {"/connectors/0/authOptions", Presence::optional, "api_key"},
                               {"/connectors/0/authOptions/0", Presence::element, "pat"},
                               {"/connectors/0/authOptions/0/id", Presence::required, 1},
                               {"/connectors/0/authOptions/0/label", Presence::required, 1},
                               {"/connectors/0/authOptions/0/type", Presence::required, 1},
                               {"/connectors/0/authOptions/0/instructions", Presence::optional, 1},
                               {"/connectors/0/authOptions/0/setupInstructions", Presence::optional, "Open settings"},
                               {"/connectors/0/authOptions/0/setupInstructions/0", Presence::element, 1},
                               {"/connectors/0/authOptions/0/capabilityLimits", Presence::optional, 1},
                               {"/connectors/0/authOptions/0/riskNotes", Presence::optional, JSON::object()},
                               {"/connectors/0/authOptions/0/inheritsFrom", Presence::optional, 1},
                               {"/connectors/0/authOptions/0/adapter", Presence::optional, 1},
                               {"/connectors/0/authOptions/0/serverHint", Presence::optional, 1},
                               {"/connectors/0/authReady", Presence::optional, 1},
                               {"/connectors/0/runtime", Presence::optional, "partial"},
                               {"/connectors/0/runtime/status", Presence::required, 1},
                               {"/connectors/0/runtime/healthCheck", Presence::required, "true"},
                               {"/connectors/0/runtime/liveTools", Presence::required, "issues"},
                               {"/connectors/0/runtime/missingTools", Presence::required, JSON::object()},
                               {"/connectors/0/runtime/missingTools/0", Presence::element, false},
                               {"/connectors/0/description", Presence::optional, 1},
                               {"/connectors/0/setupGuide", Presence::optional, JSON::array()},
                               {"/connectors/0/setupGuide/kind", Presence::required, 1},
                               {"/connectors/0/setupGuide/title", Presence::required, 1},
                               {"/connectors/0/setupGuide/primaryAction", Presence::required, 1},
                               {"/connectors/0/setupGuide/accountIdPlaceholder", Presence::optional, 1},
                               {"/connectors/0/setupGuide/credentialLabel", Presence::optional, 1},
                               {"/connectors/0/setupGuide/steps", Presence::required, "Create a token"},
                               {"/connectors/0/scopes", Presence::optional, JSON::object()},
                               {"/connectors/0/scopes/0", Presence::element, "repo"},
                               {"/connectors/0/scopes/0/id", Presence::required, 1},
                               {"/connectors/0/scopes/0/risk", Presence::required, 1},
                               {"/connectors/0/scopes/0/description", Presence::required, 1},
                               {"/connectors/0/toolPreview", Presence::optional, 1},
                               {"/connectors/0/toolPreview/0/id", Presence::required, 1},
                               {"/connectors/0/toolPreview/0/title", Presence::required, 1},
                               {"/connectors/0/toolPreview/0/risk", Presence::required, 1},
                               {"/connectors/0/toolPreview/0/mode", Presence::required, 1},
                           });
}

// toolPreview is dereferenced without a has_value check, so this test depends on the fixture
// carrying that member.
TEST(ConnectorRecords, DecodesNestedMembersAsSent) {
  const auto connector = ConnectorsResponse::decode(connectorsFixture()).connectors.at(0);
  EXPECT_EQ(connector.tools, 12);
  EXPECT_EQ(connector.authReady, true);
  ASSERT_TRUE(connector.authOptions.has_value());
  EXPECT_EQ(connector.authOptions->at(0).serverHint, "api.github.com");
  ASSERT_TRUE(connector.runtime.has_value());
  EXPECT_EQ(connector.runtime->missingTools, std::vector<std::string>{"actions"});
  ASSERT_TRUE(connector.setupGuide.has_value());
  EXPECT_EQ(connector.setupGuide->accountIdPlaceholder, "octocat");
  EXPECT_EQ(connector.toolPreview->at(0).mode, "read");
}

// The row for "/connections" puts a string where the array belongs, and the row for the element
// puts an array where an object belongs.
TEST(ConnectorRecords, ConnectionMembersRequiredOptionalAndMistyped) {
  expectMemberRules<ConnectionsResponse>(
      JSON::parse(R"({"connections": [{"connectorId": "github", "accountId": "default", "alias": "Work",
        "authType": "api_key", "authModeId": "pat", "source": "dashboard", "status": "connected",
        "linkedAt": "2026-01-01", "updatedAt": "2026-01-02", "lastUsedAt": "2026-01-03", "revokedAt": "2026-01-04"}]})"),
      {
          {"/connections", Presence::required, "github"},
          {"/connections/0", Presence::element, JSON::array()},
          {"/connections/0/connectorId", Presence::required, 1},
          {"/connections/0/accountId", Presence::required, 1},
          {"/connections/0/alias", Presence::optional, 1},
          {"/connections/0/authType", Presence::required, 1},
          {"/connections/0/authModeId", Presence::optional, 1},
          {"/connections/0/source", Presence::required, 1},
          {"/connections/0/status", Presence::required, true},
          {"/connections/0/linkedAt", Presence::required, 1},
          {"/connections/0/updatedAt", Presence::required, 1},
          {"/connections/0/lastUsedAt", Presence::optional, 1},
          {"/connections/0/revokedAt", Presence::optional, 1},
      });
}

// consecutiveFailures is given as the string "3", so a count must arrive as a JSON number.
TEST(ConnectorRecords, HealthMembersRequiredOptionalAndMistyped) {
  expectMemberRules<ConnectionHealth>(
      JSON::parse(R"({"tenantId": "local", "providerId": "github", "accountId": "default", "status": "healthy",
                      "checkedAt": "2026-01-01", "consecutiveFailures": 3, "lastErrorCode": "E_TIMEOUT"})"),
      {
          {"/tenantId", Presence::required, 1},
          {"/providerId", Presence::required, 1},
          {"/accountId", Presence::required, 1},
          {"/status", Presence::required, 1},
          {"/checkedAt", Presence::required, 1},
          {"/consecutiveFailures", Presence::required, "3"},
          {"/lastErrorCode", Presence::optional, 1},
      });
}

using AuthOptions = std::optional<std::vector<ConnectorAuthOptionSummary>>;

// Builds a summary with only the required members and the auth members set, so each test varies
// just the options and authType.
ConnectorSummary connectorWith(AuthOptions options, std::string authType = "api_key") {
  return ConnectorSummary{.id = "c",
                          .displayName = "C",
                          .status = "available",
                          .tools = 1,
                          .authType = std::move(authType),
                          .authOptions = std::move(options)};
}

// Builds an option with only the three required members, leaving the optional ones absent.
ConnectorAuthOptionSummary option(std::string id, std::string label, std::string type) {
  return ConnectorAuthOptionSummary{.id = std::move(id), .label = std::move(label), .type = std::move(type)};
}

// An absent list and an empty list both yield one implied option: id "api-key", label "API key",
// and the connector's own authType ("oauth" here) as its type. The default mode is that option,
// and the label is its label.
TEST(ConnectorAuthOptions, MissingOrEmptyOptionsImplyOneApiKeyOption) {
  for (const AuthOptions& options : {AuthOptions{}, AuthOptions{std::vector<ConnectorAuthOptionSummary>{}}}) {
    const ConnectorSummary connector = connectorWith(options, "oauth");
    const auto implied = option("api-key", "API key", "oauth");
    EXPECT_EQ(connector.effectiveAuthOptions(), std::vector<ConnectorAuthOptionSummary>{implied});
    EXPECT_EQ(connector.defaultAuthMode(), implied);
    EXPECT_EQ(connector.authDisplayLabel(), "API key");
  }
  // A null member decodes as absent and behaves the same.
  const auto decoded = ConnectorSummary::decode(
      JSON::parse(R"({"id":"c","displayName":"C","status":"s","tools":0,"authType":"api_key","authOptions":null})"));
  // The search text joins authType, the lower-cased display label, and then each option's id,
  // lower-cased label and type, all with single spaces. Here that is "api_key", "api key", and the
  // implied option's "api-key", "api key" and "api_key".
  EXPECT_EQ(decoded.authSearchText(), "api_key api key api-key api key api_key");
}

// With one option, its label is shown. A local_adapter together with an api_key gives "Local + API
// key" in any order, and this wins over an mcp_adapter. An api_key together with an mcp_adapter
// gives "API key + MCP". Otherwise the labels are joined with " + ", empty labels included. Types
// are matched case-sensitively, so "API_KEY" counts as unknown.
TEST(ConnectorAuthOptions, DisplayLabelNamesTheWaysOfAuthenticating) {
  const struct {
    std::vector<ConnectorAuthOptionSummary> options;
    const char* expected;
  } cases[] = {
      {{option("mcp", "MCP server", "mcp_adapter")}, "MCP server"},
      {{option("l", "Local app", "local_adapter"), option("k", "Key", "api_key")}, "Local + API key"},
      {{option("k", "Key", "api_key"), option("l", "Local app", "local_adapter")}, "Local + API key"},
      {{option("k", "Key", "api_key"), option("l", "L", "local_adapter"), option("m", "M", "mcp_adapter")},
       "Local + API key"},
      {{option("k", "Key", "api_key"), option("m", "MCP", "mcp_adapter")}, "API key + MCP"},
      {{option("l", "L1", "local_adapter"), option("m", "L2", "mcp_adapter")}, "L1 + L2"},
      {{option("k", "K", "API_KEY"), option("l", "L", "local_adapter")}, "K + L"},
      {{option("a", "", "oauth"), option("b", "T", "token")}, " + T"},
  };
  for (const auto& c : cases) EXPECT_EQ(connectorWith(c.options).authDisplayLabel(), c.expected) << c.expected;
}

// authMode looks for an option whose id equals the given one exactly, after Unicode canonical
// equivalence and with case kept. The first of any duplicates wins. An absent id, an unknown id,
// or an empty id that no option has all fall back to the first option.
TEST(ConnectorAuthOptions, ModeLookupFallsBackToTheFirstOption) {
  const ConnectorSummary connector = connectorWith(std::vector{
      option("pat", "Token", "api_key"), option("API-KEY", "Upper", "api_key"), option("caf\u00e9", "Accent", "x"),
      option("dup", "First dup", "x"), option("dup", "Second dup", "x")});
  const struct {
    std::optional<std::string> id;
    const char* expectedLabel;
  } cases[] = {
      {std::nullopt, "Token"}, {"missing", "Token"},     {"", "Token"}, {"api-key", "Token"},  // case-sensitive
      {"API-KEY", "Upper"},    {"cafe\u0301", "Accent"},                                       // canonically equivalent
      {"dup", "First dup"},
  };
  for (const auto& c : cases) EXPECT_EQ(connector.authMode(c.id).label, c.expectedLabel) << c.id.value_or("<absent>");

  // An empty id is a real id when an option carries it: it matches "Blank" rather than falling
  // back to "A".
  const ConnectorSummary emptyId = connectorWith(std::vector{option("a", "A", "x"), option("", "Blank", "x")});
  EXPECT_EQ(emptyId.authMode("").label, "Blank");
}

TEST(ConnectorAuthOptions, SearchTextIsFullyLowerCasedAndKeepsEmptyParts) {
  EXPECT_EQ(connectorWith(std::vector{option("Local", "\u00c4RGER", "local_adapter"), option("K", "Key", "api_key")})
                .authSearchText(),
            "api_key local + api key local \u00e4rger local_adapter k key api_key");
  EXPECT_EQ(connectorWith(std::vector{option("", "X", "")}, "").authSearchText(), " x  x ");
  EXPECT_EQ(connectorWith(std::vector{option("i", "\u0130", "t")}).authSearchText(), "api_key i\u0307 i i\u0307 t");
}

// The id is connectorId, then ":", then accountId, with no escaping. So "a:b" with "c" and "a"
// with "b:c" give the same id, and the id alone cannot be split back into its parts.
TEST(ConnectionSummary, IdentityJoinsConnectorAndAccountWithoutEscaping) {
  const auto link = [](std::string connectorId, std::string accountId) {
    return ConnectionSummary{.connectorId = std::move(connectorId), .accountId = std::move(accountId)};
  };
  EXPECT_EQ(link("github", "default").id(), "github:default");
  EXPECT_EQ(link("a:b", "c").id(), "a:b:c");
  EXPECT_EQ(link("a", "b:c").id(), "a:b:c");
}

TEST(ConnectorRecords, EqualityComparesAllFieldsWithCanonicalTexts) {
  const auto connector = ConnectorsResponse::decode(connectorsFixture()).connectors.at(0);
  auto decomposed = connector;
  auto composed = connector;
  composed.displayName = "Caf\u00e9";
  decomposed.displayName = "Cafe\u0301";
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(recordHash(composed), recordHash(decomposed));
  const std::unordered_set<ConnectorSummary, RecordHash> set{composed, decomposed};
  EXPECT_EQ(set.size(), 1u);

  auto moreTools = connector;
  moreTools.tools += 1;
  EXPECT_NE(connector, moreTools);
  auto noOptions = connector;
  noOptions.authOptions = std::vector<ConnectorAuthOptionSummary>{};
  auto absentOptions = connector;
  absentOptions.authOptions.reset();
  // An empty list of options and an absent list are different values, even though both imply the
  // same single option.
  EXPECT_NE(noOptions, absentOptions);  // absent equals only absent
  auto otherMissing = connector;
  // runtime is present in the fixture, so a change deep inside it must also break equality.
  otherMissing.runtime->missingTools.push_back("pulls");
  EXPECT_NE(connector, otherMissing);
}

}  // namespace
}  // namespace orv
