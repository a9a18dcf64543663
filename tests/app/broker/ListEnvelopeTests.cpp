/*
 * Checks that each list response accepts its elements only under its own key, and that it fails as
 * a whole on a missing or wrong key, on a top-level array, or on any entry that cannot be decoded.
 * expectEnvelope is given the envelope's list member, so one template covers every type.
 */
#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ApprovalRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/ProxyRecords.h"
#include "support/JSON.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Each list answer holds its elements under exactly one key; any other key fails.
template <typename Envelope, typename Element>
void expectEnvelope(const char* key, const char* otherKey, std::vector<Element> Envelope::*list) {
  // An empty array under the right key decodes to an empty list.
  EXPECT_TRUE((Envelope::decode(JSON{{key, JSON::array()}}).*list).empty()) << key;
  // otherKey is a near name, for example "items" for connectors, which must not be taken in place
  // of the right key.
  EXPECT_THROW(Envelope::decode(JSON{{otherKey, JSON::array()}}), JSONDecodingError) << otherKey;
  EXPECT_THROW(Envelope::decode(JSON::object()), JSONDecodingError) << key;
  EXPECT_THROW(Envelope::decode(JSON::array()), JSONDecodingError) << key;
  // An empty object as an entry fails, because it lacks the entry's required members.
  EXPECT_THROW(Envelope::decode(JSON{{key, JSON::array({JSON::object()})}}), JSONDecodingError) << key;
}

TEST(ListEnvelopes, EachListHasItsOwnKey) {
  expectEnvelope("connectors", "items", &ConnectorsResponse::connectors);
  expectEnvelope("connections", "connectors", &ConnectionsResponse::connections);
  expectEnvelope("keys", "masterKeys", &MasterKeysResponse::keys);
  expectEnvelope("approvals", "items", &ApprovalsResponse::approvals);
  expectEnvelope("profiles", "proxyProfiles", &ProxyProfilesResponse::profiles);
  expectEnvelope("services", "proxyServices", &ProxyServicesResponse::services);
  expectEnvelope("events", "audit", &AuditResponse::events);
}

TEST(ListEnvelopes, OneBadElementFailsTheWholeList) {
  const JSON good = JSON::parse(R"({"connectorId": "a", "accountId": "b", "authType": "api_key", "source": "s",
    "status": "connected", "linkedAt": "t", "updatedAt": "t"})");
  JSON bad = good;
  bad.erase("linkedAt");
  EXPECT_EQ(ConnectionsResponse::decode(JSON{{"connections", {good, good}}}).connections.size(), 2u);
  // A single entry missing its required linkedAt fails the whole list, even with good entries
  // around it.
  EXPECT_THROW(ConnectionsResponse::decode(JSON{{"connections", {good, bad, good}}}), JSONDecodingError);
  // Truncated text raises the same JSONDecodingError as a bad member.
  EXPECT_THROW(decodeJSON<ConnectionsResponse>(R"({"connections": [)"), JSONDecodingError);
}

}  // namespace
}  // namespace orv
