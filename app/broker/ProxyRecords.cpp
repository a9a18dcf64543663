/*
 * Decodes the broker's proxy service and profile listings from JSON; nothing here encodes them.
 * Each response reads one required array and decodes every element through
 * ProxyServiceSummary::decode or ProxyProfileSummary::decode. A service's credential member goes
 * through ProxyCredentialSummary::decode as a required nested record.
 */
#include "app/broker/ProxyRecords.h"

#include "support/JSON.h"

namespace orv {

// Only placement is required; headerName, queryParam and valuePrefix may each be absent.
ProxyCredentialSummary ProxyCredentialSummary::decode(const JSON& value) {
  return ProxyCredentialSummary{
      .placement = json::requireString(value, "placement"),
      .headerName = json::optionalString(value, "headerName"),
      .queryParam = json::optionalString(value, "queryParam"),
      .valuePrefix = json::optionalString(value, "valuePrefix"),
  };
}

ProxyServiceSummary ProxyServiceSummary::decode(const JSON& value) {
  return ProxyServiceSummary{
      .id = json::requireString(value, "id"),
      .displayName = json::requireString(value, "displayName"),
      .connectorId = json::requireString(value, "connectorId"),
      .accountId = json::requireString(value, "accountId"),
      .allowedOrigins = json::requireStringArray(value, "allowedOrigins"),
      .allowedMethods = json::requireStringArray(value, "allowedMethods"),
      .allowedPathPrefixes = json::requireStringArray(value, "allowedPathPrefixes"),
      .risk = json::requireString(value, "risk"),
      .credential = json::requireRecord<ProxyCredentialSummary>(value, "credential"),
      .createdAt = json::requireString(value, "createdAt"),
      .disabledAt = json::optionalString(value, "disabledAt"),
  };
}

// serviceIds is a list of plain ids, not nested records; only revokedAt may be absent.
ProxyProfileSummary ProxyProfileSummary::decode(const JSON& value) {
  return ProxyProfileSummary{
      .id = json::requireString(value, "id"),
      .name = json::requireString(value, "name"),
      .agentId = json::requireString(value, "agentId"),
      .masterKeyId = json::requireString(value, "masterKeyId"),
      .serviceIds = json::requireStringArray(value, "serviceIds"),
      .createdAt = json::requireString(value, "createdAt"),
      .revokedAt = json::optionalString(value, "revokedAt"),
  };
}

// Positional aggregate initialisation fills the first member, services; a member added ahead of it
// would take this value instead.
ProxyServicesResponse ProxyServicesResponse::decode(const JSON& value) {
  return ProxyServicesResponse{json::requireRecordArray<ProxyServiceSummary>(value, "services")};
}

ProxyProfilesResponse ProxyProfilesResponse::decode(const JSON& value) {
  return ProxyProfilesResponse{json::requireRecordArray<ProxyProfileSummary>(value, "profiles")};
}

}  // namespace orv
