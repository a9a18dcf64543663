#pragma once

#include "app/broker/RecordFields.h"
#include "support/JSONFwd.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orv {

// Proxy services (provider HTTP interfaces reachable through the broker with a stored credential)
// and proxy profiles (which let one agent key use a set of them). Equality and hashing are
// field-wise (RecordFields.h).

// How the credential is placed in forwarded requests.
struct ProxyCredentialSummary {
  std::string placement{};
  std::optional<std::string> headerName{};
  std::optional<std::string> queryParam{};
  std::optional<std::string> valuePrefix{};

  static ProxyCredentialSummary decode(const JSON& value);
  auto fields() const { return std::tie(placement, headerName, queryParam, valuePrefix); }
};

// Identity in lists: `id`.
struct ProxyServiceSummary {
  std::string id{};
  std::string displayName{};
  std::string connectorId{};
  std::string accountId{};
  std::vector<std::string> allowedOrigins{};
  std::vector<std::string> allowedMethods{};
  std::vector<std::string> allowedPathPrefixes{};
  std::string risk{};
  ProxyCredentialSummary credential{};
  std::string createdAt{};
  std::optional<std::string> disabledAt{};

  static ProxyServiceSummary decode(const JSON& value);
  auto fields() const {
    return std::tie(id, displayName, connectorId, accountId, allowedOrigins, allowedMethods, allowedPathPrefixes, risk,
                    credential, createdAt, disabledAt);
  }
};

// Identity in lists: `id`.
struct ProxyProfileSummary {
  std::string id{};
  std::string name{};
  std::string agentId{};
  std::string masterKeyId{};
  std::vector<std::string> serviceIds{};
  std::string createdAt{};
  std::optional<std::string> revokedAt{};

  static ProxyProfileSummary decode(const JSON& value);
  auto fields() const { return std::tie(id, name, agentId, masterKeyId, serviceIds, createdAt, revokedAt); }
};

struct ProxyServicesResponse {
  std::vector<ProxyServiceSummary> services{};

  static ProxyServicesResponse decode(const JSON& value);
};

struct ProxyProfilesResponse {
  std::vector<ProxyProfileSummary> profiles{};

  static ProxyProfilesResponse decode(const JSON& value);
};

}  // namespace orv
