// Agent key creation and the agent's local setup profile, against a loopback broker double, with the
// profile store in the test's home folder: once sealed with a software key backend, once plain
// through the platform's own backend.
#include "app/model/AgentProfileName.h"
#include "app/model/AgentProfileStoreRun.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/SoftwareKeyBackend.h"

#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using orv::test::runTask;

namespace orv {
namespace {

using test::link;

// The one-time key the broker double returns and the store is later expected to hold.
constexpr const char* oneTimeKey = "orv_mk_0123456789abcdef";
constexpr const char* createdText = "Created and saved setup profile hermes-tolve-orv in the local vault.";
constexpr const char* profileNameText =
    "Agent profile must be 1-64 characters using letters, numbers, dot, underscore, colon, or dash";

// The broker's create answer: the key plus a record mk_7 whose agentId the profile is taken from,
// rather than from the form.
std::string createdAnswer(const std::string& agentId, const std::string& key = oneTimeKey) {
  return JSON{{"key", key},
              {"record",
               {{"id", "mk_7"},
                {"name", "Hermes Agent"},
                {"agentId", agentId},
                {"scopes", JSON::array({"github"})},
                {"createdAt", "2026-12-14T15:00:00Z"}}}}
      .dump();
}

// The sealing backend lives as long as the process: a worker may still hold the store's pointer to it.
test::SoftwareKeyBackend& softwareBackend() {
  static test::SoftwareKeyBackend backend;
  return backend;
}

// software seals profiles with the process-wide software backend; platformDefault keeps the fakes'
// own backend.
enum class Backend { software, platformDefault };

// Names the instances Sealed and Plain in test ids.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::software ? "Sealed" : "Plain";
}

class AgentKeys : public test::ModelWithBroker, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    // The backend is swapped before any store is built, so the model and store() use the same one.
    if (GetParam() == Backend::software) fakes.keyBackend = &softwareBackend();
    // Each announced statusBanner change appends the current message, so tests see the sequence of
    // banners and not only the last.
    QObject::connect(&model().changes(), &ModelChanges::willChange, [this](const QString& property) {
      if (property == u"statusBanner"_s) statusTexts.push_back(model().statusMessage());
    });
  }

  // A healthy, verified broker that needs no session, with these accounts linked.
  void readyWith(std::vector<ConnectionSummary> linked) {
    // readyWith sets every condition a creation needs; a test then overrides single fields.
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
    test::writable(model().localServiceStatus) = serviceStatus("ready", "listening");
    test::writable(model().connections) = std::move(linked);
  }

  // The broker creates the key; the refresh after it succeeds.
  void acceptCreation(const std::string& agentId) {
    broker.answer("POST /v1/master-keys", 200, createdAnswer(agentId));
    scriptRun(serviceStatus("ready", "listening"));
  }

  // Expects exactly one create request and parses its body; an empty JSON comes back if none is
  // found.
  JSON sentBody() const {
    EXPECT_EQ(broker.count("POST /v1/master-keys"), 1u);
    for (const auto& request : broker.requests()) {
      if (request.target == "/v1/master-keys") return parseJSON(request.body);
    }
    return JSON();
  }

  LocalAgentProfileStore store() const { return LocalAgentProfileStore(stateDirectory(), *fakes.keyBackend); }

  std::vector<std::string> statusTexts;
};

// Every TEST_P below runs once per backend.
INSTANTIATE_TEST_SUITE_P(KeyBackends, AgentKeys, ::testing::Values(Backend::software, Backend::platformDefault),
                         backendName);

// --- The create form

TEST_P(AgentKeys, TheBlockerNamesTheFirstUnmetConditionAndIsEmptyExactlyWhenCreationMayRun) {
  // The blocker checks in order: health, identity and service state share one repair message, then
  // the session, then any connected account, then each requested id that is not connected. The ids
  // are listed in typed order, with case and repeats kept, so "slack,GitHub,slack" names all
  // three.
  const struct {
    const char* name;
    bool healthy;
    bool verified;
    const char* serviceWord;
    bool sessionRequired;
    std::vector<ConnectionSummary> linked;
    const char* requested;
    const char* blocker;
  } cases[] = {
      {"unhealthy",
       false,
       true,
       "ready",
       false,
       {link("github", "a")},
       "",
       "Turn on or repair Orvane before creating an agent key."},
      {"unverified",
       true,
       false,
       "ready",
       false,
       {link("github", "a")},
       "",
       "Turn on or repair Orvane before creating an agent key."},
      {"needs repair",
       true,
       true,
       "start_failed",
       false,
       {link("github", "a")},
       "",
       "Turn on or repair Orvane before creating an agent key."},
      {"locked",
       true,
       true,
       "ready",
       true,
       {link("github", "a")},
       "",
       "Unlock the vault before creating an agent key."},
      {"nothing connected",
       true,
       true,
       "ready",
       false,
       {link("github", "a", "revoked")},
       "",
       "Connect an app before granting it to an agent."},
      {"one unconnected",
       true,
       true,
       "ready",
       false,
       {link("github", "a")},
       "github, slack",
       "Connect slack before granting it to an agent."},
      {"several unconnected",
       true,
       true,
       "ready",
       false,
       {link("github", "a")},
       "slack,GitHub,slack",
       "Connect slack, GitHub, slack before granting it to an agent."},
      {"all connected", true, true, "ready", false, {link("github", "a")}, " github ", ""},
      {"none requested", true, true, "ready", false, {link("github", "a")}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // readyWith resets the base state; the following lines apply this case's values.
    readyWith(c.linked);
    test::writable(model().health) = test::healthRecord(c.healthy, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = c.verified;
    test::writable(model().localServiceStatus) = serviceStatus(c.serviceWord, "listening");
    test::writable(model().operatorStatus) = test::operatorStatusRecord(c.sessionRequired, "local-file");
    model().newMasterKeyConnectorIDs = c.requested;
    EXPECT_EQ(model().masterKeyCreateBlocker(), c.blocker);
    // Creation may run exactly when the blocker text is empty.
    EXPECT_EQ(model().canCreateMasterKey(), std::string(c.blocker).empty());
  }
}

TEST_P(AgentKeys, TheFormListsTypedIdsInOrderAndSuggestsEachConnectedAppOnceInCodePointOrder) {
  // jira's status is "Connected", not the lowercase form, so jira counts as unconnected.
  readyWith({link("slack", "a"), link("github", "a"), link("github", "b"), link("émail", "a"), link("Zoom", "a"),
             link("jira", "a", "Connected")});
  model().newMasterKeyConnectorIDs = " github ,, slack ,\t\n, jira,github ";
  // Typed ids are split on commas, trimmed and stripped of empties, but keep their order and
  // repeats.
  EXPECT_EQ(model().requestedMasterKeyConnectorIDs(), (std::vector<std::string>{"github", "slack", "jira", "github"}));
  EXPECT_EQ(model().unconnectedMasterKeyConnectorIDs(), (std::vector<std::string>{"jira"}));
  // Suggestions are unique connected ids in code-point order: "Zoom" comes first because uppercase
  // Z precedes lowercase letters, and "émail" comes last because é lies above ASCII; jira is
  // absent.
  EXPECT_EQ(model().suggestedMasterKeyConnectorIDs(), "Zoom,github,slack,émail");

  test::writable(model().connections) = {};
  EXPECT_EQ(model().suggestedMasterKeyConnectorIDs(), "");
}

// A blocked creation sends nothing and never enters the creating state.
TEST_P(AgentKeys, ABlockedCreationShowsTheBlockerAndSendsNothing) {
  readyWith({link("github", "a")});
  model().newMasterKeyConnectorIDs = "github,slack";
  runTask(model().createMasterKey());
  EXPECT_EQ(model().statusMessage(), "Connect slack before granting it to an agent.");
  EXPECT_FALSE(model().isCreatingMasterKey());
  EXPECT_TRUE(broker.requests().empty());
}

// --- The request

TEST_P(AgentKeys, TheBodyGrantsTheTypedAppsElseTheConnectedOnesAndFallsBackToTheAgentIdOnlyForAnEmptyName) {
  // Typed apps are trimmed with empties dropped; with none typed, the unique connected apps are
  // sent sorted. A blank name is sent as typed, and only an empty name becomes the agent id.
  const struct {
    const char* name;
    const char* typed;
    const char* keyName;
    const char* sentName;
  } cases[] = {
      {"typed apps", " github ,, slack ", "Hermes Agent", "Hermes Agent"},
      {"connected apps", "", "", "hermes bot"},
      {"blank name", "", "   ", "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    readyWith({link("slack", "a"), link("github", "a"), link("github", "b")});
    model().newMasterKeyAgentID = "hermes bot";
    model().newMasterKeyName = c.keyName;
    model().newMasterKeyConnectorIDs = c.typed;
    model().newMasterKeyMaxRisk = "high";
    // A 500 answer ends each creation right after the request, so only the body matters.
    broker.answer("POST /v1/master-keys", 500, R"({"error":"stop here"})");
    const size_t before = broker.requests().size();

    runTask(model().createMasterKey());
    const auto requests = broker.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const JSON body = parseJSON(requests.back().body);
    // All three cases grant github and slack: the typed list trims to them, and the connected list
    // deduplicates the two github accounts.
    EXPECT_EQ(body, (JSON{{"agentId", "hermes bot"},
                          {"name", c.sentName},
                          {"connectorIds", JSON::array({"github", "slack"})},
                          {"maxRisk", "high"}}));
  }
}

// The creation starts, as its first banner shows, then stops before any request because no
// grantable app remains.
TEST_P(AgentKeys, NothingToGrantEndsTheCreationBeforeTheRequest) {
  // Connected accounts whose app id is blank give no app to grant.
  readyWith({link(" ", "a"), link("", "b")});
  runTask(model().createMasterKey());
  EXPECT_EQ(statusTexts,
            (std::vector<std::string>{"Creating master key", "Connect an app before creating a Master Key"}));
  EXPECT_FALSE(model().isCreatingMasterKey());
  EXPECT_TRUE(broker.requests().empty());
}

// A 403 maps to the friendly text; a 200 answer without a record fails decoding with a message
// naming the missing key. Neither keeps a key nor refreshes.
TEST_P(AgentKeys, AFailingBrokerCallShowsTheFriendlyTextAndDoesNotRefresh) {
  const struct {
    const char* name;
    int status;
    std::string answer;
    const char* shown;
  } cases[] = {
      {"refused", 403, R"({"error":"nope"})",
       "Orvane could not authorize that request. Check the key or unlock the local vault, then try again."},
      {"undecodable", 200, R"({"key":"orv_mk_secret"})", "No value associated with key \"record\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    statusTexts.clear();
    readyWith({link("github", "a")});
    broker.answer("POST /v1/master-keys", c.status, c.answer);
    runTask(model().createMasterKey());
    EXPECT_EQ(statusTexts, (std::vector<std::string>{"Creating master key", c.shown}));
    EXPECT_EQ(model().lastActionError(), c.shown);
    EXPECT_FALSE(model().isCreatingMasterKey());
    // The undecodable answer contains a key, yet none is held once the record fails to decode.
    EXPECT_EQ(test::internals(model()).createdMasterKey(), "");
    EXPECT_TRUE(fakes.service->runs.empty());
  }
}

// --- Creation and the local profile

TEST_P(AgentKeys, ACreatedKeyIsStoredUnderTheRecordedAgentsProfileAndForgottenOnceTheStoreHoldsIt) {
  // The form's agent id is sent, but the profile follows the record's agentId "hermes"; the key is
  // stored, then forgotten once the store holds it.
  readyWith({link("github", "a")});
  model().newMasterKeyAgentID = "form-agent";
  acceptCreation("hermes");

  runTask(model().createMasterKey());
  EXPECT_EQ(sentBody()["agentId"], "form-agent");
  EXPECT_EQ(model().createdMasterKeyProfile(), "hermes-tolve-orv");
  EXPECT_EQ(model().createdMasterKeyRecordID(), "mk_7");
  EXPECT_EQ(test::internals(model()).createdMasterKey(), "");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());
  EXPECT_FALSE(model().isCreatingMasterKey());
  EXPECT_EQ(store().readOrvane("hermes-tolve-orv"), oneTimeKey);
  // Sealed where the backend has a key, else the plain owner-only file.
  EXPECT_TRUE(store().keyPath("hermes-tolve-orv").ends_with(GetParam() == Backend::software ? ".sealed" : ".key"));
  // The refresh that follows writes its own texts over the result.
  EXPECT_EQ(statusTexts,
            (std::vector<std::string>{"Creating master key", createdText, "Checking ORV", "Local service checked"}));
  // The creation triggers one service run for its refresh.
  EXPECT_EQ(fakes.service->runs.size(), 1u);

  // The creation already forgot the key: there is nothing left to save.
  runTask(model().storeCreatedMasterKeyProfile());
  // Saving afterwards finds no held key.
  EXPECT_EQ(model().statusMessage(), "Create a Master Key first");
  EXPECT_TRUE(model().runningActions().empty());
}

// A 55-character id plus the 10-character suffix makes a 65-character profile, over the
// 64-character rule, so the store refuses it.
TEST_P(AgentKeys, AProfileTheStoreRefusesKeepsTheKeyAndSaysWhy) {
  readyWith({link("github", "a")});
  test::writable(model().createdMasterKeyProfileVerified) = true;
  const std::string agentId(55, 'a');
  acceptCreation(agentId);

  runTask(model().createMasterKey());
  const std::string shown = std::string("Created mk_7, but the local setup profile did not save: ") + profileNameText;
  EXPECT_EQ(statusTexts,
            (std::vector<std::string>{"Creating master key", shown, "Checking ORV", "Local service checked"}));
  EXPECT_EQ(model().createdMasterKeyProfile(), agentId + "-tolve-orv");
  // The refused save keeps the one-time key held and clears the verified flag, while the refresh
  // still runs.
  EXPECT_EQ(test::internals(model()).createdMasterKey(), oneTimeKey);
  EXPECT_FALSE(model().createdMasterKeyProfileVerified());
  EXPECT_FALSE(model().isCreatingMasterKey());
}

// A creation started while another awaits the broker returns without a banner or any state change,
// and only one request is ever sent.
TEST_P(AgentKeys, ASecondCreationWhileTheFirstAwaitsTheBrokerChangesNothing) {
  readyWith({link("github", "a")});
  acceptCreation("hermes");
  // The first creation is left suspended on its broker call.
  QCoro::Task<void> first = model().createMasterKey();
  ASSERT_TRUE(model().isCreatingMasterKey());
  const std::vector<std::string> shownSoFar = statusTexts;

  runTask(model().createMasterKey());
  EXPECT_EQ(statusTexts, shownSoFar);
  EXPECT_TRUE(model().isCreatingMasterKey());

  runTask(std::move(first));
  EXPECT_EQ(broker.count("POST /v1/master-keys"), 1u);
  EXPECT_EQ(model().createdMasterKeyRecordID(), "mk_7");
}

// --- Profile names

TEST(AgentProfileName, SafeIdentifiersAndProfileNames) {
  // Characters outside the allowed set become underscores, with one underscore for the emoji and
  // one each for dot and colon. Leading and trailing dashes go, and "profile" stands in when
  // nothing remains. Non-ASCII letters, a combining accent and an Arabic-Indic digit are kept, and
  // forAgentID adds "-tolve-orv" only when it is not already there.
  const struct {
    const char* agentId;
    const char* identifier;
    const char* profile;
  } cases[] = {
      {"my agent/2", "my_agent_2", "my_agent_2-tolve-orv"},
      {"--a--", "a", "a-tolve-orv"},
      {"_-_", "profile", "profile-tolve-orv"},
      {"", "profile", "profile-tolve-orv"},
      {"rené", "rené", "rené-tolve-orv"},
      {"bot🤖x", "bot_x", "bot_x-tolve-orv"},
      {"a.b:c", "a_b_c", "a_b_c-tolve-orv"},
      {"e\xCC\x81", "e\xCC\x81", "e\xCC\x81-tolve-orv"},
      {"٣x", "٣x", "٣x-tolve-orv"},
      {"hermes", "hermes", "hermes-tolve-orv"},
      {"hermes-tolve-orv", "hermes-tolve-orv", "hermes-tolve-orv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agentId);
    EXPECT_EQ(AgentProfileName::safeIdentifier(c.agentId), c.identifier);
    EXPECT_EQ(AgentProfileName::forAgentID(c.agentId), c.profile);
  }
}

// --- Save and verify

TEST_P(AgentKeys, SavingNeedsAKeyAndANameAndStoresUnderTheTrimmedName) {
  // With no key held, saving only prompts for a key and starts no action.
  runTask(model().storeCreatedMasterKeyProfile());
  EXPECT_EQ(model().statusMessage(), "Create a Master Key first");
  EXPECT_TRUE(model().runningActions().empty());

  test::internals(model()).holdCreatedMasterKey(oneTimeKey);
  // A whitespace-only name is refused without starting the save, and the key stays held.
  model().createdMasterKeyProfile = " \t ";
  runTask(model().storeCreatedMasterKeyProfile());
  EXPECT_EQ(model().statusMessage(), "Name the setup profile before saving it");
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(test::internals(model()).createdMasterKey(), oneTimeKey);

  model().createdMasterKeyProfile = "  work-agent-tolve-orv \n";
  std::set<std::string> runningDuringSave;
  // Captures the running actions when the held key is about to change, which shows that the key is
  // forgotten while saveProfile is still running.
  QObject::connect(&model().changes(), &ModelChanges::willChange, [this, &runningDuringSave](const QString& property) {
    if (property == u"createdMasterKey"_s) runningDuringSave = model().runningActions();
  });
  runTask(model().storeCreatedMasterKeyProfile());
  EXPECT_EQ(runningDuringSave, std::set<std::string>{"saveProfile"});
  EXPECT_EQ(model().statusMessage(), "Stored and verified profile work-agent-tolve-orv in the local vault.");
  // The store uses the trimmed name, but the field keeps its text as typed.
  EXPECT_EQ(model().createdMasterKeyProfile(), "  work-agent-tolve-orv \n");
  EXPECT_EQ(test::internals(model()).createdMasterKey(), "");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(store().readOrvane("work-agent-tolve-orv"), oneTimeKey);
}

// A newer key taken while the save is in the store must survive, because the save clears the held
// key only when it still matches the one it stored.
TEST_P(AgentKeys, ASaveForgetsOnlyTheKeyItStored) {
  test::internals(model()).holdCreatedMasterKey(oneTimeKey);
  model().createdMasterKeyProfile = "work-tolve-orv";
  // The save is left suspended in its store worker.
  QCoro::Task<void> save = model().storeCreatedMasterKeyProfile();
  ASSERT_TRUE(model().runningActions().contains("saveProfile"));
  // A newer key arrives while the store works: it may be the only copy of that key.
  test::internals(model()).holdCreatedMasterKey("orv_mk_newer");
  runTask(std::move(save));
  EXPECT_EQ(model().statusMessage(), "Stored and verified profile work-tolve-orv in the local vault.");
  EXPECT_EQ(test::internals(model()).createdMasterKey(), "orv_mk_newer");
  EXPECT_EQ(store().readOrvane("work-tolve-orv"), oneTimeKey);
}

// recordCreatedKeyStorage with held true verifies the profile and drops the key. With held false
// the key is kept, and the profile is verified after a save but not after a creation. With no
// answer the key is kept and the profile is unverified.
TEST(AgentKeyStorage, CreationAndSaveRecordTheStoresAnswerAlikeButForAStoreThatHoldsNoKey) {
  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
  const struct {
    const char* name;
    bool creating;
    std::optional<bool> held;
    bool verified;
    bool keyKept;
  } cases[] = {
      {"creation, held", true, true, true, false},           {"save, held", false, true, true, false},
      {"creation, no key", true, false, false, true},        {"save, no key", false, false, true, true},
      {"creation, failed", true, std::nullopt, false, true}, {"save, failed", false, std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::internals(model).holdCreatedMasterKey(oneTimeKey);
    test::writable(model.createdMasterKeyProfileVerified) = true;
    test::internals(model).recordCreatedKeyStorage(c.held, c.creating);
    EXPECT_EQ(model.createdMasterKeyProfileVerified(), c.verified);
    EXPECT_EQ(model.createdMasterKeyHeld(), c.keyKept);
  }
}

TEST_P(AgentKeys, AProfileTheStoreRefusesOnSaveFailsAndKeepsTheKey) {
  test::internals(model()).holdCreatedMasterKey(oneTimeKey);
  // forAgentID turns "rené" into this name, yet the store refuses it and its rule text becomes the
  // error.
  model().createdMasterKeyProfile = "rené-tolve-orv";
  test::writable(model().createdMasterKeyProfileVerified) = true;
  runTask(model().storeCreatedMasterKeyProfile());
  EXPECT_EQ(model().statusMessage(), profileNameText);
  EXPECT_EQ(model().lastActionError(), profileNameText);
  EXPECT_FALSE(model().createdMasterKeyProfileVerified());
  EXPECT_EQ(test::internals(model()).createdMasterKey(), oneTimeKey);
  EXPECT_TRUE(model().runningActions().empty());
}

// The name is trimmed before lookup: blank prompts, a missing profile returns false and clears the
// flag, a stored one returns true, and an invalid name yields the rule text.
TEST_P(AgentKeys, VerifyingReportsWhetherTheStoreHoldsTheTrimmedProfile) {
  model().createdMasterKeyProfile = "  ";
  EXPECT_FALSE(runTask(model().verifyCreatedMasterKeyProfile()));
  EXPECT_EQ(model().statusMessage(), "Name the setup profile before verifying it");

  test::writable(model().createdMasterKeyProfileVerified) = true;
  model().createdMasterKeyProfile = " agent-tolve-orv ";
  EXPECT_FALSE(runTask(model().verifyCreatedMasterKeyProfile()));
  EXPECT_EQ(model().statusMessage(), "No local setup profile found for agent-tolve-orv");
  EXPECT_FALSE(model().createdMasterKeyProfileVerified());

  store().storeOrvane(oneTimeKey, "agent-tolve-orv");
  EXPECT_TRUE(runTask(model().verifyCreatedMasterKeyProfile()));
  EXPECT_EQ(model().statusMessage(), "Verified profile agent-tolve-orv in the local vault");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());

  model().createdMasterKeyProfile = "bad/name";
  EXPECT_FALSE(runTask(model().verifyCreatedMasterKeyProfile()));
  EXPECT_EQ(model().lastActionError(), profileNameText);
  EXPECT_FALSE(model().createdMasterKeyProfileVerified());
}

// --- Copy and clear

TEST_P(AgentKeys, CopyPutsTheKeyOnTheClipboardAsASecretAndClearKeepsTheProfile) {
  // With no key held, copying writes nothing and shows no banner.
  model().copyCreatedMasterKey();
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  EXPECT_TRUE(statusTexts.empty());

  test::internals(model()).holdCreatedMasterKey(oneTimeKey);
  test::writable(model().createdMasterKeyRecordID) = "mk_7";
  model().createdMasterKeyProfile = "work-tolve-orv";
  test::writable(model().createdMasterKeyProfileVerified) = true;
  model().copyCreatedMasterKey();
  EXPECT_EQ(fakes.clipboard->texts, QStringList{QString::fromLatin1(oneTimeKey)});
  // The copy is flagged as sensitive to the clipboard.
  EXPECT_EQ(fakes.clipboard->sensitiveFlags, QList<bool>{true});
  EXPECT_EQ(model().statusMessage(), "Master Key copied");

  // Clearing drops only the key: the profile, its flag and the record id stay.
  model().clearCreatedMasterKey();
  EXPECT_EQ(test::internals(model()).createdMasterKey(), "");
  EXPECT_EQ(model().statusMessage(), "Master Key cleared from view");
  EXPECT_EQ(model().createdMasterKeyProfile(), "work-tolve-orv");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());
  EXPECT_EQ(model().createdMasterKeyRecordID(), "mk_7");
}

// --- The worker

struct NotAStoreError {
  // An exception type the store never throws, used to show that other errors pass through
  // unchanged.
  int code;
};

// runAgentProfileStore runs the function on a thread other than the caller's and returns its
// result; a store error and any other exception are rethrown into the awaiting task as they were.
TEST_P(AgentKeys, TheStoreRunsOffTheMainThreadAndItsErrorComesBackUnchanged) {
  QThread* const main = QThread::currentThread();
  const std::function<QThread*(const LocalAgentProfileStore&)> where = [](const LocalAgentProfileStore&) {
    return QThread::currentThread();
  };
  QThread* const ranOn = runTask(test::internals(model()).runAgentProfileStore<QThread*>(where));
  EXPECT_NE(ranOn, main);

  const std::function<void(const LocalAgentProfileStore&)> refuse = [](const LocalAgentProfileStore& store) {
    // "bad/name" breaks the profile rule, so the call throws invalidAgentProfile and its result is
    // never used.
    store.hasOrvane("bad/name");
  };
  try {
    runTask(test::internals(model()).runAgentProfileStore<void>(refuse));
    ADD_FAILURE() << "no error";
  } catch (const LocalAgentProfileStoreError& error) {
    EXPECT_EQ(error.kind(), LocalAgentProfileStoreError::Kind::invalidAgentProfile);
  }

  const std::function<bool(const LocalAgentProfileStore&)> throwOther = [](const LocalAgentProfileStore&) -> bool {
    throw NotAStoreError{7};
  };
  try {
    runTask(test::internals(model()).runAgentProfileStore<bool>(throwOther));
    ADD_FAILURE() << "no error";
  } catch (const NotAStoreError& error) {
    EXPECT_EQ(error.code, 7);
  }
}

}  // namespace
}  // namespace orv
