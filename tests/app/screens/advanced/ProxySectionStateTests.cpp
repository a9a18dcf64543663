// The proxy section's decisions without drawing: the template and Create rules, the connection tag read
// back, the steps a pick runs on the model's form, the lists, texts and empty states, and each row's
// dot, line and buttons.
#include "app/design/BrandPalette.h"
#include "app/model/AppModel.h"
#include "app/screens/advanced/ProxySectionState.h"
#include "core/ProviderAPIOrigins.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace ProxySectionRules;

// isCustomTemplate is true for "custom" and for any id outside the catalogue, including the empty
// id. The catalogue match is exact, so a differently capitalised known id also counts as custom.
TEST(ProxySectionRules, TemplatesOutsideTheCatalogueCountAsTheCustomRoute) {
  const struct {
    const char* id;
    bool custom;
  } cases[] = {{"custom", true}, {"github-list-repos", false}, {"posthog-capture-event", false}, {"gone", true},
               {"", true},       {"GitHub-List-Repos", true}};
  for (const auto& c : cases) EXPECT_EQ(isCustomTemplate(c.id), c.custom) << c.id;
}

// Key, connector and account only have to be non-empty, so a lone blank passes. Origin and path
// must each hold a character that isn't whitespace, where tab, newline and no-break space all
// count as whitespace.
TEST(ProxySectionRules, CreateWaitsForKeyConnectionAccountAndARouteThatIsNotBlank) {
  const struct {
    const char* name;
    const char* key;
    const char* connector;
    const char* account;
    const char* origin;
    const char* path;
    bool disabled;
  } cases[] = {
      {"all there", "k1", "github", "default", "https://api.github.com", "/user", false},
      {"no key", "", "github", "default", "https://api.github.com", "/user", true},
      {"no connector", "k1", "", "default", "https://api.github.com", "/user", true},
      {"no account", "k1", "github", "", "https://api.github.com", "/user", true},
      {"an origin of blanks", "k1", "github", "default", " \t\n", "/user", true},
      {"an origin of a no-break space", "k1", "github", "default", "\u00a0", "/user", true},
      {"a path of blanks", "k1", "github", "default", "https://api.github.com", "   ", true},
      // The first three are not trimmed: a blank is something.
      {"a key of one blank", " ", "github", "default", "https://api.github.com", "/user", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(createDisabled(c.key, c.connector, c.account, c.origin, c.path), c.disabled) << c.name;
  }
}

// The tag is split at its first colon, so "a:b:c" keeps "b:c" as the account. A tag with no colon
// is all connector. An empty part after the colon becomes "default", as in "a:" and ":b".
TEST(ProxySectionRules, AConnectionTagIsSplitAtItsFirstColonOnly) {
  const struct {
    const char* tag;
    const char* connector;
    const char* account;
  } cases[] = {
      {"a:b:c", "a", "b:c"},  {"github", "github", "default"}, {"", "", "default"},
      {"a:", "a", "default"}, {":b", "b", "default"},          {"github:work", "github", "work"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseConnectionTag(c.tag), (ConnectionChoice{c.connector, c.account})) << c.tag;
  }
  // connectionTag joins with one colon. connectionSelection gives "" when the connector is empty,
  // and the tag otherwise.
  EXPECT_EQ(connectionTag("github", "default"), "github:default");
  EXPECT_EQ(connectionSelection("", "default"), "");
  EXPECT_EQ(connectionSelection("sentry", "work"), "sentry:work");
}

// The singular is used only for a count of 1, so zero reads as plural. routeCaption puts the
// method before origin and path, and adds no separator between the last two.
TEST(ProxySectionRules, CountsCaptionsAndTheToggle) {
  const struct {
    size_t count;
    const char* text;
  } counts[] = {{0, "0 revoked proxy profiles"}, {1, "1 revoked proxy profile"}, {3, "3 revoked proxy profiles"}};
  for (const auto& c : counts) EXPECT_EQ(revokedProfileCountText(c.count), c.text);
  EXPECT_EQ(routeCaption("GET", "https://api.github.com", "/user"), "Route: GET https://api.github.com/user");

  // The toggle holds a title, a chevron (right when hidden, down when shown), a value word, and a
  // spoken label made of the title plus ", hidden" or ", shown".
  EXPECT_EQ(ProxyHistoryToggleState::make(2, false),
            (ProxyHistoryToggleState{"2 revoked proxy profiles", "chevron.right", "Hidden",
                                     "2 revoked proxy profiles, hidden"}));
  EXPECT_EQ(
      ProxyHistoryToggleState::make(1, true),
      (ProxyHistoryToggleState{"1 revoked proxy profile", "chevron.down", "Shown", "1 revoked proxy profile, shown"}));
}

// A profile is revoked whenever revokedAt is present, even if it is empty. A revoked row gets a
// pewter dot and loses both copy and revoke.
TEST(ProxySectionRules, ARowShowsWhetherItsProfileIsRevoked) {
  const struct {
    const char* name;
    std::optional<std::string> revokedAt;
    std::string line;
    QColor dot;
    bool usable;
  } cases[] = {
      {"active", std::nullopt, "hermes · active", BrandPalette::success, true},
      {"revoked", "2026-12-15T11:00:00Z", "hermes · revoked", BrandPalette::pewter, false},
      {"an empty revocation time still revokes", "", "hermes · revoked", BrandPalette::pewter, false},
  };
  for (const auto& c : cases) {
    // Every failure inside this iteration is tagged with the case name.
    SCOPED_TRACE(c.name);
    const ProxyRowViewState row = ProxyRowViewState::make(test::proxyProfile("pp_a_1", c.revokedAt));
    EXPECT_EQ(row.name, "Profile pp_a_1");
    EXPECT_EQ(row.line, c.line);
    EXPECT_EQ(row.dotTint, c.dot);
    EXPECT_EQ(row.copyEnabled, c.usable);
    EXPECT_EQ(row.revokeAvailable, c.usable);
    // The dialog names the profile's name and agent, never its id.
    EXPECT_EQ(row.confirmationMessage, "Profile pp_a_1 stops routing proxy requests for hermes.");
  }
}

// With no profiles at all the empty state invites creating one. With only revoked profiles it says
// all were revoked and names the hidden count, even while they are shown. revokedRows lists every
// revoked profile in list order, whether or not the history is shown. A toggle exists only when
// something is revoked, and historyShown needs both the flag and a toggle.
TEST(ProxySectionState, TheListShowsEmptyStatesTheActiveRowsAndTheHistoryToggle) {
  const struct {
    const char* name;
    std::vector<ProxyProfileSummary> profiles;
    bool shown;
    std::optional<EmptyStateTexts> empty;
    std::vector<std::string> active;
    std::vector<std::string> revoked;
    std::optional<std::string> toggleLabel;
  } cases[] = {
      {"no profiles at all",
       {},
       false,
       EmptyStateTexts{"No proxy profiles",
                       "Use Recommended, then Create, to produce a "
                       "narrow agent route."},
       {},
       {},
       std::nullopt},
      {"two revoked, none active",
       {test::proxyProfile("p1", "t"), test::proxyProfile("p2", "t")},
       false,
       EmptyStateTexts{
           "No active proxy profiles",
           "All proxy profiles have been revoked. 2 revoked proxy profiles hidden below for audit history."},
       {},
       {"p1", "p2"},
       "2 revoked proxy profiles, hidden"},
      {"the message says hidden also while shown",
       {test::proxyProfile("p1", "t"), test::proxyProfile("p2", "t")},
       true,
       EmptyStateTexts{
           "No active proxy profiles",
           "All proxy profiles have been revoked. 2 revoked proxy profiles hidden below for audit history."},
       {},
       {"p1", "p2"},
       "2 revoked proxy profiles, shown"},
      {"active and revoked, in list order",
       {test::proxyProfile("p1", "t"), test::proxyProfile("p2"), test::proxyProfile("p3")},
       false,
       std::nullopt,
       {"p2", "p3"},
       {"p1"},
       "1 revoked proxy profile, hidden"},
      {"active only: no toggle", {test::proxyProfile("p1")}, true, std::nullopt, {"p1"}, {}, std::nullopt},
  };
  const auto ids = [](const std::vector<ProxyRowViewState>& rows) {
    std::vector<std::string> found;
    for (const ProxyRowViewState& row : rows) found.push_back(row.id);
    return found;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxySectionInputs inputs{.showRevokedProfiles = c.shown, .profiles = c.profiles};
    for (const ProxyProfileSummary& p : c.profiles) {
      // activeProfiles is a separate input, so each case fills it from the profiles without
      // revokedAt to keep the two lists consistent.
      if (!p.revokedAt) inputs.activeProfiles.push_back(p);
    }
    const ProxySectionState state = ProxySectionState::make(inputs);
    EXPECT_EQ(state.empty, c.empty);
    EXPECT_EQ(ids(state.activeRows), c.active);
    EXPECT_EQ(ids(state.revokedRows), c.revoked);
    // Only the toggle's spoken label is compared, or nullopt when there is no toggle.
    EXPECT_EQ(state.toggle ? std::optional(state.toggle->accessibilityLabel) : std::nullopt, c.toggleLabel);
    EXPECT_EQ(state.historyShown, c.shown && c.toggleLabel.has_value());
  }
}

// The custom template hides the route caption; a catalogue template shows "Route: <methods>
// <origin><path>" in place of the fields. Create turns off and creating turns on only while
// "createProxy" runs; another key, such as "revokeProxy:p1", leaves Create enabled.
TEST(ProxySectionState, TheRouteCaptionStandsInForTheFieldsAndCreateFollowsTheRuleAndTheRunningCreate) {
  ProxySectionInputs inputs{.selectedTemplateID = "custom",
                            .masterKeyID = "k1",
                            .connectorID = "github",
                            .accountID = "default",
                            .origin = "https://api.github.com",
                            .path = "/user/repos",
                            .methods = "GET"};
  ProxySectionState state = ProxySectionState::make(inputs);
  EXPECT_TRUE(state.customTemplate);
  EXPECT_EQ(state.routeCaption, std::nullopt);
  EXPECT_TRUE(state.createEnabled);
  EXPECT_FALSE(state.creating);
  EXPECT_EQ(state.connectionSelection, "github:default");

  inputs.selectedTemplateID = "github-list-repos";
  state = ProxySectionState::make(inputs);
  EXPECT_FALSE(state.customTemplate);
  EXPECT_EQ(state.routeCaption, "Route: GET https://api.github.com/user/repos");

  inputs.running = {"createProxy"};
  state = ProxySectionState::make(inputs);
  EXPECT_TRUE(state.creating);
  EXPECT_FALSE(state.createEnabled);
  inputs.running = {"revokeProxy:p1"};
  EXPECT_TRUE(ProxySectionState::make(inputs).createEnabled);
}

// --- The steps of a pick, on the model's form

class ProxyFormSteps : public ::testing::Test {
 protected:
  // Builds the section from the live model through ProxySectionInputs::read, with the "custom"
  // template and the history hidden. The model fills both source parameters.
  ProxySectionState state() const {
    return ProxySectionState::make(ProxySectionInputs::read(model, model, "custom", false));
  }
  // Applies the Create rule to the form fields as the model holds them now.
  bool createDisabledNow() const {
    return createDisabled(model.proxyMasterKeyID(), model.proxyConnectorID(), model.proxyAccountID(),
                          model.proxyAllowedOrigin(), model.proxyAllowedPath());
  }

  // fakes is declared before model because model is built from fakes.collaborators(), and members
  // are initialised in declaration order.
  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

// A catalogue template writes origin, path, methods and credential placement. The custom id, an
// unknown id and the empty id leave the form as it was.
TEST_F(ProxyFormSteps, ATemplateWritesItsRouteAndTheCustomRouteOrAnUnknownIdKeepsTheForm) {
  model.proxyProfileName = "Mine";
  model.proxyMasterKeyID = "k1";
  chooseTemplate(model, "posthog-capture-event");
  EXPECT_EQ(model.proxyAllowedOrigin(), ProviderAPIOrigins::posthog);
  EXPECT_EQ(model.proxyAllowedPath(), "/capture/");
  EXPECT_EQ(model.proxyAllowedMethods(), "POST");
  EXPECT_EQ(model.proxyCredentialPlacement(), "authorization_bearer");
  // The connection, the key and the name are not the template's.
  EXPECT_EQ(model.proxyConnectorID(), "github");
  EXPECT_EQ(model.proxyMasterKeyID(), "k1");
  EXPECT_EQ(model.proxyProfileName(), "Mine");

  for (const char* keeps : {"custom", "gone", ""}) {
    chooseTemplate(model, keeps);
    EXPECT_EQ(model.proxyAllowedPath(), "/capture/") << keeps;
    EXPECT_EQ(model.proxyAllowedMethods(), "POST") << keeps;
  }
}

TEST_F(ProxyFormSteps, AConnectionWritesItsAccountAndItsConnectorsDefaults) {
  model.proxyMasterKeyID = "k1";
  chooseTemplate(model, "github-list-repos");

  // The account "work:eu" keeps its inner colon. The sentry connector has route defaults, so
  // origin and path are rewritten.
  chooseConnection(model, "sentry:work:eu");
  EXPECT_EQ(model.proxyConnectorID(), "sentry");
  EXPECT_EQ(model.proxyAccountID(), "work:eu");
  EXPECT_EQ(model.proxyAllowedOrigin(), ProviderAPIOrigins::sentry);
  EXPECT_EQ(model.proxyAllowedPath(), "/api/0/organizations/");

  // A connector without defaults changes the account only.
  chooseConnection(model, "slack");
  EXPECT_EQ(model.proxyConnectorID(), "slack");
  EXPECT_EQ(model.proxyAccountID(), "default");
  EXPECT_EQ(model.proxyAllowedPath(), "/api/0/organizations/");
  // Create is enabled because key, connector, account and route are all filled.
  EXPECT_FALSE(createDisabledNow());

  // "Choose account": no connector, the default account, and Create waits.
  chooseConnection(model, "");
  EXPECT_EQ(model.proxyConnectorID(), "");
  EXPECT_EQ(model.proxyAccountID(), "default");
  EXPECT_EQ(model.proxyAllowedPath(), "/api/0/organizations/");
  EXPECT_TRUE(createDisabledNow());
  EXPECT_EQ(state().connectionSelection, "");
}

// The key picker starts with a "Choose key" placeholder, then offers only keys whose status is
// exactly "active", labelled by name. The account picker starts with "Choose account", then offers
// only links with the builder's default status whose connector has route defaults. Each account
// item is labelled connector/account and carries the tag as its value.
TEST_F(ProxyFormSteps, ThePickersOfferActiveKeysAndConnectedAccountsOfConnectorsWithDefaults) {
  MasterKeySummary hermes = test::key("k1", "active", "hermes");
  hermes.name = "Hermes Agent";
  MasterKeySummary codex = test::key("k3", "active", "codex");
  codex.name = "Codex Agent";
  // test::writable lets the test set the model's key and connection lists directly.
  test::writable(model.masterKeys) = {hermes, test::key("k2", "revoked"), test::key("k4", "Active"), codex};
  test::writable(model.connections) = {test::link("github"), test::link("slack"), test::link("sentry", "work", "error"),
                                       test::link("vercel", "team")};
  const ProxySectionState shown = state();
  EXPECT_EQ(shown.keyItems,
            (std::vector<PickerItem>{{"Choose key", ""}, {"Hermes Agent", "k1"}, {"Codex Agent", "k3"}}));
  EXPECT_EQ(shown.connectionItems,
            (std::vector<PickerItem>{
                {"Choose account", ""}, {"github/default", "github:default"}, {"vercel/team", "vercel:team"}}));
}

}  // namespace
}  // namespace orv
