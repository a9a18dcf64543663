// The sidebar's rules as pure functions of the model's values: which apps it lists, the line it shows
// instead, how its buttons are read out and highlighted, and the status footer.
#include "app/design/BrandPalette.h"
#include "app/model/ConnectorLists.h"
#include "app/screens/sidebar/ORVSidebarState.h"
#include "app/screens/sidebar/SidebarStatusFooterState.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using State = ORVSidebarState;

using test::app;

// Builds one summary for each id through test::app, in the given order, so each case can choose
// the catalogue order.
std::vector<ConnectorSummary> catalogue(std::initializer_list<const char*> ids) {
  std::vector<ConnectorSummary> apps;
  for (const char* id : ids) apps.push_back(app(id));
  return apps;
}

// Builds a connection for the given app with the fixed second argument "default" and the given
// status string.
ConnectionSummary link(std::string connectorId, std::string status) {
  return test::link(std::move(connectorId), "default", std::move(status));
}

// Reduces the listed connectors to their ids, so a whole list can be compared with one
// expectation.
std::vector<std::string> idsOf(const std::vector<ConnectorSummary>& connectors) {
  std::vector<std::string> ids;
  for (const ConnectorSummary& record : connectors) ids.push_back(record.id);
  return ids;
}

// The sidebar's inputs as the model gives them: the search filters the catalogue.
ORVSidebarInputs inputsFor(std::vector<ConnectorSummary> connectors, std::string search = {}) {
  // The filtered list is computed before `connectors` is moved into the inputs; reversing these
  // two lines would filter a moved-from vector.
  ORVSidebarInputs inputs;
  inputs.filteredConnectors = ConnectorLists::filtered(connectors, search);
  inputs.connectors = std::move(connectors);
  inputs.providerSearch = std::move(search);
  // Ready by default, so an empty list comes only from the catalogue and the search and not from a
  // stopped service.
  inputs.serviceHealthyAndVerified = true;
  return inputs;
}

// With no search, the pinned ids github and telegram are listed in that order when present;
// otherwise the first four apps are listed. The hint appears when the catalogue has more apps than
// rows: 4 apps with both pinned gives 2 rows and a hint, while exactly a, b, c, d gives 4 rows and
// no hint.
TEST(ORVSidebarState, ListsThePinnedAppsElseTheFirstFourAndEveryMatchWhileSearching) {
  const struct {
    std::vector<ConnectorSummary> connectors;
    const char* search;
    std::vector<std::string> rows;
    bool moreAppsHint;
  } cases[] = {
      // Pinned order, whatever the catalogue's.
      {catalogue({"slack", "telegram", "notion", "github"}), "", {"github", "telegram"}, true},
      {catalogue({"github", "telegram"}), "", {"github", "telegram"}, false},
      {catalogue({"slack", "telegram", "notion"}), "", {"telegram"}, true},
      // Blanks only count as no search.
      {catalogue({"slack", "telegram", "notion"}), " \t\n", {"telegram"}, true},
      {catalogue({"a", "b", "c", "d"}), "", {"a", "b", "c", "d"}, false},
      {catalogue({"a", "b", "c", "d", "e", "f", "g"}), "", {"a", "b", "c", "d"}, true},
      {catalogue({"a", "b", "c"}), "", {"a", "b", "c"}, false},
      // A search lists every match in catalogue order and never the hint.
      {catalogue({"slack-a", "github", "telegram", "notion", "slack-b"}), "slack", {"slack-a", "slack-b"}, false},
      {catalogue({"slack", "telegram", "notion"}), " TELE ", {"telegram"}, false},
      {catalogue({"a", "b", "c", "d", "e", "f", "g"}), "b", {"b"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "search '" << c.search << "', " << c.connectors.size() << " apps");
    const ORVSidebarInputs inputs = inputsFor(c.connectors, c.search);
    // The static selection is checked directly and then through make, and both give the same rows.
    EXPECT_EQ(idsOf(State::sidebarConnectors(inputs.providerSearch, inputs.filteredConnectors)), c.rows);
    const State state = State::make(inputs);
    std::vector<std::string> shown;
    // Each listed app's id is read through its row state.
    for (const SidebarAppState& row : state.apps) shown.push_back(row.row.connectorId);
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(state.showsMoreAppsHint, c.moreAppsHint);
    // Whenever rows are listed, there is no empty-list text.
    EXPECT_EQ(state.appsEmptyText, std::nullopt);
  }
  // An empty catalogue lists nothing, and there is no fallback text from this function.
  EXPECT_TRUE(State::sidebarConnectors("", {}).empty());
  // A repeated pinned id is listed once, from its first entry.
  std::vector<ConnectorSummary> repeated = {app("github", "First"), app("github", "Second")};
  const std::vector<ConnectorSummary> listed = State::sidebarConnectors("", repeated);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().displayName, "First");
}

// Not ready wins first, then a locked vault, then an ongoing refresh, and the last case is a
// finished load with nothing listed. A non-blank search gives its own four texts, quoting the
// search trimmed: " Zed " becomes "Zed".
TEST(ORVSidebarState, SaysWhyNoAppIsListedInEightWays) {
  const struct {
    const char* search;
    bool ready;
    bool locked;
    bool refreshing;
    const char* text;
  } cases[] = {
      {"", false, true, true, "App catalog not loaded. Refresh ORV or use Home to repair the local service."},
      {"", true, true, true, "Unlock the vault to load apps"},
      {"", true, false, true, "Loading apps from the local service..."},
      {"", true, false, false, "App catalog not loaded. Refresh ORV or use Home to repair the local service."},
      {" Zed ", false, true, true, "No apps match \"Zed\" yet. Turn on the service to load apps."},
      {" Zed ", true, true, true, "No apps match \"Zed\" yet. Unlock the vault to load apps."},
      {" Zed ", true, false, true, "Searching apps..."},
      {" Zed ", true, false, false, "No apps match \"Zed\""},
      // Blanks only are no search.
      {" \n ", true, true, false, "Unlock the vault to load apps"},
      {"\t", true, false, true, "Loading apps from the local service..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.search << "' ready " << c.ready << " locked " << c.locked
                                    << " refreshing " << c.refreshing);
    // The static text function and the full state built from the same values must agree.
    EXPECT_EQ(State::sidebarAppsEmptyText(c.search, c.ready, c.locked, c.refreshing), c.text);
    // An empty catalogue, so every case lists no rows and shows only the text.
    ORVSidebarInputs inputs = inputsFor({}, c.search);
    inputs.serviceHealthyAndVerified = c.ready;
    inputs.operatorLocked = c.locked;
    inputs.isRefreshing = c.refreshing;
    const State state = State::make(inputs);
    EXPECT_TRUE(state.apps.empty());
    EXPECT_FALSE(state.showsMoreAppsHint);
    EXPECT_EQ(state.appsEmptyText, c.text);
  }
  // A broker that is not healthy and verified is not ready, even with the vault open.
  EXPECT_EQ(State::sidebarAppsEmptyText("x", false, false, false),
            "No apps match \"x\" yet. Turn on the service to load apps.");
  // A search matching nothing in a loaded catalogue shows the text, not rows.
  const State unmatched = State::make(inputsFor(catalogue({"github", "telegram"}), " zzz "));
  // A loaded catalogue with no match for " zzz " lists nothing and quotes the trimmed search as
  // "zzz".
  EXPECT_TRUE(unmatched.apps.empty());
  EXPECT_EQ(unmatched.appsEmptyText, "No apps match \"zzz\"");
}

TEST(ORVSidebarState, ReadsOutAgentKeysAndAppRows) {
  const struct {
    int64_t active;
    const char* label;
    std::optional<std::string> count;
  } keys[] = {
      {0, "Agent Keys", std::nullopt},  {-1, "Agent Keys", std::nullopt},          {1, "Agent Keys, 1 active", "1"},
      {3, "Agent Keys, 3 active", "3"}, {1234, "Agent Keys, 1234 active", "1234"},
  };
  // A count of zero or below, including -1, leaves the label plain and shows no count. Any
  // positive count is shown as is, with ", N active" added to the label.
  for (const auto& c : keys) {
    EXPECT_EQ(State::agentKeysAccessibilityLabel(c.active), c.label);
    ORVSidebarInputs inputs;
    inputs.activeMasterKeysCount = c.active;
    // Destinations are ordered Home, Agent Keys, Advanced, so index 1 is the keys button.
    const SidebarDestinationState keysButton = State::make(inputs).destinations[1];
    EXPECT_EQ(keysButton.title, "Agent Keys");
    EXPECT_EQ(keysButton.count, c.count);
    EXPECT_EQ(keysButton.nav.accessibilityLabel, c.label);
    // The hint is always the label followed by the fixed description sentence.
    EXPECT_EQ(keysButton.nav.accessibilityHint, std::string(c.label) + ". Shows active agent keys and setup options");
  }

  // Default inputs still give exactly three destinations, each with a fixed symbol and fixed
  // read-out texts.
  const State fixed = State::make({});
  ASSERT_EQ(fixed.destinations.size(), 3u);
  EXPECT_EQ(fixed.destinations[0].nav.accessibilityLabel, "Home");
  EXPECT_EQ(fixed.destinations[0].nav.accessibilityHint, "Home. Shows the Orvane overview");
  EXPECT_EQ(fixed.destinations[0].symbol, "house.fill");
  EXPECT_EQ(fixed.destinations[1].symbol, "key.fill");
  EXPECT_EQ(fixed.destinations[2].nav.accessibilityLabel, "Advanced");
  EXPECT_EQ(fixed.destinations[2].nav.accessibilityHint, "Advanced. Shows advanced controls and recovery tools");
  EXPECT_EQ(fixed.destinations[2].symbol, "slider.horizontal.3");
  EXPECT_EQ(fixed.appsSectionTitle, "APPS");

  // Only accounts whose status is exactly "connected" count.
  ORVSidebarInputs inputs = inputsFor({app("github", "GitHub"), app("telegram", "Telegram")});
  // GitHub has two links that are exactly "connected". Telegram's "revoked" and capitalised
  // "Connected" links do not count, so Telegram shows as not connected.
  inputs.connections = {link("github", "connected"), link("github", "connected"), link("telegram", "revoked"),
                        link("telegram", "Connected")};
  const State state = State::make(inputs);
  ASSERT_EQ(state.apps.size(), 2u);
  const SidebarAppState& github = state.apps[0];
  EXPECT_EQ(github.nav.accessibilityLabel, "GitHub, connected");
  EXPECT_EQ(github.nav.accessibilityHint, "GitHub, connected. Shows GitHub connection details");
  EXPECT_TRUE(github.row.showsConnectedMark);
  // The help text shows the number of connected links, here 2.
  EXPECT_EQ(github.row.connectedHelp, "2 connected");
  // A connected app's tile uses the success tint, and an unconnected one uses pewter.
  EXPECT_EQ(github.row.tileTint, BrandPalette::success);
  EXPECT_EQ(github.row.fallbackSymbol, "chevron.left.forwardslash.chevron.right");
  const SidebarAppState& telegram = state.apps[1];
  EXPECT_EQ(telegram.nav.accessibilityLabel, "Telegram");
  EXPECT_EQ(telegram.nav.accessibilityHint, "Telegram. Shows Telegram connection details");
  EXPECT_FALSE(telegram.row.showsConnectedMark);
  EXPECT_EQ(telegram.row.tileTint, BrandPalette::pewter);
  // Built directly with a count of 1, the help text reads "1 connected".
  EXPECT_EQ(ConnectorListRowState::make(app("github", "GitHub"), 1).connectedHelp, "1 connected");
}

// Highlights are collected as the three destinations followed by the app rows.
TEST(ORVSidebarState, HighlightsOnlyTheButtonWhoseItemEqualsTheSelection) {
  const struct {
    std::optional<SidebarItem> selection;
    std::vector<bool> highlighted;  // Home, Agent Keys, Advanced, github, telegram
  } cases[] = {
      {SidebarItem::home(), {true, false, false, false, false}},
      {SidebarItem::agentKeys(), {false, true, false, false, false}},
      {SidebarItem::advanced(), {false, false, true, false, false}},
      {SidebarItem::connector("telegram"), {false, false, false, false, true}},
      // No selection shows Home but highlights nothing; an id matches exactly.
      {std::nullopt, {false, false, false, false, false}},
      {SidebarItem::connector("GitHub"), {false, false, false, false, false}},
      {SidebarItem::connector(""), {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    // Slack is in the catalogue but not listed, since both pinned apps are present; that leaves
    // five buttons in all.
    ORVSidebarInputs inputs = inputsFor({app("github"), app("telegram"), app("slack")});
    inputs.selection = c.selection;
    const State state = State::make(inputs);
    std::vector<bool> highlighted;
    for (const auto& destination : state.destinations) highlighted.push_back(destination.nav.selected);
    for (const auto& row : state.apps) highlighted.push_back(row.nav.selected);
    // A selection without a value highlights no button at all. A connector id must match exactly:
    // "GitHub" and "" match no row.
    EXPECT_EQ(highlighted, c.highlighted) << (c.selection ? c.selection->connectorID : "none");
  }
  // Different connector ids compare unequal, and in this case a connector and Home hash
  // differently.
  EXPECT_NE(SidebarItem::connector("a"), SidebarItem::connector("b"));
  EXPECT_NE(std::hash<SidebarItem>{}(SidebarItem::connector("a")), std::hash<SidebarItem>{}(SidebarItem::home()));
}

// A ready handoff comes first: verified shows "Handoff verified", and not verified shows fixed
// guidance that ignores the status line. After that, a service that is not ready shows "Service
// off", an enabled but locked operator shows "Vault locked", and otherwise "Service on". A
// trimmed, non-blank status message replaces the default detail: " Copied " becomes "Copied", and
// " \n" leaves "Agent setup ready".
TEST(SidebarStatusFooterState, TitleDetailAndTintFollowHandoffServiceAndVault) {
  const QColor success = BrandPalette::success;
  const QColor amber = BrandPalette::amber;
  const QColor danger = BrandPalette::danger;
  const struct {
    bool baseReady;
    bool verified;
    bool ready;
    bool enabled;
    bool unlocked;
    const char* message;
    const char* title;
    const char* detail;
    QColor tint;
  } cases[] = {
      {true, true, true, true, false, "", "Handoff verified", "Agent setup ready", success},
      {true, true, true, true, true, " \n", "Handoff verified", "Agent setup ready", success},
      {true, true, true, true, true, " Copied ", "Handoff verified", "Copied", success},
      // Waiting for its check, the handoff keeps its guidance over any status line.
      {true, false, true, false, true, "Agent key created", "Handoff not verified", "Run Verify setup", amber},
      {false, true, true, true, false, "", "Vault locked", "Unlock the vault on Home", amber},
      {false, false, true, true, false, "Checking", "Vault locked", "Checking", amber},
      {false, false, true, true, true, "", "Service on", "Running on this Mac", success},
      {false, false, true, false, false, "", "Service on", "Running on this Mac", success},
      {false, false, false, true, false, "", "Service off", "Click Home to turn it on", danger},
      {false, false, false, false, true, "", "Service off", "Click Home to turn it on", danger},
      {false, false, false, true, false, "Broker request failed", "Service off", "Broker request failed", danger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << " / " << c.detail);
    const SidebarStatusFooterState state = SidebarStatusFooterState::make({
        .agentHandoffBaseReady = c.baseReady,
        .agentHandoffVerified = c.verified,
        .serviceHealthyAndVerified = c.ready,
        .operatorEnabled = c.enabled,
        .operatorUnlocked = c.unlocked,
        .statusMessage = c.message,
    });
    EXPECT_EQ(state.title, c.title);
    EXPECT_EQ(state.detail, c.detail);
    EXPECT_EQ(state.tint, c.tint);
    // The read-out label is always the title and the detail joined by a comma.
    EXPECT_EQ(state.accessibilityLabel, std::string(c.title) + ", " + c.detail);
  }
}

}  // namespace
}  // namespace orv
