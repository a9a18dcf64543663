// The connector search, the connector in focus, its accounts and the connected counts, read from the
// model's stored lists.
#include "app/model/AppModel.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::link;

// Builds a connector from test::app and then overwrites its description and auth options, so with
// the defaults both are empty (nullopt) whatever test::app put there.
ConnectorSummary connector(std::string id, std::string displayName, std::optional<std::string> description = {},
                           std::optional<std::vector<ConnectorAuthOptionSummary>> authOptions = {}) {
  ConnectorSummary record = test::app(std::move(id), std::move(displayName));
  record.description = std::move(description);
  record.authOptions = std::move(authOptions);
  return record;
}

// Keeps the list order, so a comparison with the expected ids also checks the order the model
// returned.
std::vector<std::string> idsOf(const std::vector<ConnectorSummary>& connectors) {
  std::vector<std::string> ids;
  for (const ConnectorSummary& record : connectors) ids.push_back(record.id);
  return ids;
}

// Keeps the list order, so the expectations also check that the model's connection order is
// preserved.
std::vector<std::string> accountsOf(const std::vector<ConnectionSummary>& connections) {
  std::vector<std::string> accounts;
  for (const ConnectionSummary& record : connections) accounts.push_back(record.accountId);
  return accounts;
}

// The catalogue order github, telegram, linear is fixed: the fallback selection and the index
// reads in the count test depend on it. Only telegram has its own auth options and only telegram
// lacks a description.
class ConnectorLists : public ::testing::Test {
 protected:
  ConnectorLists() {
    // test::writable gives the test write access to a list the model otherwise exposes only for
    // reading.
    test::writable(model.connectors) = {
        connector("github", "GitHub", "Repositories, issues and pull requests"),
        connector("telegram", "Telegram", std::nullopt,
                  std::vector<ConnectorAuthOptionSummary>{
                      {.id = "bot-token", .label = "Bot token", .type = "bearer"},
                      {.id = "mtproto", .label = "User session", .type = "local_adapter"}}),
        connector("linear", "Linear", "Plan and track work"),
    };
  }

  test::AppModelFakes fakes;
  // Declared after `fakes`, so it is built after them, because members are built in declaration
  // order and the model takes the fakes' collaborators.
  AppModel model{fakes.collaborators()};
};

// Blank searches, including tab, newline and U+00A0, list every connector in catalogue order. A
// search is trimmed ("  Tele  " finds telegram) and compared without case. "api key" finds github
// and linear but not telegram, so the implied API-key option belongs only to connectors with no
// auth options of their own.
TEST_F(ConnectorLists, TheSearchMatchesOnePlainSubstringOfNameIdAuthOrDescriptionInAnyCase) {
  const struct {
    const char* search;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {"github", "telegram", "linear"}},
      {" \t\n\u00a0", {"github", "telegram", "linear"}},
      {"GITHUB", {"github"}},
      {"  Tele  ", {"telegram"}},
      // Through the auth options' ids, labels and types, and the implied API-key option.
      {"BOT-TOKEN", {"telegram"}},
      {"user session", {"telegram"}},
      {"local_adapter", {"telegram"}},
      {"api key", {"github", "linear"}},
      // Through the description.
      {"pull requests", {"github"}},
      {"track work", {"linear"}},
      // Not split into words: both must stand together as typed.
      {"plan work", {}},
      {"git hub", {}},
      {"nothing like it", {}},
  };
  // Every case reuses one model and only replaces providerSearch, so each expectation depends on
  // the current search alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    model.providerSearch = c.search;
    EXPECT_EQ(idsOf(model.filteredConnectors()), c.ids);
  }
}

// selectedConnections follows selectedConnector. With no id set it falls back to the first
// catalogue entry. An unknown id, or one that differs only in case, selects nothing and lists no
// accounts.
TEST_F(ConnectorLists, TheSelectionIsTheFirstConnectorWithoutAnIdAndNothingForAnUnknownOne) {
  // github's revoked "work" link comes before "home", and both are expected, so the accounts keep
  // list order and no status is filtered out.
  test::writable(model.connections) = {link("telegram", "bot", "connected"), link("github", "work", "revoked"),
                                       link("github", "home", "connected")};
  const struct {
    std::optional<std::string> selectedID;
    std::optional<std::string> connectorID;
    std::vector<std::string> accounts;
  } cases[] = {
      {std::nullopt, "github", {"work", "home"}},
      {"telegram", "telegram", {"bot"}},
      {"linear", "linear", {}},
      {"slack", std::nullopt, {}},
      // Ids compare exactly.
      {"GitHub", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selectedID.value_or("(none)"));
    test::writable(model.selectedConnectorID) = c.selectedID;
    const std::optional<ConnectorSummary> selected = model.selectedConnector();
    // Reduces the selection to its id so that "nothing selected" compares directly against
    // nullopt.
    EXPECT_EQ(selected ? std::optional<std::string>(selected->id) : std::nullopt, c.connectorID);
    EXPECT_EQ(accountsOf(model.selectedConnections()), c.accounts);
  }

  // With an empty catalogue and no id there is no first entry to fall back to.
  test::writable(model.connectors) = {};
  test::writable(model.selectedConnectorID) = std::nullopt;
  EXPECT_FALSE(model.selectedConnector());
  EXPECT_TRUE(model.selectedConnections().empty());
}

// A link counts only when its status equals "connected" exactly. In the third case "Connected" and
// "connected " (trailing blank) leave telegram at 0. Two github links count 2 toward github and
// the total, but the id appears once in the set.
TEST_F(ConnectorLists, OnlyAStatusOfExactlyConnectedCounts) {
  const ConnectorSummary& github = model.connectors()[0];
  const ConnectorSummary& telegram = model.connectors()[1];
  const ConnectorSummary& linear = model.connectors()[2];
  const struct {
    const char* name;
    std::vector<ConnectionSummary> connections;
    int64_t github, telegram, linear, accounts;
    std::set<std::string> connectedIDs;
  } cases[] = {
      {"none", {}, 0, 0, 0, 0, {}},
      {"two accounts of one connector count twice, its id once",
       {link("github", "work", "connected"), link("github", "home", "connected"), link("telegram", "bot", "connected")},
       2,
       1,
       0,
       3,
       {"github", "telegram"}},
      {"other statuses count nowhere",
       {link("github", "work", "revoked"), link("github", "home", "failed"), link("telegram", "bot", "Connected"),
        link("telegram", "user", "connected "), link("linear", "team", "connected")},
       0,
       0,
       1,
       1,
       {"linear"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writable(model.connections) = c.connections;
    EXPECT_EQ(model.connectedCount(github), c.github);
    EXPECT_EQ(model.connectedCount(telegram), c.telegram);
    EXPECT_EQ(model.connectedCount(linear), c.linear);
    EXPECT_EQ(model.connectedAccountsCount(), c.accounts);
    EXPECT_EQ(model.connectedConnectorIDs(), c.connectedIDs);
  }
  // Revoked and failed links stay listed for their connector.
  test::writable(model.selectedConnectorID) = "github";
  // The counts ignore revoked and failed links, but the selected connector's list still includes
  // them.
  EXPECT_EQ(accountsOf(model.selectedConnections()), (std::vector<std::string>{"work", "home"}));
}

// The sheet's id is looked up in the catalogue. No id, or an id that is not in it such as "gone",
// gives nothing.
TEST_F(ConnectorLists, TheSheetConnectorIsTheCatalogueEntryOfTheSheetId) {
  EXPECT_FALSE(model.connectSheetConnector());
  test::writable(model.connectorConnectSheetID) = "telegram";
  ASSERT_TRUE(model.connectSheetConnector());
  EXPECT_EQ(model.connectSheetConnector()->displayName, "Telegram");
  test::writable(model.connectorConnectSheetID) = "gone";
  EXPECT_FALSE(model.connectSheetConnector());
}

}  // namespace
}  // namespace orv
