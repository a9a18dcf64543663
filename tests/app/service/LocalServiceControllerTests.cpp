/*
 * Runs LocalServiceController against real node processes started from small generated scripts,
 * and checks the command line, working folder and environment it builds, how it picks the status
 * record out of mixed output, and which error kind it gives for bad exits, unreadable output,
 * time-outs and preparation failures. Each script is scriptPrelude followed by a test's body. The
 * prelude writes argv, cwd and env to the file named by ORV_TEST_RECORD, so a test can see what
 * the child was given. FakePreparation supplies the service root, the node invocation and the
 * folder removals, and logs each preparation and removal in order, so the reset tests can check
 * the uninstall, remove, install sequence and where a refusal stops it.
 */
#include "app/service/LocalServiceControlError.h"
#include "app/service/LocalServiceController.h"
#include "core/QaHarnessServicePolicy.h"
#include "support/JSON.h"
#include "tests/support/InMemoryPreferences.h"
#include "tests/support/RunTask.h"
#include "tests/support/RuntimeIdentities.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTime.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <fstream>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

using namespace std::chrono_literals;
using Kind = LocalServiceControlError::Kind;
namespace fs = std::filesystem;

// SetUp skips every test when this path is not executable, so the suite needs node at this fixed
// path; a node found only on PATH is not used.
const fs::path machineNode = "/usr/bin/node";

// Prepended to every fake service script: it records how it was started, and `status()` prints a
// record the controller accepts.
const char* const scriptPrelude = R"JS(
import fs from 'node:fs';
import { spawn } from 'node:child_process';
const word = process.argv[process.argv.length - 1];
if (process.env.ORV_TEST_RECORD) {
  fs.writeFileSync(process.env.ORV_TEST_RECORD,
    JSON.stringify({ argv: process.argv.slice(1), cwd: process.cwd(), env: process.env }));
}
const out = (text) => fs.writeSync(1, text);
const status = (extra = {}) => JSON.stringify({ status: 'ready', launchAgent: 'loaded', broker: 'listening',
  dashboardUrl: 'http://127.0.0.1:47382', stateDir: '/s', logDir: '/l', ...extra });
const spawnHolder = (pidFile, ignoreTerm) => {
  const child = spawn('/bin/sh', ['-c', (ignoreTerm ? 'trap "" TERM; ' : '') + 'exec sleep 30'], { stdio: 'inherit' });
  fs.writeFileSync(pidFile, String(child.pid));
  child.unref();
};
)JS";

// The preparation as the tests want it: a temporary service folder, the machine's node, chosen
// answers for the environment's inputs, and removals that really delete but can be made to refuse.
class FakePreparation final : public LocalServicePreparation {
 public:
  // SetUp points this at a subfolder of the test's temporary folder, and prepareServiceRoot
  // returns it unchanged for every command.
  fs::path serviceRoot;
  std::string script;  // written into the root whenever it is missing, as a copy of the package would be
  // Defaults to the machine's node with no extra arguments; tests replace it to start through
  // /usr/bin/env or to name a binary that does not exist.
  NodeInvocation node{machineNode, {}};
  bool packaged = false;
  bool legacy = false;
  std::string trusted;
  // When set, removing exactly this path throws commandFailed before the path is recorded or
  // deleted, so removed lists only the removals that came before it.
  std::optional<fs::path> refuseRemoving;
  // When set, prepareServiceRoot throws this kind right after logging the command word, so no
  // script is written and no process starts.
  std::optional<LocalServiceControlError::Kind> prepareFailure;

  // Command words in call order; a word is logged even when its preparation then throws.
  std::vector<std::string> prepared;
  std::vector<fs::path> removed;

  fs::path prepareServiceRoot(LocalServiceCommand command) override {
    prepared.emplace_back(commandWord(command));
    if (prepareFailure) throw LocalServiceControlError(*prepareFailure);
    // The script is written only when missing, so a test that changes the body between runs must
    // delete the root first, as the loops over cases do.
    if (!fs::exists(serviceRoot / "scripts" / "local-service.mjs")) {
      test::writeFile(serviceRoot / "scripts" / "local-service.mjs", script);
    }
    return serviceRoot;
  }
  NodeInvocation resolveNode(const fs::path&) override { return node; }
  bool isPackagedServiceRoot(const fs::path&) override { return packaged; }
  bool usesLegacyKeychainMode() override { return legacy; }
  std::string trustedAppPaths() override { return trusted; }
  // The refusal check comes before push_back, so removed holds only the paths that were actually
  // deleted.
  void removeORVOwnedTarget(const fs::path& target) override {
    if (refuseRemoving == target) throw LocalServiceControlError(Kind::commandFailed);
    removed.push_back(target);
    fs::remove_all(target);
  }
};

// Signal 0 sends nothing and only asks whether the pid exists, which stays true for an unreaped
// zombie. The stat line's state letter follows the ") " that ends the command name, and rfind is
// used because the name itself may contain ')'. For "123 (sleep) Z 1 ...", close is the ')' and
// substr(close + 2, 1) is "Z". If the stat file cannot be read, line stays empty, close is npos,
// and the process counts as gone.
bool processIsGone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  // An orphan that nobody has reaped yet is dead all the same.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// Polls every 20 ms for two seconds, stretched by realWait, then checks once more, so a process
// that ends just at the deadline still counts as gone.
bool waitUntilGone(pid_t pid) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < test::realWait(std::chrono::seconds(2)).count()) {
    if (processIsGone(pid)) return true;
    QThread::msleep(20);
  }
  return processIsGone(pid);
}

// Each test gets a fresh temporary folder that holds the home folder, the record file, the service
// root and a bundle layout, plus its own preferences and FakePreparation.
class LocalServiceControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp stops the test before its body runs.
    if (::access(machineNode.c_str(), X_OK) != 0) GTEST_SKIP() << "needs node at " << machineNode;
    preparation->serviceRoot = folder / "service";
    bundle.bundleURL = folder / "Orvane.app";
    bundle.resourcesURL = bundle.bundleURL / "Contents" / "Resources";
    bundle.executablePath = bundle.bundleURL / "Contents" / "MacOS" / "Orvane";
    // The child gets only the variables the controller passes on from this map, so tests add
    // entries such as HOLDER_PID before they run. ORV_TEST_RECORD makes the prelude write the
    // record file.
    environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}, {"ORV_TEST_RECORD", record.string()}};
  }

  // The prelude always comes first, so a body can use out, status, spawnHolder and word without
  // declaring them.
  void useScript(std::string_view body) { preparation->script = std::string(scriptPrelude) + std::string(body); }

  // The lambda holds a copy of the map taken when controller() is called, so later edits to
  // environment do not reach a controller that already exists.
  LocalServiceController controller(LocalServiceControllerSettings settings = {}) {
    const EnvironmentMap inherited = environment;
    return LocalServiceController(
        identity, bundle, preferences, preparation, [inherited] { return inherited; }, settings);
  }

  // Builds a new controller for each call and blocks on its task through runTask.
  LocalServiceStatus run(LocalServiceCommand command, std::optional<double> timeout = std::nullopt) {
    return test::runTask(controller().run(command, timeout));
  }

  // Runs and expects the controller's error of `kind`; answers its payload.
  std::string runFailing(LocalServiceCommand command, Kind kind, std::optional<double> timeout = std::nullopt) {
    // Also checks that what() is the description of the kind, so callers only compare the payload.
    // A run that succeeds falls through to ADD_FAILURE and returns an empty payload.
    try {
      run(command, timeout);
    } catch (const LocalServiceControlError& error) {
      EXPECT_EQ(error.kind(), kind);
      EXPECT_STREQ(error.what(), LocalServiceControlError::description(kind).data());
      return error.payload();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
  }

  // Parses the record the prelude wrote; every run overwrites it, so it describes the latest run.
  nlohmann::json recorded() const { return parseJSON(test::readFile(record)); }

  test::TemporaryFolder folder;
  fs::path home = folder / "home";
  fs::path record = folder / "record.json";
  ORVRuntimeIdentity identity = test::identityFor(ORVRuntimeLane::development, folder / "home");
  platform::BundleDescription bundle;
  std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
  std::shared_ptr<FakePreparation> preparation = std::make_shared<FakePreparation>();
  EnvironmentMap environment;
};

// 300000 bytes go to each of stderr and stdout before any record, far more than a pipe holds, so
// both streams must be read while the script runs or it never finishes. After that come a stray
// brace, a full status with a brace and a quote inside strings, and a later object that lacks the
// status field. The expected buildId "first" shows that the later object is not taken as the
// record.
TEST_F(LocalServiceControllerTest, RunsTheScriptAndReadsTheLastStatusOutOfNoisyOutput) {
  // Far more than a pipe holds on both streams before the record: both must be read while it runs.
  useScript(R"JS(
    fs.writeSync(2, 'e'.repeat(300000));
    out('x'.repeat(300000) + '\nstarting "service\n{progress}\n');
    out(status({ buildId: 'first', lastErrorSummary: 'brace } and quote \" inside' }) + '\nlog line\n');
    out(JSON.stringify({ launchAgent: 'loaded', broker: 'listening' }) + '\n');
  )JS");
  const LocalServiceStatus status = run(LocalServiceCommand::status);
  EXPECT_EQ(status.buildId, "first");
  EXPECT_EQ(status.lastErrorSummary, "brace } and quote \" inside");

  const auto how = recorded();
  // The prelude drops argv[0], so the recorded arguments are the script path under the service
  // root followed by the command word.
  const std::vector<std::string> expectedArguments{(folder / "service/scripts/local-service.mjs").string(), "status"};
  EXPECT_EQ(how["argv"].get<std::vector<std::string>>(), expectedArguments);
  EXPECT_EQ(how["cwd"], (folder / "service").string());
  EXPECT_EQ(preparation->prepared, std::vector<std::string>{"status"});
}

// Each case empties the service root so the new body gets written. A non-zero exit or SIGKILL is
// commandFailed even after a valid status was printed, and the payload is empty. Output with no
// acceptable record is invalidStatus, and its payload is the raw output, except in the
// bytes-0xff-0xfe case, where the expected payload is empty. An object with only a status field is
// rejected.
TEST_F(LocalServiceControllerTest, ExitStatusAndUnreadableOutput) {
  const struct {
    const char* body;
    Kind kind;
    std::string payload;
  } cases[] = {
      {"out(status()); process.exit(1);", Kind::commandFailed, ""},
      {"out(status()); process.kill(process.pid, 'SIGKILL');", Kind::commandFailed, ""},
      {"out('hello {\\n');", Kind::invalidStatus, "hello {\n"},
      {"", Kind::invalidStatus, ""},
      {"out(Buffer.from([0xff, 0xfe])); out(status());", Kind::invalidStatus, ""},
      {"out(JSON.stringify({ status: 'ready' }));", Kind::invalidStatus, "{\"status\":\"ready\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fs::remove_all(preparation->serviceRoot);
    useScript(c.body);
    EXPECT_EQ(runFailing(LocalServiceCommand::install, c.kind), c.payload);
  }
}

TEST_F(LocalServiceControllerTest, TimeOutStopsTheScriptAndEverythingItStarted) {
  // Both the script and its child ignore SIGTERM: only the kill of the whole group after the grace
  // ends them.
  useScript(R"JS(
    process.on('SIGTERM', () => {});
    spawnHolder(process.env.HOLDER_PID, true);
    fs.writeFileSync(process.env.SCRIPT_PID, String(process.pid));
    out('working\n');
    setInterval(() => {}, 1000);
  )JS");
  // The pid files let the test check afterwards that both processes ended, since the test has no
  // other way to learn the child's pid.
  environment["HOLDER_PID"] = (folder / "holder.pid").string();
  environment["SCRIPT_PID"] = (folder / "script.pid").string();

  // Long enough for node to start and write its pid on a busy machine.
  const qint64 timeoutMs = test::realWait(std::chrono::seconds(4)).count();
  QElapsedTimer clock;
  clock.start();
  // The time-out is given in seconds, so an unscaled 4000 ms becomes 4.0. A timedOut error carries
  // the command word as its payload.
  EXPECT_EQ(runFailing(LocalServiceCommand::install, Kind::timedOut, static_cast<double>(timeoutMs) / 1000), "install");
  const qint64 elapsed = clock.elapsed();
  // The time-out, then half a second's grace before the kill; Qt's coarse timers may fire up to 5% early.
  EXPECT_GE(elapsed, timeoutMs * 95 / 100 + 500 - 50);
  // If realWait leaves its values unscaled, elapsed must fall between 4000 * 95 / 100 + 500 - 50 =
  // 4250 ms and 4000 + 500 + 1500 = 6000 ms.
  EXPECT_LT(elapsed, timeoutMs + 500 + test::realWait(std::chrono::milliseconds(1500)).count());
  EXPECT_TRUE(waitUntilGone(std::stoi(test::readFile(folder / "script.pid"))));
  EXPECT_TRUE(waitUntilGone(std::stoi(test::readFile(folder / "holder.pid"))));
}

// The holder inherits stdout and stderr and sleeps for 30 s, so the pipes stay open after the
// script exits. The run must end on the script's exit within three seconds instead of waiting for
// end of file on the pipes.
TEST_F(LocalServiceControllerTest, ABackgroundChildHoldingThePipesDoesNotHoldTheRun) {
  useScript(R"JS(
    out('x'.repeat(60000) + status({ buildId: 'done' }) + '\n');
    spawnHolder(process.env.HOLDER_PID, false);
  )JS");
  environment["HOLDER_PID"] = (folder / "holder.pid").string();

  QElapsedTimer clock;
  clock.start();
  const LocalServiceStatus status = run(LocalServiceCommand::status);
  EXPECT_LT(clock.elapsed(), test::realWait(std::chrono::seconds(3)).count());
  EXPECT_EQ(status.buildId, "done");
  // The script's child is left alone after a clean exit: the service may well have started it.
  const pid_t holder = std::stoi(test::readFile(folder / "holder.pid"));
  EXPECT_FALSE(processIsGone(holder));
  ::kill(holder, SIGKILL);
}

// An entry under QaHarnessServicePolicy::infoKey in the bundle's info dictionary makes both run
// and reset refuse before prepareServiceRoot is ever called, so no service root is created and
// nothing is removed.
TEST_F(LocalServiceControllerTest, QaHarnessRefusesBeforeAnyPreparation) {
  bundle.infoDictionary[std::string(QaHarnessServicePolicy::infoKey)] = "read-only-first-run-smoke-v1";
  useScript("out(status());");
  runFailing(LocalServiceCommand::status, Kind::qaHarnessReadOnly);
  // Only the error type is checked for the reset; its kind is not.
  EXPECT_THROW(test::runTask(controller().resetLocalVaultState()), LocalServiceControlError);
  EXPECT_TRUE(preparation->prepared.empty());
  EXPECT_TRUE(preparation->removed.empty());
  EXPECT_FALSE(fs::exists(preparation->serviceRoot));
}

// A failed preparation keeps its own kind, while a node path that does not exist raises
// LocalServiceLaunchError instead. In both cases no record file exists, so the script never
// started.
TEST_F(LocalServiceControllerTest, PreparationAndLaunchFailuresEndTheRunWithoutAProcess) {
  useScript("out(status());");
  preparation->prepareFailure = Kind::missingServiceBundle;
  runFailing(LocalServiceCommand::install, Kind::missingServiceBundle);
  EXPECT_FALSE(fs::exists(record));

  preparation->prepareFailure.reset();
  preparation->node = NodeInvocation{folder / "no-such-node", {}};
  EXPECT_THROW(run(LocalServiceCommand::status), LocalServiceLaunchError);
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(LocalServiceControllerTest, EnvPrefixAndTheChildsEnvironment) {
  useScript("out(status());");
  // Started through /usr/bin/env, node is found on the search path the run builds.
  preparation->node = NodeInvocation{"/usr/bin/env", {"node"}};
  preparation->trusted = "/x/script/orv-mcp-launch.sh";
  environment["TARNLINK_BOUND_PROFILE_SIGNER_PATH"] = "/elsewhere/signer";
  environment["TARNLINK_OPERATOR_SEALED"] = "1";
  preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  const fs::path signer = bundle.resourcesURL / "bin" / "orv-pop-signer";
  test::writeFile(signer, "#!/bin/sh\n");

  // The signer is run once without execute permission and once with it. Not executable, the signer
  // variable is dropped entirely rather than left at the inherited /elsewhere/signer. Executable,
  // it points at the bundled file.
  for (const bool executable : {false, true}) {
    SCOPED_TRACE(executable ? "executable signer" : "signer not executable");
    fs::permissions(signer, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    run(LocalServiceCommand::status);
    const auto how = recorded();
    EXPECT_EQ(how["argv"][1], "status");
    // env is the child's whole process.env, so these checks also catch inherited variables that
    // the run must remove, such as the sealed flag here despite the preference being on.
    const auto& env = how["env"];
    EXPECT_EQ(env.value("ORV_RUNTIME_LANE", ""), "development");
    EXPECT_EQ(env.value("TARNLINK_STATE_DIR", ""), (home / ".orvane-dev/state").string());
    EXPECT_EQ(env.value("TARNLINK_TRUSTED_APP_PATHS", ""), "/x/script/orv-mcp-launch.sh");
    EXPECT_EQ(env.value("TARNLINK_KEYCHAIN_MODE", ""), "file");
    EXPECT_FALSE(env.contains("TARNLINK_OPERATOR_SEALED"));
    EXPECT_EQ(env.value("PATH", ""),
              (bundle.resourcesURL / "bin").string() +
                  ":/opt/homebrew/bin:/usr/local/bin:/Applications/Codex.app/Contents/Resources:/usr/bin:/bin:/usr/"
                  "bin:/bin");
    if (executable) {
      EXPECT_EQ(env.value("TARNLINK_BOUND_PROFILE_SIGNER_PATH", ""), signer.string());
    } else {
      EXPECT_FALSE(env.contains("TARNLINK_BOUND_PROFILE_SIGNER_PATH"));
    }
  }
}

// In the production lane with the preference on, the sealed flag is passed as "1", the inherited
// signer path is kept, a packaged root adds the skip-build variable, and with legacy mode on the
// inherited keychain mode is kept.
TEST_F(LocalServiceControllerTest, ProductionPassesSealedUnlockAndItsOwnSigner) {
  identity = test::identityFor(ORVRuntimeLane::production, home);
  useScript("out(status());");
  environment["TARNLINK_BOUND_PROFILE_SIGNER_PATH"] = "/elsewhere/signer";
  preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  preparation->packaged = true;
  preparation->legacy = true;
  environment["TARNLINK_KEYCHAIN_MODE"] = "keychain";
  run(LocalServiceCommand::status);
  const auto env = recorded()["env"];
  EXPECT_EQ(env.value("TARNLINK_OPERATOR_SEALED", ""), "1");
  EXPECT_EQ(env.value("TARNLINK_BOUND_PROFILE_SIGNER_PATH", ""), "/elsewhere/signer");
  EXPECT_EQ(env.value("ORV_SKIP_SERVICE_BUILD", ""), "1");
  EXPECT_EQ(env.value("TARNLINK_KEYCHAIN_MODE", ""), "keychain");
  EXPECT_EQ(env.value("ORV_BROKER_PORT", ""), "47381");
}

// In both cases the uninstall ends badly, by exiting 3 or by running past the time-out, yet the
// reset goes on. It removes the state, log and service roots in that order, then runs install, and
// returns install's status.
TEST_F(LocalServiceControllerTest, ResetDeletesTheServiceFoldersAndInstallsEvenWhenUninstallFails) {
  const struct {
    const char* name;
    const char* uninstall;
  } cases[] = {
      {"uninstall fails", "process.exit(3);"},
      {"uninstall times out", "setInterval(() => {}, 1000);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    preparation->prepared.clear();
    preparation->removed.clear();
    fs::remove_all(preparation->serviceRoot);
    // The scripts echo the command word as buildId, so the returned status shows which run
    // produced it: "install" here.
    useScript(std::string("if (word === 'uninstall') {") + c.uninstall + "} else { out(status({ buildId: word })); }");
    for (const fs::path& folderToReset : {identity.stateRootURL, identity.logDirectoryURL}) {
      test::writeFile(folderToReset / "left-over", "x");
    }
    LocalServiceControllerSettings settings;
    // Short for the uninstall that never ends, long enough for the install on a busy machine.
    settings.defaultTimeoutOverride = test::realWait(4s);
    const LocalServiceStatus status = test::runTask(controller(settings).resetLocalVaultState());
    EXPECT_EQ(status.buildId, "install");
    EXPECT_EQ(preparation->prepared, (std::vector<std::string>{"uninstall", "install"}));
    EXPECT_EQ(preparation->removed,
              (std::vector<fs::path>{identity.stateRootURL, identity.logDirectoryURL, identity.serviceRootURL}));
    EXPECT_FALSE(fs::exists(identity.stateRootURL));
    EXPECT_FALSE(fs::exists(identity.logDirectoryURL));
  }
}

// The log folder's removal is refused. The state root, removed first, is already gone, the error
// is commandFailed, the service root is never removed and install is never prepared.
TEST_F(LocalServiceControllerTest, ResetStopsAtTheFirstRefusedRemoval) {
  useScript("out(status({ buildId: word }));");
  preparation->refuseRemoving = identity.logDirectoryURL;
  try {
    test::runTask(controller().resetLocalVaultState());
    ADD_FAILURE() << "the reset did not fail";
  } catch (const LocalServiceControlError& error) {
    EXPECT_EQ(error.kind(), Kind::commandFailed);
  }
  EXPECT_EQ(preparation->removed, std::vector<fs::path>{identity.stateRootURL});
  EXPECT_EQ(preparation->prepared, std::vector<std::string>{"uninstall"});
}

// The install run answers only once `release` exists, which is written when the status run has
// answered: had either run waited for the other, neither would ever answer.
QCoro::Task<std::vector<std::string>> runTogether(const LocalServiceController& controller, fs::path release) {
  // Both runs are requested before either is awaited, so they are in progress together.
  auto slow = controller.run(LocalServiceCommand::install);
  auto quick = controller.run(LocalServiceCommand::status);
  std::vector<std::string> order;
  // The status run is awaited first and must answer while the install run is still waiting.
  order.push_back(*(co_await std::move(quick)).buildId);
  // Creating this file is what lets the install script print its status.
  test::writeFile(release, "go");
  order.push_back(*(co_await std::move(slow)).buildId);
  co_return order;
}

// The install script checks for RELEASE every 20 ms. The order {"quick", "slow"} is only possible
// if status answered while install was still running.
TEST_F(LocalServiceControllerTest, RunsInProgressAtOnceDoNotWaitForEachOther) {
  useScript(R"JS(
    if (word === 'install') {
      const waiting = setInterval(() => {
        if (!fs.existsSync(process.env.RELEASE)) return;
        clearInterval(waiting);
        out(status({ buildId: 'slow' }));
      }, 20);
    } else out(status({ buildId: 'quick' }));
  )JS");
  environment["RELEASE"] = (folder / "release").string();
  // A single controller makes both runs, so the check covers concurrent runs on one instance.
  const LocalServiceController both = controller();
  EXPECT_EQ(test::runTask(runTogether(both, folder / "release")), (std::vector<std::string>{"quick", "slow"}));
}

}  // namespace
}  // namespace orv
