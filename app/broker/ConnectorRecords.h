#pragma once

#include "app/broker/RecordFields.h"
#include "support/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orv {

// The broker's connector catalogue, the linked provider accounts and the health of one link.
// Equality and hashing are field-wise (RecordFields.h): texts compare by canonical equivalence.

// One way of authenticating to a connector. Identity in lists: `id`.
struct ConnectorAuthOptionSummary {
  std::string id{};
  std::string label{};
  std::string type{};
  std::optional<std::string> instructions{};
  std::optional<std::vector<std::string>> setupInstructions{};
  std::optional<std::vector<std::string>> capabilityLimits{};
  std::optional<std::vector<std::string>> riskNotes{};
  std::optional<std::string> inheritsFrom{};
  std::optional<std::string> adapter{};
  std::optional<std::string> serverHint{};

  static ConnectorAuthOptionSummary decode(const JSON& value);
  auto fields() const {
    return std::tie(id, label, type, instructions, setupInstructions, capabilityLimits, riskNotes, inheritsFrom,
                    adapter, serverHint);
  }
};

struct ConnectorRuntimeSummary {
  std::string status{};
  bool healthCheck = false;
  std::vector<std::string> liveTools{};
  std::vector<std::string> missingTools{};

  static ConnectorRuntimeSummary decode(const JSON& value);
  auto fields() const { return std::tie(status, healthCheck, liveTools, missingTools); }
};

struct ConnectorSetupGuide {
  std::string kind{};
  std::string title{};
  std::string primaryAction{};
  std::optional<std::string> accountIdPlaceholder{};
  std::optional<std::string> credentialLabel{};
  std::vector<std::string> steps{};

  static ConnectorSetupGuide decode(const JSON& value);
  auto fields() const { return std::tie(kind, title, primaryAction, accountIdPlaceholder, credentialLabel, steps); }
};

struct ConnectorScopeSummary {
  std::string id{};
  std::string risk{};
  std::string description{};

  static ConnectorScopeSummary decode(const JSON& value);
  auto fields() const { return std::tie(id, risk, description); }
};

struct ConnectorToolPreview {
  std::string id{};
  std::string title{};
  std::string risk{};
  std::string mode{};

  static ConnectorToolPreview decode(const JSON& value);
  auto fields() const { return std::tie(id, title, risk, mode); }
};

// One connector of the catalogue. Identity in lists: `id`.
struct ConnectorSummary {
  std::string id{};
  std::string displayName{};
  std::string status{};
  int64_t tools = 0;
  std::string authType{};
  std::optional<std::vector<ConnectorAuthOptionSummary>> authOptions{};
  std::optional<bool> authReady{};
  std::optional<ConnectorRuntimeSummary> runtime{};
  std::optional<std::string> description{};
  std::optional<ConnectorSetupGuide> setupGuide{};
  std::optional<std::vector<ConnectorScopeSummary>> scopes{};
  std::optional<std::vector<ConnectorToolPreview>> toolPreview{};

  static ConnectorSummary decode(const JSON& value);
  auto fields() const {
    return std::tie(id, displayName, status, tools, authType, authOptions, authReady, runtime, description, setupGuide,
                    scopes, toolPreview);
  }

  // The listed auth options, or, when none are listed, the one implied API-key option of type
  // `authType`. Never empty.
  std::vector<ConnectorAuthOptionSummary> effectiveAuthOptions() const;
  // One line naming how the connector authenticates.
  std::string authDisplayLabel() const;
  // The first effective option: the one preselected in the connect form.
  ConnectorAuthOptionSummary defaultAuthMode() const;
  // The first effective option with this identifier; `defaultAuthMode()` when absent or unmatched.
  ConnectorAuthOptionSummary authMode(const std::optional<std::string>& id) const;
  // Lower-case text the connector search matches against.
  std::string authSearchText() const;
};

// One linked provider account.
struct ConnectionSummary {
  std::string connectorId{};
  std::string accountId{};
  std::optional<std::string> alias{};
  std::string authType{};
  std::optional<std::string> authModeId{};
  std::string source{};
  std::string status{};
  std::string linkedAt{};
  std::string updatedAt{};
  std::optional<std::string> lastUsedAt{};
  std::optional<std::string> revokedAt{};

  static ConnectionSummary decode(const JSON& value);
  auto fields() const {
    return std::tie(connectorId, accountId, alias, authType, authModeId, source, status, linkedAt, updatedAt,
                    lastUsedAt, revokedAt);
  }

  // Identity of the link in lists: "<connectorId>:<accountId>", neither part escaped, so distinct
  // links whose ids contain ":" may share it.
  std::string id() const { return connectorId + ":" + accountId; }
};

struct ConnectionHealth {
  std::string tenantId{};
  std::string providerId{};
  std::string accountId{};
  std::string status{};
  std::string checkedAt{};
  int64_t consecutiveFailures = 0;
  std::optional<std::string> lastErrorCode{};

  static ConnectionHealth decode(const JSON& value);
  auto fields() const {
    return std::tie(tenantId, providerId, accountId, status, checkedAt, consecutiveFailures, lastErrorCode);
  }
};

struct ConnectorsResponse {
  std::vector<ConnectorSummary> connectors{};

  static ConnectorsResponse decode(const JSON& value);
};

struct ConnectionsResponse {
  std::vector<ConnectionSummary> connections{};

  static ConnectionsResponse decode(const JSON& value);
};

}  // namespace orv
