#include "app/model/AgentProfileName.h"
#include "app/model/FormLists.h"
#include "app/model/ModelOperation.h"
#include "core/ProviderAPIOrigins.h"
#include "support/JSON.h"
#include "support/Shell.h"
#include "support/Text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

namespace {

const std::string createProxyActionKey = "createProxy";
const std::string revokeProxyActionPrefix = "revokeProxy:";

namespace Text {
constexpr std::string_view formIncomplete = "Choose a Master Key, connection, origin, path, and method first";
constexpr std::string_view creating = "Creating proxy profile";
constexpr std::string_view created = "Created proxy profile ";
constexpr std::string_view noReadyConnection = "Connect GitHub to enable the proven proxy loop";
constexpr std::string_view defaultsLoaded = "Proxy defaults loaded for ";
constexpr std::string_view runCommandCopied = "Proxy request command copied";
}  // namespace Text

// The agent the proxy is first set up for, and the connector whose proxy loop is proven.
constexpr std::string_view preferredAgentID = "hermes-tolve-orv";
constexpr std::string_view preferredAgentFamily = "hermes";
constexpr std::string_view preferredConnectorID = "github";

struct KnownProxyConnector {
  std::string_view connectorId;
  ProxyConnectorDefaults defaults;
};

const std::array<KnownProxyConnector, 5>& knownProxyConnectors() {
  static const std::array<KnownProxyConnector, 5> known{{
      {"github", {ProviderAPIOrigins::github, "/user", "GET", "authorization_bearer", "Proven proxy mode"}},
      {"sentry",
       {ProviderAPIOrigins::sentry, "/api/0/organizations/", "GET", "authorization_bearer", "Bearer token proxy"}},
      {"vercel", {ProviderAPIOrigins::vercel, "/v2/user", "GET", "authorization_bearer", "Bearer token proxy"}},
      {"render", {ProviderAPIOrigins::render, "/v1/services", "GET", "authorization_bearer", "Bearer token proxy"}},
      {"posthog",
       {ProviderAPIOrigins::posthog, "/api/users/@me/", "GET", "authorization_bearer", "Bearer token proxy"}},
  }};
  return known;
}

// The key a proxy is set up for: the preferred agent's exactly, else the first of its family (by
// letter case), else the first; nothing without keys.
const MasterKeySummary* preferredProxyKey(const std::vector<MasterKeySummary>& keys) {
  const auto exact = std::ranges::find(keys, preferredAgentID, &MasterKeySummary::agentId);
  if (exact != keys.end()) return &*exact;
  const auto family = std::ranges::find_if(
      keys, [](const MasterKeySummary& key) { return key.agentId.find(preferredAgentFamily) != std::string::npos; });
  if (family != keys.end()) return &*family;
  return keys.empty() ? nullptr : &keys.front();
}

// The methods as typed: split at ",", trimmed, empty pieces dropped, upper-cased; order and
// repeats kept.
std::vector<std::string> proxyMethodList(std::string_view text) {
  std::vector<std::string> methods = commaSeparatedItems(text);
  for (std::string& method : methods) method = uppercased(method);
  return methods;
}

// Whole seconds since 1970, truncated toward zero.
std::string timeStamp(std::chrono::system_clock::time_point now) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

}  // namespace

// --- Defaults

std::optional<ProxyConnectorDefaults> ProxiesFace::proxyDefault(std::string_view connectorId) {
  for (const KnownProxyConnector& known : knownProxyConnectors()) {
    if (known.connectorId == connectorId) return known.defaults;
  }
  return std::nullopt;
}

std::string ProxiesFace::normalizedProxyPath(std::string_view path) {
  std::string normalized = trimmed(path);
  if (normalized.empty()) return "/";
  if (!normalized.starts_with('/')) normalized.insert(0, "/");
  return normalized;
}

// --- The lists

std::vector<ProxyProfileSummary> AppModel::activeProxyProfiles() const {
  std::vector<ProxyProfileSummary> active;
  // Any `revokedAt`, an empty one included, marks a revoked profile.
  std::ranges::copy_if(proxyProfiles(), std::back_inserter(active),
                       [](const ProxyProfileSummary& profile) { return !profile.revokedAt; });
  return active;
}

std::vector<ConnectionSummary> AppModel::proxyReadyConnections() const {
  std::vector<ConnectionSummary> ready;
  std::ranges::copy_if(connections(), std::back_inserter(ready), [](const ConnectionSummary& connection) {
    return connection.status == "connected" && proxyDefault(connection.connectorId);
  });
  return ready;
}

// --- The form

void AppModel::applyProxyDefaults() {
  const std::vector<MasterKeySummary> keys = activeMasterKeys();
  if (const MasterKeySummary* key = preferredProxyKey(keys)) {
    proxyMasterKeyID = key->id;
    proxyAgentID = key->agentId;
    proxyProfileName = key->name + " proxy profile";
  }
  const std::vector<ConnectionSummary> ready = proxyReadyConnections();
  if (ready.empty()) {
    // The key fields written above stay.
    statusMessage = std::string(Text::noReadyConnection);
    return;
  }
  const auto preferred = std::ranges::find(ready, preferredConnectorID, &ConnectionSummary::connectorId);
  const ConnectionSummary& connection = preferred != ready.end() ? *preferred : ready.front();
  // Every ready connection's connector has defaults.
  const ProxyConnectorDefaults defaults = proxyDefault(connection.connectorId).value();
  proxyConnectorID = connection.connectorId;
  proxyAccountID = connection.accountId;
  proxyAllowedOrigin = defaults.origin;
  proxyAllowedPath = defaults.path;
  proxyAllowedMethods = defaults.methods;
  proxyCredentialPlacement = defaults.placement;
  statusMessage = std::string(Text::defaultsLoaded) + connection.connectorId + "/" + connection.accountId;
}

// --- Creation

QCoro::Task<void> AppModel::createProxyProfile() { return asCommand(createProxyProfileSteps()); }

QCoro::Task<void> AppModel::createProxyProfileSteps() {
  // Held until after the refresh on success.
  const RunningAction running(*this, createProxyActionKey);
  const std::string name = trimmed(proxyProfileName());
  const std::string keyID = trimmed(proxyMasterKeyID());
  // The chosen key's own agent, as the broker recorded it; the typed agent only for a key not active.
  const std::vector<MasterKeySummary> keys = activeMasterKeys();
  const auto key = std::ranges::find(keys, keyID, &MasterKeySummary::id);
  const std::string agentID = key != keys.end() ? key->agentId : trimmed(proxyAgentID());
  const std::string connectorID = trimmed(proxyConnectorID());
  const std::string accountID = trimmed(proxyAccountID());
  const std::string origin = trimmed(proxyAllowedOrigin());
  const std::string path = normalizedProxyPath(proxyAllowedPath());
  const std::vector<std::string> methods = proxyMethodList(proxyAllowedMethods());
  if (name.empty() || agentID.empty() || keyID.empty() || connectorID.empty() || accountID.empty() || origin.empty() ||
      methods.empty()) {
    // A form check, not a failure of the broker's.
    statusMessage = std::string(Text::formIncomplete);
    co_return;
  }

  // One stamp for both ids: two creations within a second for the same connector and agent name the
  // same records.
  const std::string stamp = timeStamp(collaborators_.wallClock());
  const std::string serviceID = "svc_" + AgentProfileName::safeIdentifier(connectorID) + "_" + stamp;
  const std::string profileID = "pp_" + AgentProfileName::safeIdentifier(agentID) + "_" + stamp;

  const JSONObject serviceBody{
      {"id", serviceID},
      {"displayName", name},
      {"connectorId", connectorID},
      {"accountId", accountID},
      {"allowedOrigins", JSON::array({origin})},
      {"allowedMethods", methods},
      {"allowedPathPrefixes", JSON::array({path})},
      {"risk", "low"},
      // As held: the placement is a word the broker defines, not typed text.
      {"credential", {{"placement", proxyCredentialPlacement()}}},
  };
  Request<QByteArray> service{.progress = std::string(Text::creating),
                              .send =
                                  [this, serviceBody] {
                                    return client.postJSON(brokerURL(), QStringLiteral("/v1/proxy/services"),
                                                           serviceBody, operatorHeaders());
                                  },
                              .wording = FailureWording::brokerWords,
                              .refreshAfter = false};
  QCoro::Task<std::optional<QByteArray>> serviceSent = runRequest(std::move(service));
  if (!co_await std::move(serviceSent)) co_return;

  const JSONObject profileBody{
      {"id", profileID},
      {"name", name},
      {"agentId", agentID},
      {"masterKeyId", keyID},
      {"serviceIds", JSON::array({serviceID})},
  };
  // On failure the service stays at the broker, unused; a retry makes a new one. The line keeps the
  // progress text until the result.
  Request<QByteArray> profile{
      .progress = {},
      .send =
          [this, profileBody] {
            return client.postJSON(brokerURL(), QStringLiteral("/v1/proxy/profiles"), profileBody, operatorHeaders());
          },
      .wording = FailureWording::brokerWords,
      .onSuccess = [this, profileID](QByteArray&) { statusMessage = std::string(Text::created) + profileID; }};
  QCoro::Task<std::optional<QByteArray>> profileSent = runRequest(std::move(profile));
  co_await std::move(profileSent);
}

// --- The run line

void AppModel::copyProxyRunCommand(const ProxyProfileSummary& profile) {
  // The ids come from the broker and the line goes to a shell: each stays one word, whatever it holds.
  const std::string service = profile.serviceIds.empty() ? "<service_id>" : shellWord(profile.serviceIds.front());
  const std::string line = "TARNLINK_API_KEY=<ORV_API_KEY> tarnlink proxy request --profile " + shellWord(profile.id) +
                           " --service " + service + " --method GET --path /user";
  // Placeholders and ids only: not marked as a secret.
  collaborators_.clipboard->replaceText(QString::fromStdString(line));
  statusMessage = std::string(Text::runCommandCopied);
}

// --- Revocation

QCoro::Task<void> AppModel::revoke(ProxyProfileSummary profile) {
  return asCommand(revokeProxyProfileSteps(std::move(profile)));
}

QCoro::Task<void> AppModel::revokeProxyProfileSteps(ProxyProfileSummary profile) {
  // Held until after the refresh on success.
  const RunningAction running(*this, revokeProxyActionPrefix + profile.id);
  // The id is one path segment, encoded once, whatever it holds.
  const BrokerClient::PathSegments path{QStringLiteral("v1"), QStringLiteral("proxy"), QStringLiteral("profiles"),
                                        QString::fromStdString(profile.id), QStringLiteral("revoke")};
  Request<QByteArray> revocation{
      .progress = "Revoking " + profile.id,
      .send = [this, path] { return client.postJSON(brokerURL(), path, JSONObject{}, operatorHeaders()); },
      .wording = FailureWording::brokerWords};
  QCoro::Task<std::optional<QByteArray>> sent = runRequest(std::move(revocation));
  co_await std::move(sent);
}

}  // namespace orv
