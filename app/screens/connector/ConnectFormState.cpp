/*
 * Turns a connector's summary and the model's connect-form values into one plain ConnectFormState
 * record that the form widgets draw from. ConnectFormInputs::read gathers the values from the
 * model. make then picks the auth option, chooses the body from the option's type, and fills only
 * the fields that body uses, calling each small static helper along the way.
 */
#include "app/screens/connector/ConnectFormState.h"

#include "app/model/ConnectionsFace.h"
#include "support/Text.h"

#include <utility>

namespace orv {

using namespace ConnectFormText;

namespace {

// The separator goes only between items: {"a", "b", "c"} with ", " gives "a, b, c", one item gives
// that item alone, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (size_t index = 0; index < items.size(); ++index) {
    if (index > 0) text += separator;
    text += items[index];
  }
  return text;
}

// Each provider's own page for making a key, on its public host over https.
constexpr std::pair<std::string_view, std::string_view> kKeyPages[] = {
    {"github", "https://github.com/settings/tokens?type=beta"},
    {"github-copilot", "https://github.com/settings/tokens?type=beta"},
    {"openai", "https://platform.openai.com/api-keys"},
    {"claude", "https://console.anthropic.com/settings/keys"},
    {"gemini", "https://aistudio.google.com/app/apikey"},
    {"openrouter", "https://openrouter.ai/keys"},
    {"notion", "https://www.notion.so/my-integrations"},
    {"sentry", "https://sentry.io/settings/account/api/auth-tokens/"},
    {"firecrawl", "https://www.firecrawl.dev/app/api-keys"},
    {"cloudflare", "https://dash.cloudflare.com/profile/api-tokens"},
    {"context7", "https://context7.com/dashboard"},
    {"telegram", "https://t.me/botfather"},
    {"xai", "https://console.x.ai"},
    {"twitter-x", "https://developer.x.com/en/portal/dashboard"},
    {"slack", "https://api.slack.com/apps"},
    {"discord", "https://discord.com/developers/applications"},
    {"calendly", "https://calendly.com/integrations/api_webhooks"},
    {"1password", "https://developer.1password.com/docs/service-accounts/"},
    {"simple-analytics", "https://dashboard.simpleanalytics.com"},
};

}  // namespace

// An empty mode id is passed on as no id at all, rather than looked up as an id that is empty.
ConnectorAuthOptionSummary ConnectFormState::selectedOption(const ConnectorSummary& connector,
                                                            const std::string& connectAuthModeID) {
  return connector.authMode(connectAuthModeID.empty() ? std::nullopt : std::optional<std::string>(connectAuthModeID));
}

// The exact type "api_key" is tested first. Any other type containing "oauth" in any case, such as
// "OAuth2", gets the OAuth body. Everything else, an empty type included, gets the adapter body.
ConnectFormBody ConnectFormState::bodyFor(std::string_view type) {
  if (type == "api_key") return ConnectFormBody::apiKey;
  if (lowercased(type).find("oauth") != std::string::npos) return ConnectFormBody::oauth;
  return ConnectFormBody::adapter;
}

std::string ConnectFormState::keyWord(const std::string& label) {
  return lowercased(label) == "api key" ? std::string("API key") : label;
}

// Present instructions win over the setup steps. Steps ["Open settings", "Create token"] become
// two lines. An empty step list joins to an empty string, so it hides the line too.
std::optional<std::string> ConnectFormState::instructionsLine(const ConnectorAuthOptionSummary& option) {
  std::optional<std::string> text = option.instructions;
  if (!text && option.setupInstructions) text = joined(*option.setupInstructions, "\n");
  // A present but blank instruction hides the line; it does not fall back to the setup steps.
  if (!text || trimmedView(*text).empty()) return std::nullopt;
  return text;
}

// Unlike instructionsLine, a present but empty instruction or an empty step list is returned as it
// is. The fixed text shows only when both are absent.
std::string ConnectFormState::adapterDescriptionFor(const ConnectorAuthOptionSummary& option) {
  if (option.instructions) return *option.instructions;
  if (option.setupInstructions) return joined(*option.setupInstructions, " ");
  return std::string(adapterDefault);
}

// Scans the table in order for an exact, case-sensitive id match. The address is parsed in strict
// mode, and an address that does not parse gives none.
std::optional<QUrl> ConnectFormState::providerKeyURL(std::string_view connectorId) {
  for (const auto& [id, address] : kKeyPages) {
    if (id != connectorId) continue;
    QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
  }
  return std::nullopt;
}

// The typed secret is reduced to whether it is blank after trimming. connecting is true while the
// model's running actions hold the "connect" key.
ConnectFormInputs ConnectFormInputs::read(const ConnectionsFace& model, ConnectorSummary connector, bool cancellable) {
  return {
      .connector = std::move(connector),
      .connectAuthModeID = model.connectAuthModeID(),
      .secretBlank = trimmedView(model.connectSecret().text()).empty(),
      .connectError = model.connectError(),
      .connecting = model.runningActions().contains(std::string(connectKey)),
      .cancellable = cancellable,
      .accountID = model.connectAccountID(),
      .alias = model.connectAlias(),
  };
}

ConnectFormState ConnectFormState::make(const ConnectFormInputs& inputs) {
  const ConnectorSummary& connector = inputs.connector;
  // This same type decides the title wording here and, through bodyFor, the body below, so the two
  // agree.
  const ConnectorAuthOptionSummary option = selectedOption(connector, inputs.connectAuthModeID);
  const bool apiKey = option.type == "api_key";
  ConnectFormState state{
      .title = apiKey ? "Add your " + connector.displayName + " key" : "Connect " + connector.displayName,
      .subtitle = std::string(apiKey ? apiKeySubtitle : localSubtitle),
      .symbol = std::string(apiKey ? apiKeySymbol : localSymbol),
      .body = bodyFor(option.type),
      .cancellable = inputs.cancellable,
      .cancelHelp = "Close this form without changing " + connector.displayName,
      .accountID = inputs.accountID,
      .label = inputs.alias,
  };
  // A connector with no option list, or with only one option, gets no options and no selected
  // segment.
  if (connector.authOptions && connector.authOptions->size() >= 2) {
    for (size_t index = 0; index < connector.authOptions->size(); ++index) {
      const ConnectorAuthOptionSummary& listed = (*connector.authOptions)[index];
      state.options.push_back({listed.id, listed.label});
      // Only an exact id match sets the segment. An empty mode id leaves it unset, even while
      // selectedOption falls back to an option.
      if (!state.selectedSegment && listed.id == inputs.connectAuthModeID) state.selectedSegment = index;
    }
  }
  switch (state.body) {
    case ConnectFormBody::apiKey:
      state.prompt = "Paste your " + connector.displayName + " " + keyWord(option.label);
      state.instructions = instructionsLine(option);
      state.placeholder = connector.displayName + " key";
      // The broker's words; words that show nothing draw no empty error line.
      if (std::string error = displayLine(inputs.connectError); !error.empty()) state.error = std::move(error);
      // With connecting false and secretBlank false this is true; flipping either one makes it
      // false.
      state.connectEnabled = !inputs.connecting && !inputs.secretBlank;
      state.connectInFlight = inputs.connecting;
      state.connectHelp = "Securely store this key on this Mac and connect " + connector.displayName;
      state.keyPage = providerKeyURL(connector.id);
      // The help text is set only alongside a found key page, so a connector without a table entry
      // has neither.
      if (state.keyPage) state.keyPageHelp = "Open " + connector.displayName + " to create an API key";
      break;
    case ConnectFormBody::oauth: break;
    case ConnectFormBody::adapter: state.adapterDescription = adapterDescriptionFor(option); break;
  }
  return state;
}

}  // namespace orv
