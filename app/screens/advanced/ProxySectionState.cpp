/*
 * Turns the model's proxy form and profile lists, plus the section's own template choice and
 * history flag, into one comparable ProxySectionState that the section draws from.
 * ProxySectionInputs::read gathers every value from the two model faces. ProxySectionState::make
 * then derives the picker items, the selections, the route caption, whether Create is enabled, the
 * empty texts and one row state per profile, using the ProxySectionRules functions. chooseTemplate
 * and chooseConnection instead write the model's form directly; they are the steps a user's pick
 * runs, and the next read picks up what they wrote.
 */
#include "app/screens/advanced/ProxySectionState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ProxiesFace.h"
#include "core/RouteTemplate.h"
#include "support/Text.h"

#include <algorithm>
#include <iterator>

namespace orv {

using namespace ProxySectionText;

namespace {

// Between the parts of a one-line compound fact.
constexpr std::string_view factSeparator = " \u00b7 ";

// Returns the first catalogue entry with this id, or nullptr when none has it. The pointer refers
// into the vector that catalog() returns by reference.
const RouteTemplate* catalogTemplate(std::string_view templateID) {
  const std::vector<RouteTemplate>& catalog = RouteTemplate::catalog();
  const auto found = std::ranges::find(catalog, templateID, &RouteTemplate::id);
  return found == catalog.end() ? nullptr : &*found;
}

}  // namespace

// --- Rules

bool ProxySectionRules::isCustomTemplate(std::string_view templateID) {
  // An id the catalogue does not know counts as custom, so a stale selection shows the two route
  // fields rather than a caption.
  const RouteTemplate* route = catalogTemplate(templateID);
  return !route || route->isCustom();
}

bool ProxySectionRules::createDisabled(std::string_view masterKeyID, std::string_view connectorID,
                                       std::string_view accountID, std::string_view origin, std::string_view path) {
  // Only the origin and the path are trimmed. A path of "   " keeps Create disabled, while a key,
  // connector or account id made of spaces counts as given.
  return masterKeyID.empty() || connectorID.empty() || accountID.empty() || trimmedView(origin).empty() ||
         trimmedView(path).empty();
}

// The ids are joined as they are. For connector "a:b" and account "c" the tag is "a:b:c", which
// parseConnectionTag reads back as connector "a" and account "b:c".
std::string ProxySectionRules::connectionTag(std::string_view connectorId, std::string_view accountId) {
  return std::string(connectorId).append(":").append(accountId);
}

std::string ProxySectionRules::connectionSelection(std::string_view connectorID, std::string_view accountID) {
  // Without a connector the picker selects the "Choose account" item, whose tag is empty, even
  // when an account id is set.
  return connectorID.empty() ? std::string() : connectionTag(connectorID, accountID);
}

ProxySectionRules::ConnectionChoice ProxySectionRules::parseConnectionTag(std::string_view tag) {
  std::vector<std::string_view> pieces;
  const size_t colon = tag.find(':');
  // Worked cases: "gh:work" gives {gh, work}. "gh" has no colon, so its second piece is empty and
  // the account falls back to "default". ":work" drops its empty first piece, so "work" becomes
  // the connector and the account is "default". An empty tag gives no connector and "default".
  for (std::string_view piece :
       {tag.substr(0, colon), colon == std::string_view::npos ? std::string_view() : tag.substr(colon + 1)}) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  return {.connectorID = pieces.empty() ? std::string() : std::string(pieces[0]),
          .accountID = pieces.size() < 2 ? std::string("default") : std::string(pieces[1])};
}

void ProxySectionRules::chooseTemplate(ProxyFormFields& form, std::string_view templateID) {
  const RouteTemplate* route = catalogTemplate(templateID);
  // The custom route returns here and keeps whatever origin and path the user or a connection's
  // defaults last wrote.
  if (!route || route->isCustom()) return;
  form.proxyAllowedOrigin = route->origin;
  form.proxyAllowedPath = route->path;
  form.proxyAllowedMethods = route->methods;
  form.proxyCredentialPlacement = route->placement;
}

void ProxySectionRules::chooseConnection(ProxyFormFields& form, std::string_view tag) {
  // "Choose account" parses to exactly this: no connector, the default account.
  const ConnectionChoice choice = parseConnectionTag(tag);
  form.proxyConnectorID = choice.connectorID;
  form.proxyAccountID = choice.accountID;
  // The "Choose account" item stops here, after clearing the connector, and leaves the route
  // fields as they are.
  if (tag.empty()) return;
  const std::optional<ProxyConnectorDefaults> defaults = ProxiesFace::proxyDefault(choice.connectorID);
  // A connector without proxy defaults keeps the current route. One with defaults overwrites it,
  // even the fields a catalogue template wrote.
  if (!defaults) return;
  form.proxyAllowedOrigin = defaults->origin;
  form.proxyAllowedPath = defaults->path;
  form.proxyAllowedMethods = defaults->methods;
  form.proxyCredentialPlacement = defaults->placement;
}

std::vector<ProxyProfileSummary> ProxySectionRules::revokedProfiles(const std::vector<ProxyProfileSummary>& profiles) {
  std::vector<ProxyProfileSummary> revoked;
  // revokedAt being present is the only test, and list order is kept.
  std::ranges::copy_if(profiles, std::back_inserter(revoked),
                       [](const ProxyProfileSummary& profile) { return profile.revokedAt.has_value(); });
  return revoked;
}

std::string ProxySectionRules::revokedProfileCountText(size_t count) {
  // For example, 0 gives "0 revoked proxy profiles" and 1 gives "1 revoked proxy profile".
  return std::to_string(count) + " revoked proxy profile" + (count == 1 ? "" : "s");
}

std::string ProxySectionRules::routeCaption(std::string_view methods, std::string_view origin, std::string_view path) {
  // A space separates the methods from the origin, but the origin and the path are joined with
  // nothing between them.
  return std::string(routePrefix).append(methods).append(" ").append(origin).append(path);
}

// --- Row

ProxyRowViewState ProxyRowViewState::make(const ProxyProfileSummary& profile) {
  // Being revoked alone turns the dot pewter and disables both Copy run and Revoke.
  const bool revoked = profile.revokedAt.has_value();
  return {
      .id = profile.id,
      .name = profile.name,
      .line = profile.agentId + std::string(factSeparator) + (revoked ? "revoked" : "active"),
      .dotTint = revoked ? BrandPalette::pewter : BrandPalette::success,
      .copyEnabled = !revoked,
      .revokeAvailable = !revoked,
      .confirmationMessage = profile.name + " stops routing proxy requests for " + profile.agentId + ".",
  };
}

// --- Section

ProxyHistoryToggleState ProxyHistoryToggleState::make(size_t revokedCount, bool shown) {
  // For example, 2 and shown give "2 revoked proxy profiles", "chevron.down", "Shown" and "2
  // revoked proxy profiles, shown".
  const std::string count = ProxySectionRules::revokedProfileCountText(revokedCount);
  return {.countText = count,
          .chevron = shown ? "chevron.down" : "chevron.right",
          .trailing = shown ? "Shown" : "Hidden",
          .accessibilityLabel = count + (shown ? ", shown" : ", hidden")};
}

ProxySectionInputs ProxySectionInputs::read(const ProxiesFace& proxies, const AgentKeysFace& keys,
                                            std::string selectedTemplateID, bool showRevokedProfiles) {
  // The two section values are passed through. Everything else is read afresh from the faces on
  // each call, the active keys from the keys face.
  return {
      .selectedTemplateID = std::move(selectedTemplateID),
      .showRevokedProfiles = showRevokedProfiles,
      .masterKeyID = proxies.proxyMasterKeyID(),
      .connectorID = proxies.proxyConnectorID(),
      .accountID = proxies.proxyAccountID(),
      .origin = proxies.proxyAllowedOrigin(),
      .path = proxies.proxyAllowedPath(),
      .methods = proxies.proxyAllowedMethods(),
      .profileName = proxies.proxyProfileName(),
      .activeKeys = keys.activeMasterKeys(),
      .readyConnections = proxies.proxyReadyConnections(),
      .profiles = proxies.proxyProfiles(),
      .activeProfiles = proxies.activeProxyProfiles(),
      .running = proxies.runningActions(),
  };
}

ProxySectionState ProxySectionState::make(const ProxySectionInputs& inputs) {
  namespace Rules = ProxySectionRules;
  ProxySectionState state{
      .keySelection = inputs.masterKeyID,
      .connectionSelection = Rules::connectionSelection(inputs.connectorID, inputs.accountID),
      .templateSelection = inputs.selectedTemplateID,
      .customTemplate = Rules::isCustomTemplate(inputs.selectedTemplateID),
      .profileName = inputs.profileName,
      .origin = inputs.origin,
      .path = inputs.path,
      .creating = inputs.running.contains(std::string(createKey)),
      .activeProfiles = inputs.activeProfiles,
      .revokedProfiles = Rules::revokedProfiles(inputs.profiles),
  };
  // The first item of each picker has an empty tag, so an empty key id or connection selection
  // selects "Choose key" or "Choose account".
  state.keyItems.push_back({std::string(chooseKey), ""});
  for (const MasterKeySummary& key : inputs.activeKeys) state.keyItems.push_back({key.name, key.id});
  state.connectionItems.push_back({std::string(chooseAccount), ""});
  for (const ConnectionSummary& connection : inputs.readyConnections) {
    // Titles read "<connector>/<account>" and tags "<connector>:<account>", so the title and the
    // tag of one connection differ.
    state.connectionItems.push_back({connection.connectorId + "/" + connection.accountId,
                                     Rules::connectionTag(connection.connectorId, connection.accountId)});
  }
  // For the custom route the caption stays unset.
  if (!state.customTemplate) state.routeCaption = Rules::routeCaption(inputs.methods, inputs.origin, inputs.path);
  // Create is disabled while a create is running, that is, while the running set holds createKey,
  // even when every field is filled.
  state.createEnabled = !state.creating && !Rules::createDisabled(inputs.masterKeyID, inputs.connectorID,
                                                                  inputs.accountID, inputs.origin, inputs.path);

  const size_t revokedCount = state.revokedProfiles.size();
  // There are three cases. No profiles at all gives "No proxy profiles". Profiles that are all
  // revoked give "No active proxy profiles" with the count, such as "3 revoked proxy profiles
  // hidden below". Otherwise no empty state is set.
  if (inputs.profiles.empty()) {
    state.empty = EmptyStateTexts{std::string(noProfilesTitle), std::string(noProfilesMessage)};
  } else if (inputs.activeProfiles.empty()) {
    // The message says "hidden" whether or not the history is open.
    state.empty = EmptyStateTexts{std::string(noActiveTitle), "All proxy profiles have been revoked. " +
                                                                  Rules::revokedProfileCountText(revokedCount) +
                                                                  " hidden below for audit history."};
  }
  for (const ProxyProfileSummary& profile : state.activeProfiles) {
    state.activeRows.push_back(ProxyRowViewState::make(profile));
  }
  for (const ProxyProfileSummary& profile : state.revokedProfiles) {
    state.revokedRows.push_back(ProxyRowViewState::make(profile));
  }
  // With nothing revoked there is no toggle, and historyShown stays false even if the section's
  // flag is set.
  if (revokedCount > 0) {
    state.toggle = ProxyHistoryToggleState::make(revokedCount, inputs.showRevokedProfiles);
    state.historyShown = inputs.showRevokedProfiles;
  }
  return state;
}

}  // namespace orv
