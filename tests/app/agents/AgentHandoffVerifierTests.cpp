#include "app/agents/AgentHandoffVerifier.h"
#include "app/agents/WrapperCheckPayload.h"
#include "tests/support/BrokerDouble.h"
#include "tests/support/RunTask.h"
#include "tests/support/RuntimeIdentities.h"
#include "tests/support/TemporaryFolder.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::runTask;
namespace Verifier = AgentHandoffVerifier;

// Short limits, so the runs that time out end quickly.
constexpr AgentHandoffVerifierSettings shortLimits{.launcherLimit = 1000ms, .terminationGrace = 500ms};

// --- The launcher's answer

TEST(WrapperCheckPayload, OnlyOneWellTypedObjectIsReadable) {
  const struct {
    const char* output;
    std::optional<WrapperCheckPayload> payload;
  } cases[] = {
      {"", std::nullopt},
      {" \n\t", std::nullopt},
      {"{}", WrapperCheckPayload{}},
      {"\n  {\"present\":true,\"brokerAccepted\":false,\"status\":\"denied\",\"extra\":[1]}\n",
       WrapperCheckPayload{.present = true, .brokerAccepted = false, .status = "denied"}},
      {"{\"hint\":\"h\",\"reason\":null}", WrapperCheckPayload{.hint = "h"}},
      {"starting launcher\n{}", std::nullopt},
      {"{} {}", std::nullopt},
      {"{\"present\":\"yes\"}", std::nullopt},
      {"{\"brokerAccepted\":1}", std::nullopt},
      {"{\"status\":7}", std::nullopt},
      {"[{}]", std::nullopt},
      {"true", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapperCheckPayload::decode(c.output), c.payload) << c.output;
}

// --- Single checks

class VerifierTest : public ::testing::Test {
 protected:
  // A small launcher script: a shell body, executable.
  fs::path launcher(const std::string& name, const std::string& body, fs::perms mode = fs::perms(0755)) {
    const fs::path path = folder / name;
    test::writeFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, mode);
    return path;
  }

  Verifier::SmokeInspection smoke(const std::string& command, EnvironmentMap environment = {{"PATH", "/usr/bin:/bin"}},
                                  bool canRun = true) {
    return runTask(Verifier::runWrapperCheck(command, "hermes-tolve-orv", "http://127.0.0.1:47382",
                                             (folder / "state").string(), "development", canRun, std::move(environment),
                                             shortLimits));
  }

  test::TemporaryFolder folder;
};

TEST_F(VerifierTest, WrapperAndConfigChecks) {
  const fs::path executable = launcher("run.sh", "exit 0");
  const fs::path readable = launcher("plain.sh", "exit 0", fs::perms(0644));
  const struct {
    std::string command;
    bool ok;
    std::string detail;
  } cases[] = {
      {"orv-mcp-launch.sh", true,
       "Using PATH wrapper command orv-mcp-launch.sh; the read-only smoke will prove whether it launches."},
      {executable.string(), true, "Executable wrapper at " + executable.string()},
      {readable.string(), false, "Wrapper found but is not executable: " + readable.string()},
      {(folder / "missing.sh").string(), false, "Wrapper not readable at " + (folder / "missing.sh").string()},
  };
  for (const auto& c : cases) {
    const Verifier::WrapperInspection inspection = Verifier::inspectWrapper(c.command);
    EXPECT_EQ(inspection.step, (AgentHandoffVerificationStep{AgentHandoffVerificationStep::Kind::wrapperExecutable,
                                                             c.ok, "Wrapper", c.detail}));
    EXPECT_EQ(inspection.canExecute, c.ok);
  }

  const std::string config = (folder / "mcp.json").string();
  EXPECT_EQ(Verifier::inspectConfig(config).detail, "Config file was not found at " + config);
  test::writeFile(config, "");
  const AgentHandoffVerificationStep present = Verifier::inspectConfig(config);
  EXPECT_TRUE(present.ok);
  EXPECT_EQ(present.title, "Config file");
  EXPECT_EQ(present.detail, "ORV MCP config is present at " + config);
}

TEST_F(VerifierTest, ProfileCheckAnswersWithTheKeyPathOrTheStoresRefusal) {
  const fs::path state = folder / "state";
  const LocalAgentProfileStore store(state);
  store.storeOrvane("orv_mk_0123456789abcdef", "hermes-tolve-orv");
  const fs::path profiles = folder / "profiles";
  const std::string keyPath = store.keyPath("hermes-tolve-orv");

  Verifier::ProfileInspection found = runTask(Verifier::inspectProfile("hermes-tolve-orv", store, profiles));
  EXPECT_TRUE(found.step.ok);
  EXPECT_EQ(found.step.detail, "Owner-only setup profile exists at " + keyPath);
  EXPECT_EQ(found.keyPath, keyPath);

  Verifier::ProfileInspection missing = runTask(Verifier::inspectProfile("cursor-tolve-orv", store, profiles));
  EXPECT_FALSE(missing.step.ok);
  EXPECT_EQ(missing.step.detail, "No local setup profile found at " + store.keyPath("cursor-tolve-orv"));

  Verifier::ProfileInspection refused = runTask(Verifier::inspectProfile("my profile", store, profiles));
  EXPECT_FALSE(refused.step.ok);
  EXPECT_EQ(refused.step.detail,
            "Agent profile must be 1-64 characters using letters, numbers, dot, underscore, colon, or dash");
  EXPECT_EQ(refused.keyPath, (profiles / "my profile.key").string());
}

TEST(AgentHandoffVerifier, LoopbackRule) {
  const struct {
    const char* url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:47382", true},
      {"https://localhost", true},
      {"http://LocalHost:1/x", true},
      {"http://[::1]:47382", true},
      {"ftp://127.0.0.1", true},
      {"http://127.0.0.2:47382", false},
      {"http://example.com", false},
      {"http://127.0.0.1.nip.io", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Verifier::isLoopback(c.url), c.loopback) << c.url;
}

TEST(AgentHandoffVerifier, BrokerCheckProbesOnlyLoopbackAndJudgesTheAnswer) {
  test::BrokerDouble broker;
  const std::string url = "http://127.0.0.1:" + std::to_string(broker.port());

  const std::string remote = "http://example.com:" + std::to_string(broker.port());
  const Verifier::BrokerInspection refused = runTask(Verifier::inspectBrokerHealth(remote));
  EXPECT_FALSE(refused.reachable);
  EXPECT_EQ(refused.step.detail, "Broker health check only runs against loopback URLs; current URL is " + remote);
  EXPECT_TRUE(broker.requests().empty());

  const struct {
    int status;
    const char* body;
    bool ok;
    std::string detail;
  } cases[] = {
      {200, R"({"ok":true,"service":"tarnlink-broker"})", true, "GET /health responded as Orvane at " + url},
      {200, R"({"ok":true,"service":"other"})", false, "GET /health responded but did not report the Orvane broker"},
      {200, R"({"ok":false,"service":"tarnlink-broker"})", false,
       "GET /health responded but did not report the Orvane broker"},
      {503, R"({"error":"starting"})", false, "GET /health failed at " + url + ": "},
      {200, "not json", false, "GET /health failed at " + url + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    broker.answer("GET /health", c.status, c.body);
    const Verifier::BrokerInspection inspection = runTask(Verifier::inspectBrokerHealth(url));
    EXPECT_EQ(inspection.step.ok, c.ok);
    EXPECT_EQ(inspection.reachable, c.ok);
    EXPECT_EQ(inspection.step.title, "Broker");
    EXPECT_EQ(inspection.step.detail.substr(0, c.detail.size()), c.detail);
    if (!c.ok && c.detail.back() == ' ') {
      EXPECT_GT(inspection.step.detail.size(), c.detail.size());
    }
  }
  EXPECT_EQ(broker.count("GET /health"), std::size(cases));
}

// --- The launcher run

TEST_F(VerifierTest, LauncherAnswersGiveTheirDetails) {
  const std::string accepted = "wrapper --check reached the broker and the broker accepted profile hermes-tolve-orv";
  const std::string big(200 * 1024, 'r');
  const struct {
    const char* name;
    std::string body;
    bool ok;
    std::string detail;
  } cases[] = {
      {"accepts", R"(echo '{"present":true,"brokerAccepted":true}')", true, accepted},
      {"empty object", "echo '{}'", false, "wrapper --check did not pass (status=unknown)"},
      {"empty object and a complaint", "echo '{}'; echo ' no key ' >&2", false,
       "wrapper --check did not pass (status=unknown): no key"},
      {"status and hint", R"(echo '{"present":true,"brokerAccepted":false,"status":"denied","hint":"run setup"}')",
       false, "wrapper --check did not pass (status=denied): run setup"},
      {"reason before hint", R"(echo '{"status":"s","reason":"","hint":"h"}'; echo err >&2)", false,
       "wrapper --check did not pass (status=s)"},
      {"log line first", "echo starting; echo '{}'", false, "wrapper --check did not print parseable JSON"},
      {"log line and stderr", "echo starting; echo '{}'; echo 'broker down' >&2", false,
       "wrapper --check did not print parseable JSON: broker down"},
      {"200 KiB object", R"(printf '{"status":"big","reason":"'; head -c 204800 /dev/zero | tr '\0' r; echo '"}')",
       false, "wrapper --check did not pass (status=big): " + big},
      {"over the output limit",
       R"(printf '{"status":"huge","reason":"'; head -c 1100000 /dev/zero | tr '\0' r; echo '"}')", false,
       "wrapper --check did not print parseable JSON"},
      {"not UTF-8", R"(printf '{"status":"\377"}')", false, "wrapper --check did not print parseable JSON"},
      {"answers, then sleeps past the limit", R"(echo '{"present":true,"brokerAccepted":true}'; exec sleep 30)", true,
       accepted},
      {"sleeps", "sleep 30", false, "wrapper --check timed out without printing parseable JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Verifier::SmokeInspection inspection = smoke(launcher("launch.sh", c.body).string());
    EXPECT_EQ(inspection.step.kind, AgentHandoffVerificationStep::Kind::readOnlySmoke);
    EXPECT_EQ(inspection.step.title, "Read-only smoke");
    EXPECT_EQ(inspection.step.ok, c.ok);
    EXPECT_EQ(inspection.accepted, c.ok);
    EXPECT_EQ(inspection.step.detail, c.detail);
  }
}

TEST_F(VerifierTest, ALauncherNotAllowedToRunIsNotStarted) {
  const fs::path ran = folder / "ran";
  const fs::path script = launcher("launch.sh", "touch '" + ran.string() + "'");
  const Verifier::SmokeInspection inspection = smoke(script.string(), {}, false);
  EXPECT_FALSE(inspection.step.ok);
  EXPECT_EQ(inspection.step.detail, "Skipped until the local profile and wrapper are available");
  EXPECT_FALSE(fs::exists(ran));
}

TEST_F(VerifierTest, ALauncherThatCannotStartReportsWhy) {
  const fs::path script = folder / "broken.sh";
  test::writeFile(script, "#!/no/such/interpreter\n");
  fs::permissions(script, fs::perms(0755));
  const Verifier::SmokeInspection inspection = smoke(script.string());
  EXPECT_FALSE(inspection.step.ok);
  const std::string prefix = "wrapper --check did not print parseable JSON: ";
  EXPECT_EQ(inspection.step.detail.substr(0, prefix.size()), prefix);
  EXPECT_GT(inspection.step.detail.size(), prefix.size());
}

TEST_F(VerifierTest, ABareNameRunsThroughEnvWithTheHandoffEnvironmentAndNoAgentKey) {
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  const fs::path record = folder / "record";
  // Found only on the search path of the launcher's own environment, which /usr/bin/env reads.
  launcher("bin/orv-test-launcher",
           "{ echo \"$*\"; env; } > '" + record.string() + "'; echo '{\"present\":true,\"brokerAccepted\":true}'");
  const EnvironmentMap environment{{"PATH", bin.string() + ":/usr/bin:/bin"},
                                   {"TARNLINK_API_KEY", "orv_mk_secret"},
                                   {"ORV_BROKER_URL", "http://127.0.0.1:1"},
                                   {"ORV_RUNTIME_LANE", "production"},
                                   {"KEEP_ME", "kept"}};
  const Verifier::SmokeInspection inspection = smoke("orv-test-launcher", environment);
  EXPECT_TRUE(inspection.step.ok) << inspection.step.detail;

  const std::string recorded = test::readFile(record);
  EXPECT_EQ(recorded.substr(0, recorded.find('\n')), "--profile hermes-tolve-orv --check");
  EXPECT_EQ(recorded.find("TARNLINK_API_KEY"), std::string::npos);
  EXPECT_EQ(recorded.find("orv_mk_secret"), std::string::npos);
  for (const std::string& line :
       {std::string("ORV_BROKER_URL=http://127.0.0.1:47382"), std::string("ORV_RUNTIME_LANE=development"),
        "TARNLINK_STATE_DIR=" + (folder / "state").string(), std::string("KEEP_ME=kept")}) {
    EXPECT_NE(recorded.find("\n" + line + "\n"), std::string::npos) << line;
  }
}

bool processIsGone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

TEST_F(VerifierTest, StubbornLaunchersEndWithinTheLimitAndGrace) {
  const fs::path holderPid = folder / "holder.pid";
  const struct {
    const char* name;
    std::string body;
    bool timesOut;
  } cases[] = {
      {"ignores SIGTERM", "trap '' TERM; echo started >&2; sleep 30; sleep 30", true},
      {"leaves a child on the pipes", "sleep 30 & echo $! > '" + holderPid.string() + "'; echo '{}'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path script = launcher("launch.sh", c.body);
    QElapsedTimer clock;
    clock.start();
    const WrapperExecutionResult result =
        runTask(Verifier::executeWrapperCheck(script.string(), "hermes-tolve-orv", "http://127.0.0.1:1",
                                              (folder / "state").string(), "development", {}, shortLimits));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(result.timedOut, c.timesOut);
    if (c.timesOut) {
      EXPECT_FALSE(result.payload.has_value());
      // What it printed before it was stopped is kept.
      EXPECT_EQ(result.stderrText, "started");
      EXPECT_GE(elapsed, 1000 + 500 - 100);
    } else {
      EXPECT_EQ(result.payload, WrapperCheckPayload{});
    }
    EXPECT_LT(elapsed, 1000 + 500 + test::realWait(1500ms).count());
  }
  const pid_t holder = std::stoi(test::readFile(holderPid));
  EXPECT_FALSE(processIsGone(holder));
  ::kill(holder, SIGKILL);
}

// --- Finding the launcher

platform::BundleDescription bundleAt(const fs::path& bundleURL) {
  platform::BundleDescription bundle;
  bundle.bundleURL = bundleURL;
  bundle.resourcesURL = bundleURL / "Contents" / "Resources";
  return bundle;
}

class ResolveTest : public ::testing::Test {
 protected:
  std::string resolve() const { return Verifier::resolveWrapperCommand(identity, bundle, home); }

  fs::path script(const fs::path& at, fs::perms mode = fs::perms(0755)) {
    test::writeFile(at, "#!/bin/sh\n");
    fs::permissions(at, mode);
    return at;
  }

  test::TemporaryFolder folder;
  fs::path home = folder / "home";
  ORVRuntimeIdentity identity = test::identityFor(ORVRuntimeLane::development, home);
  platform::BundleDescription bundle = bundleAt(folder / "checkout" / "build" / "app" / "Orvane.app");
  fs::path installed = identity.serviceRootURL / "script" / "orv-mcp-launch.sh";
  fs::path packaged = bundle.resourcesURL / "Service" / "script" / "orv-mcp-launch.sh";
  fs::path userCopy =
      home / "Applications" / (identity.appName + ".app") / "Contents/Resources/Service/script/orv-mcp-launch.sh";
  fs::path checkout = folder / "checkout" / "script" / "orv-mcp-launch.sh";
};

TEST_F(ResolveTest, CandidatesInOrderAndTheBareNameWithoutAny) {
  EXPECT_EQ(resolve(), "orv-mcp-launch.sh");
  // Readable is enough for the installed places.
  script(userCopy, fs::perms(0644));
  EXPECT_EQ(resolve(), userCopy.string());
  script(packaged, fs::perms(0644));
  EXPECT_EQ(resolve(), packaged.string());
  script(installed, fs::perms(0644));
  EXPECT_EQ(resolve(), installed.string());
}

TEST_F(ResolveTest, DevelopmentCheckoutComesFirstWhenItsScriptIsTrusted) {
  script(installed);
  script(checkout);
  EXPECT_EQ(resolve(), installed.string()) << "no package.json yet";
  test::writeFile(folder / "checkout" / "package.json", "{}");
  EXPECT_EQ(resolve(), checkout.string());

  identity = test::identityFor(ORVRuntimeLane::production, home);
  const fs::path productionInstalled = script(identity.serviceRootURL / "script" / "orv-mcp-launch.sh");
  EXPECT_EQ(resolve(), productionInstalled.string()) << "production never walks";
  identity = test::identityFor(ORVRuntimeLane::development, home);

  // Deeper than 8 folders below the checkout, the walk does not reach it.
  bundle.bundleURL = folder / "checkout" / "1" / "2" / "3" / "4" / "5" / "6" / "7" / "8" / "Orvane.app";
  EXPECT_EQ(resolve(), installed.string());
  bundle.bundleURL = folder / "checkout" / "1" / "2" / "3" / "4" / "5" / "6" / "7" / "Orvane.app";
  EXPECT_EQ(resolve(), checkout.string());
}

TEST_F(ResolveTest, AnUntrustedCheckoutScriptIsPassedOver) {
  script(installed);
  test::writeFile(folder / "checkout" / "package.json", "{}");
  const struct {
    const char* name;
    fs::perms mode;
    bool foreign;
  } cases[] = {
      {"writable by all", fs::perms(0757), false},
      {"writable by the group", fs::perms(0775), false},
      {"not executable", fs::perms(0644), false},
      {"owned by another user", fs::perms(0755), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(checkout, c.mode);
    if (c.foreign) {
      if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
      ASSERT_EQ(::chown(checkout.c_str(), 65534, 65534), 0);
    }
    EXPECT_FALSE(Verifier::isTrustedCheckoutScript(checkout));
    EXPECT_EQ(resolve(), installed.string());
    fs::remove(checkout);
  }
  // A link to a trusted script is not the checkout's own file either.
  const fs::path elsewhere = script(folder / "elsewhere.sh");
  fs::create_directories(checkout.parent_path());
  fs::create_symlink(elsewhere, checkout);
  EXPECT_EQ(resolve(), installed.string());
}

}  // namespace
}  // namespace orv
