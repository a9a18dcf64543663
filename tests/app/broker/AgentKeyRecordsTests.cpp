/*
 * Checks how the broker's record types decode JSON: key lists, key-creation answers, agent-connect
 * answers, approvals, proxy services and profiles, and audit events. Most tests hand
 * expectMemberRules a fixture and a table of rules; each rule names a JSON pointer into the
 * fixture, a Presence (required, optional, or element for an array entry), and a value whose type
 * differs from the fixture's member at that pointer. The other tests decode fixtures directly and
 * check the fields, equality and recordHash, so the decoded summaries can be used as comparable,
 * hashable values.
 */
#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ApprovalRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/ProxyRecords.h"
#include "tests/app/broker/MemberRules.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(AgentKeyRecords, KeyMembersRequiredOptionalAndMistyped) {
  expectMemberRules<MasterKeysResponse>(
      JSON::parse(R"({"keys": [{"id": "mk_1", "name": "Claude", "agentId": "claude-code",
        "scopes": ["connector:github"], "createdAt": "2026-01-01", "lastUsedAt": "2026-01-02",
        "revokedAt": "2026-01-03", "status": "active"}]})"),
      {
          {"/keys", Presence::required, JSON::object()},
          {"/keys/0", Presence::element, "mk_1"},
          {"/keys/0/id", Presence::required, 1},
          {"/keys/0/name", Presence::required, 1},
          {"/keys/0/agentId", Presence::required, 1},
          {"/keys/0/scopes", Presence::required, "connector:github"},
          {"/keys/0/scopes/0", Presence::element, 1},
          {"/keys/0/createdAt", Presence::required, 1},
          {"/keys/0/lastUsedAt", Presence::optional, 1},
          {"/keys/0/revokedAt", Presence::optional, false},
          {"/keys/0/status", Presence::required, true},
      });
}

// The record here leaves out lastUsedAt and revokedAt, so the table lists only the members a
// creation answer always carries.
TEST(AgentKeyRecords, CreationAnswerMembersRequiredAndExtraRecordMembersIgnored) {
  const JSON fixture = JSON::parse(R"({"key": "orv_secret", "record": {"id": "mk_1", "name": "Claude",
    "agentId": "claude-code", "scopes": [], "createdAt": "2026-01-01", "status": "active"}})");
  // No rule covers /record/status, so this table does not state how that member must be present.
  expectMemberRules<CreatedMasterKeyResponse>(fixture, {
                                                           {"/key", Presence::required, 1},
                                                           {"/record", Presence::required, "mk_1"},
                                                           {"/record/id", Presence::required, 1},
                                                           {"/record/name", Presence::required, 1},
                                                           {"/record/agentId", Presence::required, 1},
                                                           {"/record/scopes", Presence::required, 1},
                                                           {"/record/createdAt", Presence::required, 1},
                                                       });
  // The fixture is decoded directly as well, to check that the secret and the nested record come
  // through intact.
  const auto created = CreatedMasterKeyResponse::decode(fixture);
  // The key decodes into a byte container rather than a string, so its bytes are read back as
  // characters before they are compared with the fixture's text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(created.key.data()), created.key.size()), "orv_secret");
  EXPECT_EQ(created.record.agentId, "claude-code");
}

// configPath and keyId are the optional members of this answer; the rest must be present for
// decoding to succeed.
TEST(AgentKeyRecords, AgentConnectAnswerMembers) {
  const JSON fixture = JSON::parse(R"({"action": "updated", "configPath": "/home/u/.claude.json",
    "profile": "claude-code", "keyId": "mk_1", "brokerAccepted": true})");
  expectMemberRules<BrokerAgentConnectResponse>(fixture, {
                                                             {"/action", Presence::required, 1},
                                                             {"/configPath", Presence::optional, 1},
                                                             {"/profile", Presence::required, 1},
                                                             {"/keyId", Presence::optional, 1},
                                                             {"/brokerAccepted", Presence::required, 1},
                                                         });
  // A bare answer with only the three required members must still decode, leaving both optional
  // fields empty rather than failing.
  const auto bare = BrokerAgentConnectResponse::decode(
      JSON::parse(R"({"action": "unchanged", "profile": "p", "brokerAccepted": false})"));
  EXPECT_FALSE(bare.configPath.has_value());
  EXPECT_FALSE(bare.keyId.has_value());
}

// displayInput mixes a string, an array, a number and a null, so the decoded map has to hold
// values of every kind. The other tests change their own copies of this fixture, which is why it
// is rebuilt on each call.
JSON approvalFixture() {
  return JSON::parse(R"({"id": "ap_1", "agentId": "claude-code", "connectorId": "github", "toolId": "issues.create",
    "risk": "write", "expiresAt": "2026-01-01", "displayInput": {"title": "Bug", "labels": ["a"], "n": 2, "x": null},
    "requestDigest": "sha256:00"})");
}

TEST(ApprovalRecords, MembersRequiredOptionalAndMistyped) {
  // The approval list is built around the shared fixture, wrapping it as the only element of
  // approvals.
  JSON list{{"approvals", JSON::array({approvalFixture()})}};
  // The rule for displayInput uses an array as the wrong type, so it must be an object whenever it
  // is present.
  expectMemberRules<ApprovalsResponse>(list, {
                                                 {"/approvals", Presence::required, "ap_1"},
                                                 {"/approvals/0", Presence::element, 1},
                                                 {"/approvals/0/id", Presence::required, 1},
                                                 {"/approvals/0/agentId", Presence::required, 1},
                                                 {"/approvals/0/connectorId", Presence::required, 1},
                                                 {"/approvals/0/toolId", Presence::required, 1},
                                                 {"/approvals/0/risk", Presence::required, 1},
                                                 {"/approvals/0/expiresAt", Presence::required, 1},
                                                 {"/approvals/0/displayInput", Presence::optional, JSON::array()},
                                                 {"/approvals/0/requestDigest", Presence::optional, 1},
                                             });
  // A plain string in displayInput must be rejected with JSONDecodingError, not kept as text.
  JSON textInput = approvalFixture();
  textInput["displayInput"] = "title: Bug";
  EXPECT_THROW(ApprovalSummary::decode(textInput), JSONDecodingError);
}

TEST(ApprovalRecords, DisplayInputKeepsAnyValueAndComparesAsAMap) {
  // The decoded map keeps all four entries, and the null one stays a value of null kind instead of
  // being dropped.
  const auto approval = ApprovalSummary::decode(approvalFixture());
  ASSERT_TRUE(approval.displayInput.has_value());
  EXPECT_EQ(approval.displayInput->size(), 4u);
  EXPECT_EQ(approval.displayInput->at("x").kind(), BrokerJSONValue::Kind::null);

  // The keys come in a different order and n is written as 2.0 rather than 2. The test expects
  // both the equality check and recordHash to treat this as the same approval.
  JSON reordered = JSON::parse(R"({"x": null, "n": 2.0, "labels": ["a"], "title": "Bug"})");
  JSON other = approvalFixture();
  other["displayInput"] = reordered;
  const auto same = ApprovalSummary::decode(other);
  EXPECT_EQ(approval, same);
  EXPECT_EQ(recordHash(approval), recordHash(same));

  // Changing one element of a nested array must make the records differ. So must removing
  // displayInput altogether, which leaves the optional field empty instead of holding a map.
  other["displayInput"]["labels"] = JSON::array({"b"});
  EXPECT_NE(approval, ApprovalSummary::decode(other));
  other.erase("displayInput");
  EXPECT_NE(approval, ApprovalSummary::decode(other));
}

// Every credential member is filled, so each optional one can be checked. The wrong type for
// credential is a bare placement string.
TEST(ProxyRecords, ServiceMembersRequiredOptionalAndMistyped) {
  expectMemberRules<ProxyServicesResponse>(
      JSON::parse(R"({"services": [{"id": "ps_1", "displayName": "GitHub API", "connectorId": "github",
        "accountId": "default", "allowedOrigins": ["https://api.github.com"], "allowedMethods": ["GET"],
        "allowedPathPrefixes": ["/repos"], "risk": "read",
        "credential": {"placement": "header", "headerName": "X-Token", "queryParam": "t", "valuePrefix": "token "},
        "createdAt": "2026-01-01", "disabledAt": "2026-01-02"}]})"),
      {
          {"/services", Presence::required, JSON::object()},
          {"/services/0", Presence::element, "ps_1"},
          {"/services/0/id", Presence::required, 1},
          {"/services/0/displayName", Presence::required, 1},
          {"/services/0/connectorId", Presence::required, 1},
          {"/services/0/accountId", Presence::required, 1},
          {"/services/0/allowedOrigins", Presence::required, "https://api.github.com"},
          {"/services/0/allowedMethods", Presence::required, JSON::object()},
          {"/services/0/allowedMethods/0", Presence::element, 1},
          {"/services/0/allowedPathPrefixes", Presence::required, 1},
          {"/services/0/risk", Presence::required, 1},
          {"/services/0/credential", Presence::required, "authorization_bearer"},
          {"/services/0/credential/placement", Presence::required, 1},
          {"/services/0/credential/headerName", Presence::optional, 1},
          {"/services/0/credential/queryParam", Presence::optional, 1},
          {"/services/0/credential/valuePrefix", Presence::optional, 1},
          {"/services/0/createdAt", Presence::required, 1},
          {"/services/0/disabledAt", Presence::optional, 1},
      });
  // Only placement is required for a credential: decoding the bare object must equal a summary
  // built with that one field, every optional part empty.
  const auto credential = ProxyCredentialSummary::decode(JSON::parse(R"({"placement": "authorization_bearer"})"));
  EXPECT_EQ(credential, (ProxyCredentialSummary{.placement = "authorization_bearer"}));
}

// Profiles follow the same pattern. Retyping the service ID element to an object shows that each
// serviceIds entry must be a string.
TEST(ProxyRecords, ProfileMembersRequiredOptionalAndMistyped) {
  expectMemberRules<ProxyProfilesResponse>(
      JSON::parse(R"({"profiles": [{"id": "pp_1", "name": "Work", "agentId": "codex", "masterKeyId": "mk_1",
        "serviceIds": ["ps_1"], "createdAt": "2026-01-01", "revokedAt": "2026-01-02"}]})"),
      {
          {"/profiles", Presence::required, "pp_1"},
          {"/profiles/0", Presence::element, 1},
          {"/profiles/0/id", Presence::required, 1},
          {"/profiles/0/name", Presence::required, 1},
          {"/profiles/0/agentId", Presence::required, 1},
          {"/profiles/0/masterKeyId", Presence::required, 1},
          {"/profiles/0/serviceIds", Presence::required, "ps_1"},
          {"/profiles/0/serviceIds/0", Presence::element, JSON::object()},
          {"/profiles/0/createdAt", Presence::required, 1},
          {"/profiles/0/revokedAt", Presence::optional, 1},
      });
}

// sequence is retyped as the string "7", so the event number must arrive as a JSON number;
// connectorId is the only optional member.
TEST(AuditRecords, EventMembersRequiredOptionalAndMistyped) {
  expectMemberRules<AuditResponse>(
      JSON::parse(R"({"events": [{"id": "ev_1", "sequence": 7, "timestamp": "2026-01-01", "actor": "operator",
        "action": "approve", "connectorId": "github", "decision": "allow", "correlationId": "c1",
        "previousHash": "00", "hash": "ab"}]})"),
      {
          {"/events", Presence::required, JSON::object()},
          {"/events/0", Presence::element, "ev_1"},
          {"/events/0/id", Presence::required, 1},
          {"/events/0/sequence", Presence::required, "7"},
          {"/events/0/timestamp", Presence::required, 1},
          {"/events/0/actor", Presence::required, 1},
          {"/events/0/action", Presence::required, 1},
          {"/events/0/connectorId", Presence::optional, 1},
          {"/events/0/decision", Presence::required, 1},
          {"/events/0/correlationId", Presence::required, 1},
          {"/events/0/previousHash", Presence::required, 1},
          {"/events/0/hash", Presence::required, 1},
      });
}

// Summaries compare field by field, so swapping the two scopes makes the keys differ and scope
// order counts. Setting only revokedAt also makes them differ.
TEST(AgentKeyRecords, SummariesCompareAllFieldsInOrder) {
  const MasterKeySummary key{.id = "mk_1",
                             .name = "n",
                             .agentId = "a",
                             .scopes = {"connector:a", "connector:b"},
                             .createdAt = "t",
                             .status = "active"};
  auto reordered = key;
  std::swap(reordered.scopes[0], reordered.scopes[1]);
  EXPECT_NE(key, reordered);
  auto revoked = key;
  revoked.revokedAt = "later";
  EXPECT_NE(key, revoked);
  // A copy must hash the same as the original, so recordHash depends only on the field values.
  EXPECT_EQ(recordHash(key), recordHash(MasterKeySummary(key)));

  // Two events that differ only in sequence must compare unequal, so the number takes part in the
  // comparison.
  const AuditEvent event{.id = "e", .sequence = 1, .hash = "h"};
  auto later = event;
  later.sequence = 2;
  EXPECT_NE(event, later);
}

}  // namespace
}  // namespace orv
