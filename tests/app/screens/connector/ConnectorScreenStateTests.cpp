// The connector screen's decisions without drawing: the gates, the header's badges, the accounts area, the
// account rows, the health result and the connect form's options, bodies, texts and key pages.
#include "app/design/BrandPalette.h"
#include "app/screens/connector/ConnectFormState.h"
#include "app/screens/connector/ConnectedAccountsState.h"
#include "app/screens/connector/ConnectorScreenState.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

// An app with three tools.
ConnectorSummary app(std::string id, std::string name, std::optional<std::string> runtimeStatus = std::nullopt) {
  ConnectorSummary record = test::app(std::move(id), std::move(name), std::move(runtimeStatus));
  record.tools = 3;
  return record;
}

// An account of GitHub.
ConnectionSummary link(std::string accountId, std::string status, std::optional<std::string> alias = std::nullopt) {
  ConnectionSummary record = test::link("github", std::move(accountId), std::move(status));
  record.alias = std::move(alias);
  return record;
}

// Every gate is open here: the service is healthy and verified, and operator sessions are enabled
// and unlocked. Each case then closes only the gates it names. `connected` becomes connectedCount,
// which decides between the plain form and the accounts list.
ConnectorScreenInputs ready(ConnectorSummary connector, int64_t connected = 0) {
  return {.connector = std::move(connector),
          .serviceHealthyAndVerified = true,
          .operatorEnabled = true,
          .operatorUnlocked = true,
          .connectedCount = connected};
}

// Only the titles are kept, so a case can compare the whole badge row, in order, against one
// vector of strings.
std::vector<std::string> titles(const std::vector<ConnectorBadgeState>& badges) {
  std::vector<std::string> found;
  for (const auto& badge : badges) found.push_back(badge.title);
  return found;
}

// The cases run the gates in order, and the first one that fails supplies the notice. The service
// check comes first, then the vault lock, which counts only while sessions are enabled, then the
// available-app check. That last check passes "gmail" and "telegram", rejects "slack" even with a
// complete runtime, and rejects "github" while its runtime is not_implemented.
TEST(ConnectorScreenState, TheFirstClosedGateDecidesTheNotice) {
  // Each case gets its own copy of the ready inputs, lets the case's lambda change it and returns
  // it, so a case states only the fields it closes.
  const auto with = [](ConnectorScreenInputs inputs, auto change) {
    change(inputs);
    return inputs;
  };
  const struct {
    const char* name;
    ConnectorScreenInputs inputs;
    std::optional<std::string> title;
    std::string symbol;
  } cases[] = {
      {"down and locked: only the service notice",
       with(ready(app("github", "GitHub", "complete")),
            [](auto& in) {
              // Both gates are closed at once, and the expected notice is the service one. This
              // shows the service check runs before the vault lock is looked at.
              in.serviceHealthyAndVerified = false;
              in.operatorUnlocked = false;
            }),
       "Turn on Orvane first", "exclamationmark.triangle.fill"},
      {"not healthy and verified",
       with(ready(app("github", "GitHub")), [](auto& in) { in.serviceHealthyAndVerified = false; }),
       "Turn on Orvane first", "exclamationmark.triangle.fill"},
      {"locked vault", with(ready(app("github", "GitHub")), [](auto& in) { in.operatorUnlocked = false; }),
       "Unlock the vault to connect apps", "lock.fill"},
      {"sessions not enabled never lock",
       with(ready(app("github", "GitHub")),
            [](auto& in) {
              // With sessions off, the unlocked flag being false is ignored, and no notice appears
              // at all.
              in.operatorEnabled = false;
              in.operatorUnlocked = false;
            }),
       std::nullopt, ""},
      {"outside the proof-backed list, even complete", ready(app("slack", "Slack", "complete")), "Not available yet",
       "checkmark.seal"},
      {"ids compare with their case", ready(app("GitHub", "GitHub")), "Not available yet", "checkmark.seal"},
      {"runtime pending", ready(app("github", "GitHub", "not_implemented")), "Not available yet",
       "clock.badge.exclamationmark"},
      {"no runtime passes", ready(app("gmail", "Gmail")), std::nullopt, ""},
      {"partial runtime passes", ready(app("telegram", "Telegram", "partial")), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectorScreenState state = ConnectorScreenState::make(c.inputs);
    // Whether a notice exists is asserted first, so the dereferences of state.notice below run
    // only when one is expected.
    ASSERT_EQ(state.notice.has_value(), c.title.has_value());
    if (c.title) {
      EXPECT_EQ(state.notice->title, *c.title);
      EXPECT_EQ(state.notice->symbol, c.symbol);
      // A notice replaces the rest of the screen: no accounts list, no form, no add-another button
      // and no health result are shown beside it.
      EXPECT_FALSE(state.showsAccounts || state.showsForm || state.showsAddAnother || state.health);
    } else {
      // With every gate open and connectedCount left at 0, the plain form shows.
      EXPECT_TRUE(state.showsForm);
    }
  }
  // gateNotice can also be called on its own. The unavailable-app message points users at the apps
  // they can choose, and the pending-runtime notice carries the amber tint.
  EXPECT_EQ(ConnectorScreenState::gateNotice(ready(app("slack", "Slack")))->message,
            "This connector isn't ready to set up yet. Choose GitHub, Telegram, or another available app from the "
            "sidebar.");
  EXPECT_EQ(ConnectorScreenState::gateNotice(ready(app("github", "GitHub", "not_implemented")))->tint,
            BrandPalette::amber);
}

// The badges run in this order: auth type, proof, runtime, tool count, then "Health check". The
// last appears only for an app outside the lab set whose runtime offers a health check, so "gmail"
// without a runtime gets four badges. The connected badge exists only for a count above zero:
// "Connected" for 1, "3 connected" for 3.
TEST(ConnectorScreenState, TheHeaderNamesAuthProofRuntimeToolsAndConnectedAccounts) {
  // The runtime badge's tint: the three tracked apps by their runtime status, matched exactly; every
  // other app the lab tint, whatever its status says.
  const struct {
    const char* name;
    ConnectorSummary connector;
    int64_t connected;
    std::vector<std::string> badges;
    std::optional<std::string> connectedBadge;
    QColor runtimeTint;
  } cases[] = {
      {"lab app, even complete",
       app("slack", "Slack", "complete"),
       0,
       {"API key", "Needs live proof", "Lab runtime", "3 tools"},
       std::nullopt,
       BrandPalette::pewterLight},
      {"lab app without a runtime",
       app("slack", "Slack"),
       0,
       {"API key", "Needs live proof", "Lab runtime", "3 tools"},
       std::nullopt,
       BrandPalette::pewterLight},
      {"proof-backed and checkable",
       app("github", "GitHub", "complete"),
       1,
       {"API key", "Proof-backed", "Runtime ready", "3 tools", "Health check"},
       "Connected",
       BrandPalette::success},
      {"complete with a capital letter is another word",
       app("github", "GitHub", "Complete"),
       0,
       {"API key", "Proof-backed", "Complete", "3 tools", "Health check"},
       std::nullopt,
       BrandPalette::pewter},
      {"pending runtime: the lab tint",
       app("github", "GitHub", "not_implemented"),
       3,
       {"API key", "Proof-backed", "Runtime pending", "3 tools", "Health check"},
       "3 connected",
       BrandPalette::pewterLight},
      {"partial",
       app("telegram", "Telegram", "partial"),
       0,
       {"API key", "Proof-backed", "Partial runtime", "3 tools", "Health check"},
       std::nullopt,
       BrandPalette::amber},
      {"no runtime",
       app("gmail", "Gmail"),
       0,
       {"API key", "Proof-backed", "Runtime unknown", "3 tools"},
       std::nullopt,
       BrandPalette::pewter},
      {"another status word",
       app("telegram", "Telegram", "needs__LIVE_probe"),
       0,
       {"API key", "Proof-backed", "Needs Live Probe", "3 tools", "Health check"},
       std::nullopt,
       BrandPalette::pewter},
      {"an empty status",
       app("telegram", "Telegram", ""),
       0,
       {"API key", "Proof-backed", "", "3 tools", "Health check"},
       std::nullopt,
       BrandPalette::pewter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // make builds the whole header from the connector and the count. runtimeBadge is called on its
    // own here only to read the tint each case expects.
    const ConnectorHeaderState header = ConnectorHeaderState::make(c.connector, c.connected);
    EXPECT_EQ(titles(header.badges), c.badges);
    // The optional badge is mapped to its optional title, so an absent badge compares equal to
    // std::nullopt.
    EXPECT_EQ(header.connectedBadge ? std::optional(header.connectedBadge->title) : std::nullopt, c.connectedBadge);
    EXPECT_EQ(ConnectorHeaderState::runtimeBadge(c.connector).tint, c.runtimeTint);
  }

  ConnectorSummary one = app("slack", "Slack");
  one.tools = 1;
  const ConnectorHeaderState lab = ConnectorHeaderState::make(one, 0);
  // The tool badge keeps its plural noun for a count of one, reading "1 tools".
  EXPECT_EQ(lab.badges[3].title, "1 tools");
  EXPECT_EQ(lab.badges[1].symbol, "clock.badge.exclamationmark");
  EXPECT_EQ(lab.badges[2].symbol, "hammer.fill");
  // Without a description of its own, the header builds one from the display name. A description
  // that is given is passed through unchanged, markup included, as the next two lines show.
  EXPECT_EQ(lab.description, "Connect Slack so your agent can use it through a scoped key.");
  one.description = "Team chat <b>bold</b>";
  EXPECT_EQ(ConnectorHeaderState::make(one, 0).description, "Team chat <b>bold</b>");

  // A not_implemented runtime gets the clock symbol and the lab tint, the same tint a lab app's
  // runtime badge gets.
  const ConnectorBadgeState pending = ConnectorHeaderState::runtimeBadge(app("github", "GitHub", "not_implemented"));
  EXPECT_EQ(pending.symbol, "clock.fill");
  EXPECT_EQ(pending.tint, BrandPalette::pewterLight);
  // A health check the app does not offer, or one of a lab app, gets no badge.
  ConnectorSummary unchecked = app("github", "GitHub", "complete");
  // The "complete" builder call gives this connector a runtime record to edit. Turning its
  // healthCheck off drops the fifth badge, leaving four.
  unchecked.runtime->healthCheck = false;
  EXPECT_EQ(ConnectorHeaderState::make(unchecked, 0).badges.size(), 4u);
  // readableStatus splits on underscores, drops empty pieces and capitalises each word while
  // lowercasing the rest. So "needs__LIVE_probe" reads "Needs Live Probe", and a status of
  // underscores alone reads as empty.
  EXPECT_EQ(ConnectorHeaderState::readableStatus("two_words"), "Two Words");
  EXPECT_EQ(ConnectorHeaderState::readableStatus("__"), "");
}

TEST(ConnectorScreenState, TheAccountsAreaFollowsTheCountAndTheAddAnotherChoice) {
  // One health record is reused for every case. Only providerId changes, so each case decides
  // whether the result belongs to the connector on screen.
  ConnectionHealth health{.providerId = "github", .accountId = "work", .status = "healthy"};
  const struct {
    const char* name;
    int64_t connected;
    bool addingAnother;
    std::string healthProvider;
    bool accounts, form, cancellable, addAnother, showsHealth;
  } cases[] = {
      {"no account: the plain form", 0, false, "github", false, true, false, false, true},
      {"no account, adding: still the plain form", 0, true, "github", false, true, false, false, true},
      {"accounts: the list and the button", 2, false, "github", true, false, false, true, true},
      {"adding another: the list and a cancellable form", 1, true, "telegram", true, true, true, false, false},
  };
  // With no accounts, addingAnother makes no difference: the form shows alone and cannot be
  // cancelled. With accounts, the list shows, and the form appears only while adding, then with a
  // cancel. The adding case also names "telegram" as the health provider and expects no health
  // result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ready() copies c.connected into connectedCount, which is the count the accounts area follows
    // here.
    ConnectorScreenInputs inputs = ready(app("github", "GitHub"), c.connected);
    inputs.addingAnother = c.addingAnother;
    health.providerId = c.healthProvider;
    inputs.selectedHealth = health;
    const ConnectorScreenState state = ConnectorScreenState::make(inputs);
    EXPECT_EQ(state.showsAccounts, c.accounts);
    EXPECT_EQ(state.showsForm, c.form);
    EXPECT_EQ(state.formCancellable, c.cancellable);
    EXPECT_EQ(state.showsAddAnother, c.addAnother);
    EXPECT_EQ(state.health.has_value(), c.showsHealth);
  }
}

TEST(ConnectorScreenState, HealthResultsAndAccountRowsShowTheirFacts) {
  const HealthResultState degraded = HealthResultState::make(
      {.providerId = "github", .accountId = "work", .status = "degraded", .lastErrorCode = "rate_limited"});
  // The title joins provider and account with " / ". The detail joins the status and lastErrorCode
  // with a middle dot. A healthy record without an error code shows the status alone.
  EXPECT_EQ(degraded.title, "github / work");
  EXPECT_EQ(degraded.detail, "degraded \u00B7 rate_limited");
  EXPECT_EQ(degraded.symbol, "exclamationmark.triangle.fill");
  EXPECT_EQ(degraded.tint, BrandPalette::amber);
  const HealthResultState healthy =
      HealthResultState::make({.providerId = "github", .accountId = "work", .status = "healthy"});
  EXPECT_EQ(healthy.detail, "healthy");
  EXPECT_EQ(healthy.symbol, "checkmark.circle.fill");
  EXPECT_EQ(healthy.tint, BrandPalette::success);
  // The broker's words, as one line.
  EXPECT_EQ(HealthResultState::make({.providerId = "github",
                                     .accountId = "work",
                                     .status = "degraded",
                                     .lastErrorCode = "rate\u202E_limited\u2028<html>"})
                .detail,
            "degraded \u00B7 rate_limited");

  // These are three "github" accounts: "work" is connected and has an alias, "old" is revoked, and
  // "home" has "Connected" with a capital letter. A "telegram" account is inserted at index 1, so
  // make must drop it by connector while keeping the others in order.
  const std::vector<ConnectionSummary> connections{link("work", "connected", "Work"), link("old", "revoked"),
                                                   link("home", "Connected")};
  ConnectionSummary other = link("chat", "connected");
  other.connectorId = "telegram";
  std::vector<ConnectionSummary> all = connections;
  all.insert(all.begin() + 1, other);
  // running lists the actions in flight. "health" turns off and spins every Health button but
  // leaves Disconnect alone. "revokeConnection:github/work" turns off and spins only that row's
  // Disconnect, and the "telegram" key matches no shown row. In every case, only the exactly
  // "connected" row has Health and Disconnect on.
  const struct {
    const char* name;
    std::set<std::string> running;
    std::vector<bool> healthEnabled, healthSpins, disconnectEnabled, disconnectSpins;
  } cases[] = {
      {"idle", {}, {true, false, false}, {false, false, false}, {true, false, false}, {false, false, false}},
      {"a health check spins every row",
       {"health"},
       {false, false, false},
       {true, true, true},
       {true, false, false},
       {false, false, false}},
      {"a revocation spins its own row",
       {"revokeConnection:github/work", "revokeConnection:telegram/work"},
       {true, false, false},
       {false, false, false},
       {false, false, false},
       {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filtering by "github" leaves three of the four records, so indexes 0 to 2 are work, old and
    // home.
    const ConnectedAccountsState state = ConnectedAccountsState::make(all, "github", c.running);
    ASSERT_EQ(state.rows.size(), 3u);
    for (size_t index = 0; index < 3; ++index) {
      EXPECT_EQ(state.rows[index].healthEnabled, c.healthEnabled[index]) << index;
      EXPECT_EQ(state.rows[index].healthInFlight, c.healthSpins[index]) << index;
      EXPECT_EQ(state.rows[index].disconnectEnabled, c.disconnectEnabled[index]) << index;
      EXPECT_EQ(state.rows[index].disconnectInFlight, c.disconnectSpins[index]) << index;
    }
  }
  const ConnectedAccountsState idle = ConnectedAccountsState::make(all, "github", {});
  // A row id joins connector and account with a colon. The name is the alias when one is set, and
  // the account id otherwise.
  EXPECT_EQ(idle.rows[0].id, "github:work");
  EXPECT_EQ(idle.rows[0].name, "Work");
  EXPECT_EQ(idle.rows[0].dotTint, BrandPalette::success);
  EXPECT_TRUE(idle.rows[0].rotateEnabled);
  // A revoked account without alias: its id on both lines and in the question, everything off.
  EXPECT_EQ(idle.rows[1].name, "old");
  EXPECT_EQ(idle.rows[1].detail, "old \u00B7 revoked");
  EXPECT_EQ(idle.rows[1].dotTint, BrandPalette::pewter);
  EXPECT_FALSE(idle.rows[1].rotateEnabled);
  // The confirmation question starts with the row's name, here the bare account id "old".
  EXPECT_EQ(idle.rows[1].confirmationMessage,
            "old becomes unavailable to all agents. Your other connections are unaffected.");
  // Another letter case is not "connected".
  EXPECT_FALSE(idle.rows[2].rotateEnabled);
  EXPECT_EQ(idle.rows[2].dotTint, BrandPalette::pewter);
}

// Builds an auth option from the three fields the form cases vary; instructions and setup steps
// stay empty.
ConnectorAuthOptionSummary option(std::string id, std::string label, std::string type) {
  return {.id = std::move(id), .label = std::move(label), .type = std::move(type)};
}

// A connector without auth options falls back to the api-key body. One option is used without
// drawing segments. With two or more options, one segment per option is drawn, and the matching id
// picks one. An unknown id falls back to the first option but selects no segment. Type "API_KEY"
// is not matched as api_key and gets the adapter body.
TEST(ConnectFormState, TheSelectedOptionDecidesTitleHeaderAndBody) {
  ConnectorSummary plain = app("github", "GitHub");
  ConnectorSummary single = plain;
  single.authOptions = std::vector{option("oauth", "Sign in", "xOAuth2")};
  ConnectorSummary two = plain;
  two.authOptions = std::vector{option("key", "Personal token", "api_key"), option("local", "Local", "local_adapter")};
  ConnectorSummary shouting = plain;
  shouting.authOptions = std::vector{option("key", "Key", "API_KEY")};
  const struct {
    const char* name;
    ConnectorSummary connector;
    std::string modeID;
    ConnectFormBody body;
    std::string title;
    std::string symbol;
    size_t segments;
    std::optional<size_t> selected;
  } cases[] = {
      {"no options, api_key", plain, "", ConnectFormBody::apiKey, "Add your GitHub key", "key.fill", 0, std::nullopt},
      {"one option gives no choice", single, "oauth", ConnectFormBody::oauth, "Connect GitHub",
       "folder.badge.gearshape", 0, std::nullopt},
      {"two options, the first", two, "key", ConnectFormBody::apiKey, "Add your GitHub key", "key.fill", 2, 0},
      {"two options, the second", two, "local", ConnectFormBody::adapter, "Connect GitHub", "folder.badge.gearshape", 2,
       1},
      {"an unknown id: the first option, no segment", two, "gone", ConnectFormBody::apiKey, "Add your GitHub key",
       "key.fill", 2, std::nullopt},
      {"API_KEY is not api_key", shouting, "key", ConnectFormBody::adapter, "Connect GitHub", "folder.badge.gearshape",
       0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectFormState state = ConnectFormState::make({.connector = c.connector, .connectAuthModeID = c.modeID});
    EXPECT_EQ(state.body, c.body);
    EXPECT_EQ(state.title, c.title);
    EXPECT_EQ(state.symbol, c.symbol);
    EXPECT_EQ(state.options.size(), c.segments);
    EXPECT_EQ(state.selectedSegment, c.selected);
  }
  // With no options, the prompt, placeholder and subtitle all speak of a key by the app's name.
  // When an option is chosen, the prompt uses its label instead, as "Personal token" shows.
  const ConnectFormState key = ConnectFormState::make({.connector = plain});
  EXPECT_EQ(key.prompt, "Paste your GitHub API key");
  EXPECT_EQ(key.placeholder, "GitHub key");
  EXPECT_EQ(key.subtitle, "Paste the smallest scoped key you can create. It never leaves this Mac.");
  EXPECT_EQ(ConnectFormState::make({.connector = two, .connectAuthModeID = "key"}).prompt,
            "Paste your GitHub Personal token");
  // keyWord rewrites a loosely written "Api KEY" as "API key".
  EXPECT_EQ(ConnectFormState::keyWord("Api KEY"), "API key");
  // bodyFor finds "oauth" in any letter case anywhere in the type, which is why "xOAuth2" above
  // and "pre-OAUTH-flow" here both give the oauth body.
  EXPECT_EQ(ConnectFormState::bodyFor("pre-OAUTH-flow"), ConnectFormBody::oauth);
}

// instructionsLine joins setup steps with newlines only when instructions are absent. Instructions
// that are present but blank or empty give no line and do not fall back to the steps, and
// non-blank ones come back untrimmed. adapterDescriptionFor takes any present instructions, even
// blank or empty. Otherwise it takes the steps joined by spaces, or else a fixed sentence.
TEST(ConnectFormState, InstructionsConnectAndTheErrorLine) {
  const struct {
    const char* name;
    std::optional<std::string> instructions;
    std::optional<std::vector<std::string>> steps;
    std::optional<std::string> keyLine;
    std::string adapter;
  } cases[] = {
      {"steps only", std::nullopt, std::vector<std::string>{"a", "b"}, "a\nb", "a b"},
      {"blank instructions hide the line without falling back", "   ", std::vector<std::string>{"a", "b"}, std::nullopt,
       "   "},
      {"instructions shown untrimmed", " Use a fine-grained token ", std::nullopt, " Use a fine-grained token ",
       " Use a fine-grained token "},
      {"neither", std::nullopt, std::nullopt, std::nullopt,
       "This connection works through local policy, approvals, and audit \u2014 there is no raw secret to paste here."},
      {"an empty instruction is still the adapter's text", "", std::vector<std::string>{"a"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectorAuthOptionSummary chosen = option("key", "API key", "api_key");
    chosen.instructions = c.instructions;
    chosen.setupInstructions = c.steps;
    EXPECT_EQ(ConnectFormState::instructionsLine(chosen), c.keyLine);
    EXPECT_EQ(ConnectFormState::adapterDescriptionFor(chosen), c.adapter);
  }

  const ConnectorSummary github = app("github", "GitHub");
  const struct {
    bool blank, connecting, enabled;
  } buttons[] = {{true, false, false}, {false, false, true}, {false, true, false}};
  // Connect is on only with a non-blank secret and no connect running. connectInFlight simply
  // mirrors `connecting`.
  for (const auto& b : buttons) {
    const ConnectFormState state =
        ConnectFormState::make({.connector = github, .secretBlank = b.blank, .connecting = b.connecting});
    EXPECT_EQ(state.connectEnabled, b.enabled);
    EXPECT_EQ(state.connectInFlight, b.connecting);
  }
  EXPECT_FALSE(ConnectFormState::make({.connector = github}).error);
  // A plain broker error is passed through as the form's error line.
  EXPECT_EQ(ConnectFormState::make({.connector = github, .connectError = "refused"}).error, "refused");
  // The broker's words show as one line nothing reorders; words that show nothing draw no empty error.
  EXPECT_EQ(ConnectFormState::make({.connector = github, .connectError = "re\u202Efused\u2028<html>"}).error,
            "refused");
  // Text made only of characters that draw nothing leaves the error unset, rather than set to an
  // empty string.
  EXPECT_FALSE(ConnectFormState::make({.connector = github, .connectError = "\u2066\u2069"}).error);
  // The cancel help names the app, so the user knows closing the form leaves that app unchanged.
  EXPECT_EQ(ConnectFormState::make({.connector = github, .cancellable = true}).cancelHelp,
            "Close this form without changing GitHub");
}

// Every known id maps to an https URL with a non-empty host, and its path and query are checked
// exactly. An empty path is expected for two ids.
TEST(ConnectFormState, KeyPagesArePublicHttpsPagesOfTheExactIds) {
  const struct {
    const char* id;
    const char* path;
    const char* query;
  } pages[] = {
      {"github", "/settings/tokens", "type=beta"},
      {"github-copilot", "/settings/tokens", "type=beta"},
      {"openai", "/api-keys", ""},
      {"claude", "/settings/keys", ""},
      {"gemini", "/app/apikey", ""},
      {"openrouter", "/keys", ""},
      {"notion", "/my-integrations", ""},
      {"sentry", "/settings/account/api/auth-tokens/", ""},
      {"firecrawl", "/app/api-keys", ""},
      {"cloudflare", "/profile/api-tokens", ""},
      {"context7", "/dashboard", ""},
      {"telegram", "/botfather", ""},
      {"xai", "", ""},
      {"twitter-x", "/en/portal/dashboard", ""},
      {"slack", "/apps", ""},
      {"discord", "/developers/applications", ""},
      {"calendly", "/integrations/api_webhooks", ""},
      {"1password", "/docs/service-accounts/", ""},
      {"simple-analytics", "", ""},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.id);
    const std::optional<QUrl> url = ConnectFormState::providerKeyURL(page.id);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("https"));
    EXPECT_FALSE(url->host().isEmpty());
    EXPECT_EQ(url->path(), QString::fromLatin1(page.path));
    EXPECT_EQ(url->query(), QString::fromLatin1(page.query));
  }
  // The two ids map to equal URLs, not just equal paths.
  EXPECT_EQ(ConnectFormState::providerKeyURL("github-copilot"), ConnectFormState::providerKeyURL("github"));
  // The match is exact: another letter case, a trailing space, an empty id or an unlisted id all
  // give no page.
  for (const char* none : {"GitHub", "gmail", "", "github "})
    EXPECT_FALSE(ConnectFormState::providerKeyURL(none)) << none;

  // A connector whose id has a page gets help text naming the app. "GitHub" in capitals has no
  // page, so keyPage is unset.
  const ConnectFormState withPage = ConnectFormState::make({.connector = app("telegram", "Telegram")});
  EXPECT_EQ(withPage.keyPageHelp, "Open Telegram to create an API key");
  EXPECT_FALSE(ConnectFormState::make({.connector = app("GitHub", "GitHub")}).keyPage);
}

}  // namespace
}  // namespace orv
