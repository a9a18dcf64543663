/*
 * Decodes the broker's connector and connection records from JSON, one decode per record. Each
 * decode reads its required members through the require helpers and the rest through the optional
 * ones. Nested records decode through their own decode, via the record and record-array helpers.
 * ConnectorSummary adds views of its auth options on top of effectiveAuthOptions. That supplies
 * one fallback option when the broker lists none, so the label, default mode, mode lookup and
 * search text each see at least one option.
 */
#include "app/broker/ConnectorRecords.h"

#include "support/JSON.h"

#include "support/Text.h"

#include <algorithm>

namespace orv {

ConnectorAuthOptionSummary ConnectorAuthOptionSummary::decode(const JSON& value) {
  // id, label and type are required, and the instructions, lists and adapter hints go through the
  // optional helpers.
  return ConnectorAuthOptionSummary{
      .id = json::requireString(value, "id"),
      .label = json::requireString(value, "label"),
      .type = json::requireString(value, "type"),
      .instructions = json::optionalString(value, "instructions"),
      .setupInstructions = json::optionalStringArray(value, "setupInstructions"),
      .capabilityLimits = json::optionalStringArray(value, "capabilityLimits"),
      .riskNotes = json::optionalStringArray(value, "riskNotes"),
      .inheritsFrom = json::optionalString(value, "inheritsFrom"),
      .adapter = json::optionalString(value, "adapter"),
      .serverHint = json::optionalString(value, "serverHint"),
  };
}

ConnectorRuntimeSummary ConnectorRuntimeSummary::decode(const JSON& value) {
  return ConnectorRuntimeSummary{
      .status = json::requireString(value, "status"),
      .healthCheck = json::requireBool(value, "healthCheck"),
      .liveTools = json::requireStringArray(value, "liveTools"),
      .missingTools = json::requireStringArray(value, "missingTools"),
  };
}

ConnectorSetupGuide ConnectorSetupGuide::decode(const JSON& value) {
  return ConnectorSetupGuide{
      .kind = json::requireString(value, "kind"),
      .title = json::requireString(value, "title"),
      .primaryAction = json::requireString(value, "primaryAction"),
      .accountIdPlaceholder = json::optionalString(value, "accountIdPlaceholder"),
      .credentialLabel = json::optionalString(value, "credentialLabel"),
      .steps = json::requireStringArray(value, "steps"),
  };
}

ConnectorScopeSummary ConnectorScopeSummary::decode(const JSON& value) {
  return ConnectorScopeSummary{
      .id = json::requireString(value, "id"),
      .risk = json::requireString(value, "risk"),
      .description = json::requireString(value, "description"),
  };
}

ConnectorToolPreview ConnectorToolPreview::decode(const JSON& value) {
  return ConnectorToolPreview{
      .id = json::requireString(value, "id"),
      .title = json::requireString(value, "title"),
      .risk = json::requireString(value, "risk"),
      .mode = json::requireString(value, "mode"),
  };
}

ConnectorSummary ConnectorSummary::decode(const JSON& value) {
  // tools is read as an integer count. The auth options, runtime, setup guide, scopes and tool
  // preview decode through their own records when present.
  return ConnectorSummary{
      .id = json::requireString(value, "id"),
      .displayName = json::requireString(value, "displayName"),
      .status = json::requireString(value, "status"),
      .tools = json::requireInt(value, "tools"),
      .authType = json::requireString(value, "authType"),
      .authOptions = json::optionalRecordArray<ConnectorAuthOptionSummary>(value, "authOptions"),
      .authReady = json::optionalBool(value, "authReady"),
      .runtime = json::optionalRecord<ConnectorRuntimeSummary>(value, "runtime"),
      .description = json::optionalString(value, "description"),
      .setupGuide = json::optionalRecord<ConnectorSetupGuide>(value, "setupGuide"),
      .scopes = json::optionalRecordArray<ConnectorScopeSummary>(value, "scopes"),
      .toolPreview = json::optionalRecordArray<ConnectorToolPreview>(value, "toolPreview"),
  };
}

std::vector<ConnectorAuthOptionSummary> ConnectorSummary::effectiveAuthOptions() const {
  // The broker's list is used only when present and non-empty. An absent list and an empty one
  // both fall back to one option with id "api-key", label "API key" and the connector's own
  // authType.
  if (authOptions && !authOptions->empty()) return *authOptions;
  return {ConnectorAuthOptionSummary{.id = "api-key", .label = "API key", .type = authType}};
}

std::string ConnectorSummary::authDisplayLabel() const {
  const std::vector<ConnectorAuthOptionSummary> options = effectiveAuthOptions();
  // A single option shows its own label, so a connector with no listed options reads "API key".
  if (options.size() == 1) return options.front().label;
  const auto hasType = [&](std::string_view type) {
    return std::any_of(options.begin(), options.end(),
                       [&](const ConnectorAuthOptionSummary& option) { return canonicallyEqual(option.type, type); });
  };
  // Types are matched with canonicallyEqual, as ids are in authMode.
  const bool apiKey = hasType("api_key");
  // Two fixed labels win over the joined list, tested in this order. Options of types api_key,
  // local_adapter and mcp_adapter give "Local + API key".
  if (apiKey && hasType("local_adapter")) return "Local + API key";
  if (apiKey && hasType("mcp_adapter")) return "API key + MCP";
  std::string joined;
  // Otherwise the labels are joined in list order: "OAuth" and "Token" give "OAuth + Token".
  // Comparing addresses puts a separator before each option after the first, even when labels
  // repeat.
  for (const ConnectorAuthOptionSummary& option : options) {
    if (&option != &options.front()) joined += " + ";
    joined += option.label;
  }
  return joined;
}

// front() always exists, because effectiveAuthOptions never returns an empty list.
ConnectorAuthOptionSummary ConnectorSummary::defaultAuthMode() const { return effectiveAuthOptions().front(); }

ConnectorAuthOptionSummary ConnectorSummary::authMode(const std::optional<std::string>& optionId) const {
  const std::vector<ConnectorAuthOptionSummary> options = effectiveAuthOptions();
  if (optionId) {
    for (const ConnectorAuthOptionSummary& option : options) {
      // With repeated ids the first match wins.
      if (canonicallyEqual(option.id, *optionId)) return option;
    }
  }
  // An absent id, or one matching no option, falls back to the first option, as defaultAuthMode
  // does.
  return options.front();
}

std::string ConnectorSummary::authSearchText() const {
  // Empty parts stay, so they still contribute their separating blanks.
  std::string text = authType + " " + authDisplayLabel();
  for (const ConnectorAuthOptionSummary& option : effectiveAuthOptions()) {
    text += " " + option.id + " " + option.label + " " + option.type;
  }
  // The whole joined text is lowercased at once, authType and labels alike.
  return lowercased(text);
}

ConnectionSummary ConnectionSummary::decode(const JSON& value) {
  // Timestamps stay the broker's strings, unparsed. alias, authModeId, lastUsedAt and revokedAt
  // may be absent.
  return ConnectionSummary{
      .connectorId = json::requireString(value, "connectorId"),
      .accountId = json::requireString(value, "accountId"),
      .alias = json::optionalString(value, "alias"),
      .authType = json::requireString(value, "authType"),
      .authModeId = json::optionalString(value, "authModeId"),
      .source = json::requireString(value, "source"),
      .status = json::requireString(value, "status"),
      .linkedAt = json::requireString(value, "linkedAt"),
      .updatedAt = json::requireString(value, "updatedAt"),
      .lastUsedAt = json::optionalString(value, "lastUsedAt"),
      .revokedAt = json::optionalString(value, "revokedAt"),
  };
}

ConnectionHealth ConnectionHealth::decode(const JSON& value) {
  // consecutiveFailures is read as an integer, and lastErrorCode may be absent.
  return ConnectionHealth{
      .tenantId = json::requireString(value, "tenantId"),
      .providerId = json::requireString(value, "providerId"),
      .accountId = json::requireString(value, "accountId"),
      .status = json::requireString(value, "status"),
      .checkedAt = json::requireString(value, "checkedAt"),
      .consecutiveFailures = json::requireInt(value, "consecutiveFailures"),
      .lastErrorCode = json::optionalString(value, "lastErrorCode"),
  };
}

ConnectorsResponse ConnectorsResponse::decode(const JSON& value) {
  // The envelope requires its "connectors" array, and each element decodes as a ConnectorSummary.
  return ConnectorsResponse{json::requireRecordArray<ConnectorSummary>(value, "connectors")};
}

ConnectionsResponse ConnectionsResponse::decode(const JSON& value) {
  // The envelope requires its "connections" array, and each element decodes as a
  // ConnectionSummary.
  return ConnectionsResponse{json::requireRecordArray<ConnectionSummary>(value, "connections")};
}

}  // namespace orv
