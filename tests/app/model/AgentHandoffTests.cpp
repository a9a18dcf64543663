// The agent handoff copy, its verification and the agent-client connection, against a loopback broker
// double, a launcher script that accepts, and the profile store in the test's home folder.
#include "app/agents/AgentClientDescriptor.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using orv::test::runTask;

namespace orv {
namespace {

using test::keyOf;
using test::link;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = AgentHandoffVerificationStep::Kind;

// The launcher prints a single JSON line reporting present and brokerAccepted as true, which is
// the accepting answer the verifications in this file rely on.
constexpr const char* acceptingLauncher = "#!/bin/sh\necho '{\"present\":true,\"brokerAccepted\":true}'\n";

// Reduces a report to its step kinds in order, so a test can compare the sequence of checks
// without their details.
std::vector<Kind> kindsOf(const AgentHandoffVerificationReport& report) {
  std::vector<Kind> kinds;
  for (const AgentHandoffVerificationStep& step : report.steps) kinds.push_back(step.kind);
  return kinds;
}

// An empty report also counts as all passed, because the loop only returns false on a failing
// step.
bool allPassed(const AgentHandoffVerificationReport& report) {
  for (const AgentHandoffVerificationStep& step : report.steps) {
    if (!step.ok) return false;
  }
  return true;
}

// Finds a descriptor by id; an unknown id throws out_of_range carrying the id, so a misspelt id
// fails the test and no reference to a missing client is returned.
const AgentClientDescriptor& agentClient(const std::string& id) {
  for (const AgentClientDescriptor& client : AgentClientDescriptor::all()) {
    if (client.id == id) return client;
  }
  throw std::out_of_range(id);
}

class AgentHandoff : public test::ModelWithBroker {
 protected:
  // The broker double is held ready, the verifier gets short limits, the accepting launcher is
  // installed under the service root, and a key is stored for hermes-tolve-orv, so keyOf("hermes")
  // has a local profile.
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    // The launcher gets launcherLimit of 2000 ms and terminationGrace of 500 ms.
    fakes.handoffVerifier = {.launcherLimit = 2000ms, .terminationGrace = 500ms};
    // This installed path is what the wrapper falls back to whenever a reported launcher is not
    // used.
    installedLauncher = writeLauncher(fakes.identity.serviceRootURL / "script" / "orv-mcp-launch.sh");
    store().storeOrvane("orv_mk_0123456789abcdef", "hermes-tolve-orv");
  }

  // Mode 0755 lets the owner run the script and lets others read and run it.
  fs::path writeLauncher(const fs::path& at) {
    test::writeFile(at, acceptingLauncher);
    fs::permissions(at, fs::perms(0755));
    return at;
  }

  // Builds a store over the same state directory and the fakes' key backend, so a test can write
  // and read the profiles the model checks.
  LocalAgentProfileStore store() const { return LocalAgentProfileStore(stateDirectory(), *fakes.keyBackend); }

  // Gives the exact text a copy for this profile should put on the clipboard.
  std::string configText(const std::string& profile) { return model().makeAgentHandoffConfig(profile).clipboardText(); }

  fs::path installedLauncher;
};

// A stored key yields four checks in a fixed order that all pass; the copy then equals the
// generated config, and the created profile is set and verified.
TEST_F(AgentHandoff, AStoredKeyVerifiesWithFourPassingStepsAndCopies) {
  test::writable(model().masterKeys) = {keyOf("hermes")};
  // runTask drives the coroutine to completion before the assertions read the model.
  runTask(model().copyAgentHandoffConfig(keyOf("hermes")));

  const std::optional<AgentHandoffVerificationReport> report = model().lastAgentHandoffVerification();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(kindsOf(*report), (std::vector<Kind>{Kind::profilePresent, Kind::wrapperExecutable, Kind::brokerHealth,
                                                 Kind::readOnlySmoke}));
  EXPECT_TRUE(allPassed(*report)) << report->firstFailureDetail();
  EXPECT_EQ(report->firstFailureDetail(), "All handoff checks passed");
  EXPECT_EQ(report->profile, "hermes-tolve-orv");
  EXPECT_EQ(report->wrapperCommand, installedLauncher.string());
  EXPECT_EQ(report->profilePath, store().keyPath("hermes-tolve-orv"));
  EXPECT_EQ(report->brokerURL, fakes.identity.brokerURL);

  const std::string text = configText("hermes-tolve-orv");
  // Exactly one clipboard entry shows that the copy happened once.
  EXPECT_EQ(fakes.clipboard->texts, QStringList{QString::fromStdString(text)});
  // The byte count comes from std::string::size, so it counts UTF-8 bytes rather than characters.
  EXPECT_EQ(model().statusMessage(), "Agent handoff copied for hermes-tolve-orv (" + std::to_string(text.size()) +
                                         " bytes): local wrapper, local broker, no provider credentials copied");
  EXPECT_EQ(model().agentSetupCopySeq(), 1);
  EXPECT_EQ(model().lastAgentSetupCopyProfile(), "hermes-tolve-orv");
  EXPECT_EQ(model().createdMasterKeyProfile(), "hermes-tolve-orv");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_TRUE(model().agentHandoffVerified());
}

// readBack is what the fake clipboard returns when it is read back after the write; both a foreign
// text and no text count as a mismatch.
TEST_F(AgentHandoff, AReadBackThatDiffersCopiesNothing) {
  const std::optional<QString> readBacks[] = {QStringLiteral("another program's text"), std::nullopt};
  for (const std::optional<QString>& readBack : readBacks) {
    SCOPED_TRACE(readBack.value_or(QStringLiteral("<nothing>")).toStdString());
    fakes.clipboard->readBack = readBack;
    runTask(model().copyAgentHandoffConfig(keyOf("hermes")));
    EXPECT_EQ(model().statusMessage(), "Agent handoff copy could not be verified. Try copying again.");
    EXPECT_EQ(model().lastActionError(), "Agent handoff copy could not be verified. Try copying again.");
    // A copy that failed its read-back leaves the copy sequence at 0 and records no profile.
    EXPECT_EQ(model().agentSetupCopySeq(), 0);
    EXPECT_EQ(model().lastAgentSetupCopyProfile(), "");
  }
}

// SetUp stores only hermes-tolve-orv, so cursor-tolve-orv has no profile: the first check fails,
// the last is skipped, and nothing is copied.
TEST_F(AgentHandoff, AKeyWithoutAStoredProfileIsVerifiedAndNotCopied) {
  runTask(model().copyAgentHandoffConfig(keyOf("cursor")));
  const std::optional<AgentHandoffVerificationReport> report = model().agentHandoffVerification("cursor-tolve-orv");
  ASSERT_TRUE(report.has_value());
  // steps[0] is the profilePresent check, the first in the step order.
  EXPECT_FALSE(report->steps[0].ok);
  EXPECT_EQ(report->steps.back().detail, "Skipped until the local profile and wrapper are available");
  EXPECT_EQ(model().statusMessage(),
            "Local setup profile missing for cursor-tolve-orv. Recreate the agent key or "
            "save its one-time key before copying setup.");
  EXPECT_FALSE(model().createdMasterKeyProfileVerified());
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
}

TEST_F(AgentHandoff, ConnectingAnAgentAppVerifiesWhatTheBrokerBound) {
  // A real file, so the configWritten check in the first case finds what the answer names.
  const fs::path written = home / "cursor-mcp.json";
  test::writeFile(written, "{}");
  // configWritten appears only when the answer carries a configPath. Broker acceptance and config
  // existence both decide isError: an answer the broker did not accept keeps the success message
  // but is an error, and a missing config file turns the message into a review prompt.
  const struct {
    const char* name;
    JSON answer;
    std::vector<Kind> kinds;
    const char* message;
    bool isError;
  } cases[] = {
      {"written and accepted",
       {{"action", "written"},
        {"configPath", written.string()},
        {"profile", "hermes-tolve-orv"},
        {"brokerAccepted", true}},
       {Kind::profilePresent, Kind::wrapperExecutable, Kind::configWritten, Kind::brokerHealth, Kind::readOnlySmoke},
       "Caller-bound profile created and verified",
       false},
      {"no config path",
       {{"action", "unchanged"}, {"profile", "hermes-tolve-orv"}, {"brokerAccepted", true}, {"keyId", "mk_1"}},
       {Kind::profilePresent, Kind::wrapperExecutable, Kind::brokerHealth, Kind::readOnlySmoke},
       "Caller-bound profile created and verified",
       false},
      {"not accepted by the broker",
       {{"action", "written"}, {"profile", "hermes-tolve-orv"}, {"brokerAccepted", false}},
       {Kind::profilePresent, Kind::wrapperExecutable, Kind::brokerHealth, Kind::readOnlySmoke},
       "Caller-bound profile created and verified",
       true},
      {"config file missing",
       {{"action", "written"},
        {"configPath", (home / "gone.json").string()},
        {"profile", "hermes-tolve-orv"},
        {"brokerAccepted", true}},
       {Kind::profilePresent, Kind::wrapperExecutable, Kind::configWritten, Kind::brokerHealth, Kind::readOnlySmoke},
       "Caller-bound profile created; review verification",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets the connect answer and scripts a healthy service for the refresh that follows
    // the connect.
    broker.answer("POST /v1/agents/cursor/connect", 200, c.answer.dump());
    scriptRun(serviceStatus("ready", "listening"));
    const AgentClientSetupResult result = runTask(model().connectAgentApp(agentClient("cursor")));
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.isError, c.isError);
    // The result's action is taken from the broker answer, including "unchanged".
    EXPECT_EQ(result.action, c.answer["action"].get<std::string>());
    EXPECT_EQ(result.profile, "hermes-tolve-orv");
    ASSERT_TRUE(result.verification.has_value());
    EXPECT_EQ(kindsOf(*result.verification), c.kinds);
    // The report's configPath matches the result's in every case, including when both are absent.
    EXPECT_EQ(result.verification->configPath, result.configPath);
  }
  // Each connect sends exactly one request, so the route count equals the number of cases.
  EXPECT_EQ(broker.count("POST /v1/agents/cursor/connect"), std::size(cases));
}

// With no profile in the answer, nothing is verified, no refresh runs, and the error text is
// mirrored into both the status and lastActionError.
TEST_F(AgentHandoff, AConnectAnswerWithoutAProfileVerifiesNothing) {
  broker.answer("POST /v1/agents/codex/connect", 200, R"({"action":"written","brokerAccepted":true})");
  const AgentClientSetupResult result = runTask(model().connectAgentApp(agentClient("codex")));
  EXPECT_TRUE(result.isError);
  EXPECT_FALSE(result.message.empty());
  EXPECT_EQ(result.message, model().statusMessage());
  EXPECT_EQ(model().lastActionError(), result.message);
  EXPECT_FALSE(result.verification.has_value());
  EXPECT_FALSE(result.profile.has_value());
  EXPECT_FALSE(model().lastAgentHandoffVerification().has_value());
  EXPECT_TRUE(fakes.service->runs.empty()) << "no refresh";
}

// jetbrains is answered locally: an error result with every optional empty, no request sent, and
// the status left unchanged.
TEST_F(AgentHandoff, JetBrainsIsSetUpByHandAndSendsNothing) {
  const std::string before = model().statusMessage();
  const size_t sent = broker.requests().size();
  const AgentClientSetupResult result = runTask(model().connectAgentApp(agentClient("jetbrains")));
  EXPECT_EQ(result.message, "This agent requires a manual setup snippet.");
  EXPECT_TRUE(result.isError);
  EXPECT_FALSE(result.action || result.configPath || result.profile || result.verification);
  EXPECT_EQ(model().statusMessage(), before);
  EXPECT_EQ(broker.requests().size(), sent);
}

// The verified flag holds only for the active profile at the broker URL it was checked against,
// while the stored report stays retrievable by profile name.
TEST_F(AgentHandoff, VerifiedOnlyForTheActiveProfileAtTheCurrentBrokerURL) {
  test::writable(model().masterKeys) = {keyOf("hermes")};
  const std::optional<AgentHandoffVerificationReport> report = runTask(model().verifyActiveAgentHandoff());
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(model().statusMessage(),
            "Agent handoff verified for hermes-tolve-orv: wrapper, local profile, broker, and read-only smoke passed");
  EXPECT_TRUE(model().agentHandoffVerified());

  // Changing the URL turns the flag off without discarding the report.
  test::writable(model().brokerURL) = QUrl(QStringLiteral("http://127.0.0.1:1"));
  EXPECT_FALSE(model().agentHandoffVerified());
  EXPECT_EQ(model().agentHandoffVerification("hermes-tolve-orv"), report);

  test::writable(model().masterKeys) = {};
  // With no keys there is nothing to verify, so no report is returned and the status asks for a
  // key.
  EXPECT_FALSE(runTask(model().verifyActiveAgentHandoff()).has_value());
  EXPECT_EQ(model().statusMessage(), "Create an agent key before verifying the handoff");
  // The new address started a refresh; it ends before the model goes.
  EXPECT_TRUE(test::waitUntil([&] { return !model().isRefreshing(); }));
}

// ready() puts every condition in its passing state and each case changes one of them.
// needsApproval still counts as ready, timedOut does not even when health is fine, and a required
// session passes only when a session id is held.
TEST_F(AgentHandoff, BaseReadinessAndTheActiveProfile) {
  const ConnectionSummary linked = link("github", "a");
  const auto ready = [&] {
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
    test::writable(model().localServiceStatus) = serviceStatus("ready", "listening");
    test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::idle;
    test::writable(model().operatorStatus) = test::operatorStatusRecord(false, "local-file");
    test::writable(model().operatorSessionID) = "";
    test::writable(model().connections) = {linked};
    test::writable(model().masterKeys) = {keyOf("hermes")};
  };
  const struct {
    const char* name;
    std::function<void()> change;
    bool baseReady;
  } cases[] = {
      {"everything in place", [] {}, true},
      {"needs approval",
       [&] { test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::needsApproval; }, true},
      {"timed out though healthy",
       [&] { test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::timedOut; }, false},
      {"failed", [&] { test::writable(model().localServiceStartPhase) = LocalServiceStartPhase::failed("x"); }, false},
      {"unverified broker", [&] { test::writable(model().brokerIdentityVerified) = false; }, false},
      {"session required, none held",
       [&] { test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file"); }, false},
      {"session required and held",
       [&] {
         test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
         test::writable(model().operatorSessionID) = "s";
       },
       true},
      {"no connected account", [&] { test::writable(model().connections) = {}; }, false},
      {"no active key", [&] { test::writable(model().masterKeys) = {}; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting before each change keeps the cases from piling up.
    ready();
    c.change();
    EXPECT_EQ(model().agentHandoffBaseReady(), c.baseReady);
  }

  // The active profile comes from the key list when it gives a usable name, otherwise from a
  // non-empty created profile, otherwise it is agent-tolve-orv.
  const struct {
    std::vector<MasterKeySummary> keys;
    std::string created;
    std::string active;
  } profiles[] = {
      {{keyOf("hermes-tolve-orv")}, "x", "hermes-tolve-orv"},
      {{keyOf(std::string(60, 'a'))}, "x", "agent-tolve-orv"},
      {{}, "cursor-tolve-orv", "cursor-tolve-orv"},
      {{}, "", "agent-tolve-orv"},
  };
  for (const auto& p : profiles) {
    test::writable(model().masterKeys) = p.keys;
    // createdMasterKeyProfile is assigned directly, without test::writable.
    model().createdMasterKeyProfile = p.created;
    EXPECT_EQ(model().activeAgentHandoffProfile(), p.active);
  }
}

// --- Guards on what the handoff runs and copies

TEST_F(AgentHandoff, ThePosturesLauncherCountsOnlyFromAVerifiedBrokerAndUnchangedBySanitizing) {
  // A second accepting launcher outside the service root. It is used only when the broker is
  // verified and the reported text, once trimmed, needs no sanitizing; ";id", "$HOME", blank or
  // absent values fall back to the installed launcher.
  const fs::path reported = writeLauncher(home / "reported" / "orv-mcp-launch.sh");
  const struct {
    const char* name;
    bool verified;
    std::optional<std::string> posture;
    std::string used;
  } cases[] = {
      {"verified broker", true, reported.string(), reported.string()},
      {"verified broker, blanks around", true, "  " + reported.string() + "\n", reported.string()},
      {"unverified broker", false, reported.string(), installedLauncher.string()},
      {"changed by the sanitizer", true, reported.string() + ";id", installedLauncher.string()},
      {"shell expansion", true, "$HOME/orv-mcp-launch.sh", installedLauncher.string()},
      {"blank", true, "  ", installedLauncher.string()},
      {"none", true, std::nullopt, installedLauncher.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalPosture posture;
    posture.wrapperCommand = c.posture;
    // The posture is replaced whole in each case, so no earlier wrapper value remains.
    test::writable(model().localPosture) = posture;
    test::writable(model().brokerIdentityVerified) = c.verified;
    // The config and the verification must agree on the wrapper, and both launchers accept, so
    // every check passes.
    EXPECT_EQ(model().makeAgentHandoffConfig("hermes-tolve-orv").wrapperCommand(), c.used);
    const AgentHandoffVerificationReport report = runTask(model().verifyAgentHandoff("hermes-tolve-orv"));
    EXPECT_EQ(report.wrapperCommand, c.used);
    EXPECT_TRUE(allPassed(report)) << report.firstFailureDetail();
  }
}

TEST_F(AgentHandoff, AnUnsavedOneTimeKeyKeepsItsProfile) {
  // While an unsaved one-time key is held, copying another key's handoff leaves the created
  // profile and its unverified flag alone.
  test::internals(model()).holdCreatedMasterKey("orv_mk_not_saved_yet");
  model().createdMasterKeyProfile = "cursor-tolve-orv";
  test::writable(model().createdMasterKeyProfileVerified) = false;
  runTask(model().copyAgentHandoffConfig(keyOf("hermes")));
  EXPECT_EQ(model().createdMasterKeyProfile(), "cursor-tolve-orv");
  EXPECT_FALSE(model().createdMasterKeyProfileVerified());
  EXPECT_EQ(model().agentSetupCopySeq(), 1) << "the key's own handoff is still copied";

  // Holding an empty key means no key is held, so the next copy adopts hermes-tolve-orv and
  // verifies it.
  test::internals(model()).holdCreatedMasterKey("");
  runTask(model().copyAgentHandoffConfig(keyOf("hermes")));
  EXPECT_EQ(model().createdMasterKeyProfile(), "hermes-tolve-orv");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());
}

TEST_F(AgentHandoff, ACreatedKeyProfileNameIsCheckedByTheStoreBeforeCopying) {
  // The fallback profile is stored too: a name that breaks the rule must not reach its setup.
  store().storeOrvane("orv_mk_fedcba9876543210", "agent-tolve-orv");
  const struct {
    // A name with a space fails the store's check and copies nothing; an empty name copies nothing
    // and leaves the flag set; a name padded with whitespace is trimmed and copied.
    const char* profile;
    bool copies;
    bool verifiedAfter;
  } cases[] = {
      {"my profile", false, false},
      // Not looked up at all: the flag stays, and still nothing is copied.
      {"", false, true},
      {" hermes-tolve-orv\n", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    // Clearing first makes each case count only its own copies.
    fakes.clipboard->texts.clear();
    model().createdMasterKeyProfile = c.profile;
    // The flag is set before each case so a case that clears it is seen.
    test::writable(model().createdMasterKeyProfileVerified) = true;
    runTask(model().copyCreatedAgentHandoffConfig());
    EXPECT_EQ(fakes.clipboard->texts.size(), c.copies ? 1 : 0);
    if (c.copies) {
      EXPECT_EQ(fakes.clipboard->texts.value(0).toStdString(), configText("hermes-tolve-orv"));
      EXPECT_EQ(model().lastAgentSetupCopyProfile(), "hermes-tolve-orv");
    } else {
      EXPECT_EQ(model().statusMessage(), "Save the local setup profile before copying agent setup");
    }
    EXPECT_EQ(model().createdMasterKeyProfileVerified(), c.verifiedAfter);
    EXPECT_TRUE(model().runningActions().empty());
  }
}

}  // namespace
}  // namespace orv
