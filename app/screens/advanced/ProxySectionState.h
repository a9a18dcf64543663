#pragma once

#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/ProxyRecords.h"

#include <QColor>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class AgentKeysFace;
class ProxiesFace;
class ProxyFormFields;

namespace ProxySectionText {
inline constexpr std::string_view title = "Agent proxy profiles";
inline constexpr std::string_view subtitle = "Give an agent one key and a narrow API route";
inline constexpr std::string_view symbol = "network";
inline constexpr std::string_view keyLabel = "Agent key";
inline constexpr std::string_view chooseKey = "Choose key";
inline constexpr std::string_view connectionLabel = "Connection";
inline constexpr std::string_view chooseAccount = "Choose account";
inline constexpr std::string_view recommended = "Recommended";
inline constexpr std::string_view recommendedSymbol = "wand.and.stars";
inline constexpr std::string_view templateLabel = "Route template";
inline constexpr std::string_view templateHelp =
    "Start from a narrow, proven API route, or pick Custom route to enter your own";
inline constexpr std::string_view routePrefix = "Route: ";
inline constexpr std::string_view profileNamePrompt = "Profile name";
inline constexpr std::string_view originPrompt = "Allowed origin";
inline constexpr std::string_view pathPrompt = "Path";
inline constexpr std::string_view create = "Create";
inline constexpr std::string_view createSymbol = "plus.circle.fill";
inline constexpr std::string_view createHelp = "Create a scoped proxy profile";
inline constexpr std::string_view emptySymbol = "network.slash";
inline constexpr std::string_view noProfilesTitle = "No proxy profiles";
inline constexpr std::string_view noProfilesMessage = "Use Recommended, then Create, to produce a narrow agent route.";
inline constexpr std::string_view noActiveTitle = "No active proxy profiles";
inline constexpr std::string_view toggleHelp = "Show or hide revoked proxy profile history";
inline constexpr std::string_view toggleHint = "Toggles revoked proxy profile history";
inline constexpr std::string_view toggleSymbol = "archivebox.fill";
// The custom route's template id, the section's starting choice.
inline constexpr std::string_view customTemplateID = "custom";
// The running-action key of a create.
inline constexpr std::string_view createKey = "createProxy";
// The history opens and closes over this time, eased in and out.
inline constexpr int historyMilliseconds = 180;
}  // namespace ProxySectionText

namespace ProxyRowText {
inline constexpr std::string_view copyRun = "Copy run";
inline constexpr std::string_view copyRunSymbol = "terminal";
inline constexpr std::string_view copyRunHelp = "Copy the proxy request command for this profile";
inline constexpr std::string_view revokeHelp = "Stop routing proxy requests for this profile";
inline constexpr std::string_view revokePrefix = "revokeProxy:";
inline constexpr std::string_view confirmationTitle = "Revoke this proxy profile?";
inline constexpr std::string_view confirmationCancel = "Cancel";
}  // namespace ProxyRowText

// One item of a picker: what it shows and the tag it stands for.
struct PickerItem {
  std::string title{};
  std::string tag{};

  friend bool operator==(const PickerItem&, const PickerItem&) = default;
};

// The pure rules of the proxy section and the steps its pickers run.
namespace ProxySectionRules {

// True when no catalogue template has `templateID`, or the first that has it is the custom route.
bool isCustomTemplate(std::string_view templateID);
// Create waits for a key, a connector and an account (as typed) and for an origin and a path that are
// not blank; the profile name and the methods are the model's to check.
bool createDisabled(std::string_view masterKeyID, std::string_view connectorID, std::string_view accountID,
                    std::string_view origin, std::string_view path);
// "<connectorId>:<accountId>".
std::string connectionTag(std::string_view connectorId, std::string_view accountId);
// The connection picker's selection: empty without a connector, else the tag of the form's connection.
std::string connectionSelection(std::string_view connectorID, std::string_view accountID);

// A connection tag read back: the connector and the account it names.
struct ConnectionChoice {
  std::string connectorID{};
  std::string accountID{};

  friend bool operator==(const ConnectionChoice&, const ConnectionChoice&) = default;
};
// Split at the first ":" only, empty pieces dropped; a missing account is "default".
ConnectionChoice parseConnectionTag(std::string_view tag);

// Choosing a route template: a catalogue template other than the custom route writes its origin, path,
// methods and placement to the form; the custom route and an unknown id leave the form alone.
void chooseTemplate(ProxyFormFields& form, std::string_view templateID);
// Choosing a connection: writes its connector and account, then that connector's proxy defaults when it
// has any. The template choice is not touched.
void chooseConnection(ProxyFormFields& form, std::string_view tag);

// The profiles with a `revokedAt`, in list order.
std::vector<ProxyProfileSummary> revokedProfiles(const std::vector<ProxyProfileSummary>& profiles);
// "1 revoked proxy profile", "3 revoked proxy profiles".
std::string revokedProfileCountText(size_t count);
// "Route: <methods> <origin><path>".
std::string routeCaption(std::string_view methods, std::string_view origin, std::string_view path);

}  // namespace ProxySectionRules

// One proxy profile as its row shows it.
struct ProxyRowViewState {
  std::string id{};
  std::string name{};
  // "<agentId> · revoked" or "<agentId> · active".
  std::string line{};
  QColor dotTint{};
  bool copyEnabled = true;
  // The revoke button's own condition; the running revoke disables it besides.
  bool revokeAvailable = true;
  std::string confirmationMessage{};

  friend bool operator==(const ProxyRowViewState&, const ProxyRowViewState&) = default;

  static ProxyRowViewState make(const ProxyProfileSummary& profile);
};

// An empty state's texts.
struct EmptyStateTexts {
  std::string title{};
  std::string message{};

  friend bool operator==(const EmptyStateTexts&, const EmptyStateTexts&) = default;
};

// The revoked-history toggle.
struct ProxyHistoryToggleState {
  std::string countText{};
  std::string chevron{};
  // "Shown" or "Hidden".
  std::string trailing{};
  // "<count text>, shown" or "<count text>, hidden".
  std::string accessibilityLabel{};

  friend bool operator==(const ProxyHistoryToggleState&, const ProxyHistoryToggleState&) = default;

  static ProxyHistoryToggleState make(size_t revokedCount, bool shown);
};

struct ProxySectionInputs {
  // The section's own two values.
  std::string selectedTemplateID{ProxySectionText::customTemplateID};
  bool showRevokedProfiles = false;
  // The model's form.
  std::string masterKeyID{};
  std::string connectorID{};
  std::string accountID{};
  std::string origin{};
  std::string path{};
  std::string methods{};
  std::string profileName{};
  std::vector<MasterKeySummary> activeKeys{};
  std::vector<ConnectionSummary> readyConnections{};
  std::vector<ProxyProfileSummary> profiles{};
  std::vector<ProxyProfileSummary> activeProfiles{};
  std::set<std::string> running{};

  static ProxySectionInputs read(const ProxiesFace& proxies, const AgentKeysFace& keys, std::string selectedTemplateID,
                                 bool showRevokedProfiles);
};

struct ProxySectionState {
  // "Choose key", then the active keys by name, tagged with their ids.
  std::vector<PickerItem> keyItems{};
  std::string keySelection{};
  // "Choose account", then the proxy-ready connections as "<connector>/<account>", tagged by connection tag.
  std::vector<PickerItem> connectionItems{};
  std::string connectionSelection{};
  std::string templateSelection{};
  // The two route fields show for the custom route, the caption for any other.
  bool customTemplate = true;
  std::optional<std::string> routeCaption{};
  std::string profileName{};
  std::string origin{};
  std::string path{};
  bool createEnabled = false;
  bool creating = false;
  // In place of the whole list, or of the active rows alone.
  std::optional<EmptyStateTexts> empty{};
  std::vector<ProxyProfileSummary> activeProfiles{};
  std::vector<ProxyRowViewState> activeRows{};
  std::vector<ProxyProfileSummary> revokedProfiles{};
  std::vector<ProxyRowViewState> revokedRows{};
  // None while nothing is revoked.
  std::optional<ProxyHistoryToggleState> toggle{};
  bool historyShown = false;

  friend bool operator==(const ProxySectionState& a, const ProxySectionState& b) {
    const auto sameProfiles = [](const std::vector<ProxyProfileSummary>& x, const std::vector<ProxyProfileSummary>& y) {
      return std::ranges::equal(x, y, {}, &ProxyProfileSummary::fields, &ProxyProfileSummary::fields);
    };
    return a.keyItems == b.keyItems && a.keySelection == b.keySelection && a.connectionItems == b.connectionItems &&
           a.connectionSelection == b.connectionSelection && a.templateSelection == b.templateSelection &&
           a.customTemplate == b.customTemplate && a.routeCaption == b.routeCaption && a.profileName == b.profileName &&
           a.origin == b.origin && a.path == b.path && a.createEnabled == b.createEnabled && a.creating == b.creating &&
           a.empty == b.empty && sameProfiles(a.activeProfiles, b.activeProfiles) && a.activeRows == b.activeRows &&
           sameProfiles(a.revokedProfiles, b.revokedProfiles) && a.revokedRows == b.revokedRows &&
           a.toggle == b.toggle && a.historyShown == b.historyShown;
  }

  static ProxySectionState make(const ProxySectionInputs& inputs);
};

}  // namespace orv
