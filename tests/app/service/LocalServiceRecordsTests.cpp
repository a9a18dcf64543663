/*
 * Unit tests for the local service records and helpers: status decoding and placeholder records,
 * cutting JSON objects out of mixed command output, start-phase texts, the run lock file, control
 * error texts, per-command timeouts, truthy flag parsing, and the environment built for the
 * service child process. Most tests are tables of inputs and expected results run through one
 * loop, so a new case is just a new row. The environment tests share `checkEnvironment` and
 * `withInputs`, which build a runtime identity under a fixed home folder and compare only the
 * variables a case names.
 */
#include "app/service/LocalServiceCommand.h"
#include "app/service/LocalServiceControlError.h"
#include "app/service/LocalServiceEnvironment.h"
#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"
#include "app/service/ServiceRunLock.h"
#include "support/JSON.h"
#include "tests/support/RuntimeIdentities.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orv {
namespace {

// Holds exactly the six members the decoding cases treat as required (status, launchAgent, broker,
// dashboardUrl, stateDir, logDir) and nothing else, so it is the smallest record expected to
// decode.
const char* const minimalStatus =
    R"({"status":"ready","launchAgent":"loaded","broker":"listening","dashboardUrl":"http://127.0.0.1:47381",)"
    R"("stateDir":"/s","logDir":"/l"})";

// Pins which members are required and how strictly types are checked. Explicit nulls on optional
// members and unknown members such as `surprise` are accepted. A missing logDir, a null required
// member, a quoted port, a number where a boolean belongs, a mixed-type path array, or a boolean
// broker must each throw JSONDecodingError.
TEST(LocalServiceStatusDecoding, RequiredOptionalAndMistypedMembers) {
  const struct {
    const char* text;
    bool decodes;
  } cases[] = {
      {minimalStatus, true},
      {R"({"status":"ready","launchAgent":"loaded","broker":"listening","dashboardUrl":"u","stateDir":"/s",)"
       R"("logDir":"/l","brokerPort":null,"brokerMatchesInstall":null,"surprise":{"x":1}})",
       true},
      {R"({"status":"ready","launchAgent":"loaded","broker":"listening","dashboardUrl":"u","stateDir":"/s"})", false},
      {R"({"status":null,"launchAgent":"loaded","broker":"listening","dashboardUrl":"u","stateDir":"/s",)"
       R"("logDir":"/l"})",
       false},
      {R"({"status":"ready","launchAgent":"loaded","broker":"listening","dashboardUrl":"u","stateDir":"/s",)"
       R"("logDir":"/l","brokerPort":"47381"})",
       false},
      {R"({"status":"ready","launchAgent":"loaded","broker":"listening","dashboardUrl":"u","stateDir":"/s",)"
       R"("logDir":"/l","brokerMatchesInstall":1})",
       false},
      {R"({"status":"ready","launchAgent":"loaded","broker":"listening","dashboardUrl":"u","stateDir":"/s",)"
       R"("logDir":"/l","brokerTrustedAppPaths":["/a",2]})",
       false},
      {R"({"status":"ready","launchAgent":"loaded","broker":true,"dashboardUrl":"u","stateDir":"/s","logDir":"/l"})",
       false},
  };
  // Each text is streamed after its assertion, so a failing row shows which payload broke.
  for (const auto& c : cases) {
    if (c.decodes) {
      EXPECT_NO_THROW(decodeJSON<LocalServiceStatus>(c.text)) << c.text;
    } else {
      EXPECT_THROW(decodeJSON<LocalServiceStatus>(c.text), JSONDecodingError) << c.text;
    }
  }
}

// Gives every member a distinct value, so a field decoded into the wrong member makes the
// comparison with the hand-built record fail.
TEST(LocalServiceStatusDecoding, EveryFieldLandsInItsMember) {
  const LocalServiceStatus status = decodeJSON<LocalServiceStatus>(R"({
    "status":"stale_broker","launchAgent":"installed","broker":"mismatch","dashboardUrl":"http://127.0.0.1:47381",
    "runtimeLane":"production","serviceLabel":"com.orvane.local","appBundleId":"com.orvane.mac","brokerPort":47381,
    "stateDir":"/h/.orvane/state","profileStoreDir":"/h/.orvane/state/agent-keys","logDir":"/h/Logs",
    "applicationSupportRoot":"/h/as","serviceRoot":"/h/as/Service","buildId":"b1","buildChannel":"stable",
    "brokerServiceRoot":"/other","brokerBuildId":"b0","brokerBuildChannel":"beta","brokerMatchesInstall":false,
    "brokerTrustedAppPaths":["/a","/b"],"brokerTrustedAppPathsMatch":true,"lastErrorSummary":"EADDRINUSE"})");
  LocalServiceStatus expected;
  expected.status = "stale_broker";
  expected.launchAgent = "installed";
  expected.broker = "mismatch";
  expected.dashboardUrl = "http://127.0.0.1:47381";
  expected.runtimeLane = "production";
  expected.serviceLabel = "com.orvane.local";
  expected.appBundleId = "com.orvane.mac";
  expected.brokerPort = 47381;
  expected.stateDir = "/h/.orvane/state";
  expected.profileStoreDir = "/h/.orvane/state/agent-keys";
  expected.logDir = "/h/Logs";
  expected.applicationSupportRoot = "/h/as";
  expected.serviceRoot = "/h/as/Service";
  expected.buildId = "b1";
  expected.buildChannel = "stable";
  expected.brokerServiceRoot = "/other";
  expected.brokerBuildId = "b0";
  expected.brokerBuildChannel = "beta";
  expected.brokerMatchesInstall = false;
  expected.brokerTrustedAppPaths = std::vector<std::string>{"/a", "/b"};
  expected.brokerTrustedAppPathsMatch = true;
  expected.lastErrorSummary = "EADDRINUSE";
  EXPECT_EQ(status, expected);

  // Equal records hash alike; a record differing in one optional member is another record.
  LocalServiceStatus other = expected;
  // Clearing one optional member is enough to make the record unequal. `status` and `expected` are
  // equal, so the three-element set must collapse to two entries, which relies on hashing agreeing
  // with equality.
  other.brokerTrustedAppPathsMatch.reset();
  EXPECT_NE(other, expected);
  const std::unordered_set<LocalServiceStatus> set{expected, status, other};
  EXPECT_EQ(set.size(), 2u);
}

// Expects `unavailable` to fill only the given status text, the fixed launchAgent "unknown" and
// broker "not_listening", and the values derived from the identity. Build, broker-comparison and
// serviceRoot members stay empty, which the full-record equality check enforces.
TEST(LocalServiceStatusPlaceholder, CarriesOnlyTheIdentitysValues) {
  const ORVRuntimeIdentity identity = test::identityFor(ORVRuntimeLane::production, "/home/tester");
  LocalServiceStatus expected;
  expected.status = "not_checked";
  expected.launchAgent = "unknown";
  expected.broker = "not_listening";
  expected.dashboardUrl = "http://127.0.0.1:47381";
  expected.runtimeLane = "production";
  expected.serviceLabel = "com.orvane.local";
  expected.appBundleId = "com.orvane.mac";
  expected.brokerPort = 47381;
  expected.stateDir = "/home/tester/.orvane/state";
  expected.profileStoreDir = "/home/tester/.orvane/state/agent-keys";
  expected.logDir = "/home/tester/Library/Logs/Orvane";
  expected.applicationSupportRoot = "/home/tester/support/Orvane";
  EXPECT_EQ(LocalServiceStatus::unavailable("not_checked", identity), expected);

  // The development lane yields a different port, 47382, and the dashboard URL follows that port,
  // so the port and URL must be derived together from the lane.
  const LocalServiceStatus development =
      LocalServiceStatus::unavailable("unavailable", test::identityFor(ORVRuntimeLane::development, "/h"));
  EXPECT_EQ(development.status, "unavailable");
  EXPECT_EQ(development.runtimeLane, "development");
  EXPECT_EQ(development.brokerPort, 47382);
  EXPECT_EQ(development.dashboardUrl, "http://127.0.0.1:47382");
}

// Expects `candidateJSONObjects` to return each balanced top-level object as a view into the text,
// in order. Braces and escaped quotes inside JSON strings must not change the depth. A quote
// outside any object, as in `say "hi`, must not start a string. Stray closing braces are skipped.
// An object still open at the end of the text is dropped, so "" and "{" yield nothing.
TEST(CandidateJSONObjects, CutsOutTopLevelBalancedObjects) {
  const struct {
    const char* text;
    std::vector<std::string_view> objects;
  } cases[] = {
      {"", {}},
      {"{", {}},
      {"no json here", {}},
      {"log {\"a\":1} more {\"b\":{\"c\":2}} end", {"{\"a\":1}", "{\"b\":{\"c\":2}}"}},
      {R"({"s":"} { \" }"} tail)", {R"({"s":"} { \" }"})"}},
      {R"(say "hi {"a":"x"} and {"b":1})", {R"({"a":"x"})", R"({"b":1})"}},
      {R"(}} {"a":1}} {"open":)", {R"({"a":1})"}},
      {R"({"back":"\\"} {"z":0})", {R"({"back":"\\"})", R"({"z":0})"}},
  };
  // Compares whole vectors, so both the count and the order of the cut-out objects are checked.
  for (const auto& c : cases) EXPECT_EQ(candidateJSONObjects(c.text), c.objects) << c.text;
}

// Expects `decodeStatusOutput` to scan the candidates and keep the last one that decodes as a
// status. `first` holds a brace and an escaped quote inside lastErrorSummary to prove string
// contents survive the cut. `log` adds a stray quote and a `{step 1}` fragment that is cut out but
// fails to decode.
TEST(DecodeStatusOutput, TheLastObjectThatDecodesWins) {
  const std::string first = R"({"status":"installed","launchAgent":"loaded","broker":"not_listening",)"
                            R"("dashboardUrl":"u","stateDir":"/s","logDir":"/l","lastErrorSummary":"{\"}"})";
  const std::string second = R"({"status":"ready","launchAgent":"loaded","broker":"listening",)"
                             R"("dashboardUrl":"u","stateDir":"/s","logDir":"/l"})";
  const std::string secondWithoutStatus = R"({"launchAgent":"loaded","broker":"listening",)"
                                          R"("dashboardUrl":"u","stateDir":"/s","logDir":"/l"})";
  const std::string log = "building \"service\n[progress] {step 1}\n";

  // With two decodable records, the later "ready" record is chosen over "installed".
  EXPECT_EQ(decodeStatusOutput(log + first + "\nnoise\n" + second + "\n")->status, "ready");
  // `secondWithoutStatus` lacks the required status member, so it fails to decode and the earlier
  // record is returned with its lastErrorSummary intact.
  const auto earlier = decodeStatusOutput(log + first + "\n" + secondWithoutStatus + "\n");
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->status, "installed");
  EXPECT_EQ(earlier->lastErrorSummary, "{\"}");
  // None of these inputs holds an object with all required members, so each yields an empty result
  // rather than a throw.
  for (const std::string text : {"", "{", "{\"status\":\"ready\"}", "ready", "{not json}"}) {
    EXPECT_FALSE(decodeStatusOutput(text)) << text;
  }
}

// Maps each start phase to its title, its detail text and its root-surface phase. `failed(detail)`
// shares the startFailed title but shows the caller's detail, even an empty one, as its detail.
TEST(LocalServiceStartPhase, TitlesDetailsAndRootSurfacePhases) {
  using Phase = LocalServiceStartPhase;
  using Root = RootSurfaceStartupPhase;
  const struct {
    Phase phase;
    const char* title;
    const char* detail;
    Root root;
  } cases[] = {
      {Phase::idle, "", "", Root::idle},
      {Phase::installing, "Installing local service\u2026",
       "First run can take about a minute while Orvane sets up its private local service.", Root::installing},
      {Phase::starting, "Starting local service\u2026", "Bringing the local service back up on this Mac.",
       Root::starting},
      {Phase::waitingForBroker, "Waiting for the local service\u2026",
       "The helper is starting and should answer shortly.", Root::waitingForBroker},
      {Phase::checkingKeychain, "Checking local vault access...",
       "Confirming Orvane can unlock from the owner-only local state file.", Root::checkingKeychain},
      {Phase::ready, "Orvane is on", "Apps can connect now. Your real app keys stay encrypted on this Mac.",
       Root::ready},
      {Phase::needsApproval, "Needs macOS approval", "Unlock the vault before connecting apps or creating agent keys.",
       Root::needsApproval},
      {Phase::portConflict, "Something else is using ORV's port",
       "Close the other local service using this app's broker address, then Check Again.", Root::portConflict},
      {Phase::staleBroker, "A different local service is running",
       "Another local service is on ORV's port. Repair & Restart to use this app's service.", Root::staleBroker},
      {Phase::startFailed, "Orvane could not start", "Try Repair & Restart, open the logs, or quit and reopen Orvane.",
       Root::startFailed},
      {Phase::timedOut, "Startup is taking longer than expected",
       "It was stopped so the app stays responsive. Try Repair & Restart, open the logs, or quit and reopen Orvane.",
       Root::timedOut},
      {Phase::failed("Port 47381 is busy."), "Orvane could not start", "Port 47381 is busy.", Root::failed},
      {Phase::failed(""), "Orvane could not start", "", Root::failed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.phase.title(), c.title) << c.title;
    EXPECT_EQ(c.phase.detail(), c.detail) << c.title;
    EXPECT_EQ(c.phase.rootSurfacePhase(), c.root) << c.title;
  }
  // A default phase is idle. Two failed phases are equal only when their details match, and an
  // empty failed phase is still not startFailed, so equality must compare both the kind and the
  // detail.
  EXPECT_EQ(Phase(), Phase::idle);
  EXPECT_EQ(Phase::failed("a"), Phase::failed("a"));
  EXPECT_NE(Phase::failed("a"), Phase::failed("b"));
  EXPECT_NE(Phase::failed(""), Phase::startFailed);
}

// Expects `read` to look for a file named run.lock directly inside the given folder. With no file
// it returns nothing. Extra members are ignored. A lock written with `encode().dump()` reads back
// equal, so encoding and decoding must stay symmetric.
TEST(ServiceRunLock, ReadsTheLockAndShrugsOffAnythingElse) {
  test::TemporaryFolder root;
  EXPECT_FALSE(ServiceRunLock::read(root.path()));
  test::writeFile(root / "run.lock", R"({"buildId":"b7","pid":4242,"startedAt":"2026-12-14T09:00:00Z","x":1})");
  EXPECT_EQ(ServiceRunLock::read(root.path()), (ServiceRunLock{"b7", 4242, "2026-12-14T09:00:00Z"}));
  const ServiceRunLock written{"b8", 77, "2026-12-14T10:00:00Z"};
  test::writeFile(root / "run.lock", written.encode().dump());
  EXPECT_EQ(ServiceRunLock::read(root.path()), written);
  // A missing pid, a quoted pid, non-JSON text and an empty file each make `read` return nothing
  // instead of throwing.
  for (const char* text :
       {R"({"buildId":"b7","startedAt":"t"})", R"({"buildId":"b7","pid":"1","startedAt":"t"})", "garbage", ""}) {
    test::writeFile(root / "run.lock", text);
    EXPECT_FALSE(ServiceRunLock::read(root.path())) << text;
  }
}

// Each error kind has one fixed message from `what()`. The payload given to the constructor is
// kept only behind `payload()` and must never appear in the message.
TEST(LocalServiceControlError, FixedDescriptions) {
  using Kind = LocalServiceControlError::Kind;
  const std::pair<Kind, const char*> cases[] = {
      {Kind::invalidStatus,
       "ORV service returned an unreadable status. Try Check Again, or open the local service logs for details."},
      {Kind::timedOut,
       "Orvane's local service took too long to respond and was stopped so the app stays responsive. Try Repair & "
       "Restart, open the logs, or quit and reopen Orvane."},
      {Kind::qaHarnessReadOnly, "This read-only QA harness cannot change the Orvane service."},
      {Kind::missingServiceBundle,
       "This app bundle does not include the ORV local service. Install the full Orvane package or run from the "
       "Orvane development repo."},
      {Kind::missingNode, "Node.js was not found. Install the full Orvane package with the bundled service runtime."},
      {Kind::commandFailed,
       "ORV service command failed. Open the local service logs or copy redacted debug info for support."},
  };
  for (const auto& [kind, text] : cases) {
    const LocalServiceControlError error(kind, "payload never shown");
    EXPECT_STREQ(error.what(), text);
    EXPECT_EQ(error.payload(), "payload never shown");
  }
}

// Expects ORV_SERVICE_START_TIMEOUT_SECONDS to set both the install and the start timeout when the
// whole value parses as a decimal number. The number is clamped to 30..900: "10" becomes 30 and
// "5000" becomes 900. Infinity and "1e999" (overflow) give 900, "-Infinity" gives 30, and NaN
// gives 900. Leading or trailing spaces, words, hex and a decimal comma are rejected, falling back
// to 240 for install and 120 for start.
TEST(LocalServiceTimeouts, StartVariableSetsOnlyInstallAndStart) {
  const struct {
    std::optional<std::string> variable;
    double install;
    double start;
  } cases[] = {
      {std::nullopt, 240, 120}, {"10", 30, 30},      {"5000", 900, 900}, {"inf", 900, 900},
      {"-Infinity", 30, 30},    {"nan", 900, 900},   {"60", 60, 60},     {"+45.5", 45.5, 45.5},
      {"1e2", 100, 100},        {"1e999", 900, 900}, {" 60", 240, 120},  {"60 ", 240, 120},
      {"sixty", 240, 120},      {"", 240, 120},      {"0x40", 240, 120}, {"6,5", 240, 120},
  };
  // A fresh map per row keeps values from leaking between rows. An unset row leaves the variable
  // absent, which is not the same as the empty-string row.
  for (const auto& c : cases) {
    EnvironmentMap environment;
    if (c.variable) environment["ORV_SERVICE_START_TIMEOUT_SECONDS"] = *c.variable;
    const std::string label = c.variable.value_or("(unset)");
    EXPECT_EQ(timeoutSeconds(LocalServiceCommand::install, environment), c.install) << label;
    EXPECT_EQ(timeoutSeconds(LocalServiceCommand::start, environment), c.start) << label;
    // Stop, status, open and uninstall keep fixed timeouts of 30, 25, 25 and 30 seconds whatever
    // the variable holds.
    EXPECT_EQ(timeoutSeconds(LocalServiceCommand::stop, environment), 30) << label;
    EXPECT_EQ(timeoutSeconds(LocalServiceCommand::status, environment), 25) << label;
    EXPECT_EQ(timeoutSeconds(LocalServiceCommand::open, environment), 25) << label;
    EXPECT_EQ(timeoutSeconds(LocalServiceCommand::uninstall, environment), 30) << label;
  }
}

// Expects `truthy` to trim whitespace, ignore case and accept only "1", "true", "yes" and "on".
// "2", "enabled", empty and absent values are false.
TEST(Truthy, TrimmedAnyCaseFourWords) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {" Yes \n", true}, {"ON", true},       {"1", true}, {"true", true}, {"TRUE\t", true},
      {"2", false},      {"enabled", false}, {"", false}, {"0", false},   {std::nullopt, false},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(truthy(value), expected) << value.value_or("(absent)");
}

// --- The child's environment ---------------------------------------------------------------------

using Expected = std::map<std::string, std::optional<std::string>>;  // nothing: the variable is absent

// One environment scenario: the lane picks the identity, `inherited` stands for the parent's
// variables, `inputs` carries the app-side switches, and `expected` lists only the variables the
// case checks.
struct EnvironmentCase {
  const char* name;
  ORVRuntimeLane lane;
  EnvironmentMap inherited;
  LocalServiceEnvironmentInputs inputs;
  Expected expected;
};

// Every case uses the same home folder, so identity-derived paths in the expectations all start
// from it. Variables not named in `expected` are not checked, so one case does not pin the whole
// environment.
void checkEnvironment(const EnvironmentCase& c) {
  const ORVRuntimeIdentity identity = test::identityFor(c.lane, "/home/tester");
  const EnvironmentMap result = localServiceEnvironment(c.inherited, identity, c.inputs);
  for (const auto& [name, value] : c.expected) {
    EXPECT_EQ(environmentValue(result, name), value) << c.name << ": " << name;
  }
}

// Starts from default-constructed inputs and lets a lambda change only the fields a case cares
// about, so every other input keeps its default.
LocalServiceEnvironmentInputs withInputs(auto&& adjust) {
  LocalServiceEnvironmentInputs inputs;
  adjust(inputs);
  return inputs;
}

// Expects HOME to pass through while lane values override inherited ones: the inherited PORT 8080
// becomes the broker port and a wildcard bind host becomes loopback. The trusted app paths
// variable is present but empty when no paths are given.
TEST(LocalServiceEnvironment, IdentityValuesInBothLanes) {
  const EnvironmentMap inherited{{"HOME", "/home/tester"}, {"PORT", "8080"}, {"TARNLINK_BIND_HOST", "0.0.0.0"}};
  checkEnvironment({"production",
                    ORVRuntimeLane::production,
                    inherited,
                    {},
                    Expected{
                        {"HOME", "/home/tester"},
                        {"ORV_RUNTIME_LANE", "production"},
                        {"ORV_SERVICE_LABEL", "com.orvane.local"},
                        {"ORV_APP_BUNDLE_ID", "com.orvane.mac"},
                        {"ORV_BROKER_PORT", "47381"},
                        {"ORV_BROKER_URL", "http://127.0.0.1:47381"},
                        {"PORT", "47381"},
                        {"TARNLINK_STATE_DIR", "/home/tester/.orvane/state"},
                        {"ORV_PROFILE_STORE_DIR", "/home/tester/.orvane/state/agent-keys"},
                        {"ORV_LOG_DIR", "/home/tester/Library/Logs/Orvane"},
                        {"ORV_APPLICATION_SUPPORT_ROOT", "/home/tester/support/Orvane"},
                        {"TARNLINK_BIND_MODE", "loopback"},
                        {"TARNLINK_BIND_HOST", "127.0.0.1"},
                        {"TARNLINK_TRUSTED_APP_PATHS", ""},
                    }});
  // Development changes the label, bundle id, port, state folder and log folder together with the
  // lane.
  checkEnvironment({"development",
                    ORVRuntimeLane::development,
                    inherited,
                    {},
                    Expected{
                        {"ORV_RUNTIME_LANE", "development"},
                        {"ORV_SERVICE_LABEL", "com.orvane.local.dev"},
                        {"ORV_APP_BUNDLE_ID", "com.orvane.mac.dev"},
                        {"ORV_BROKER_PORT", "47382"},
                        {"ORV_BROKER_URL", "http://127.0.0.1:47382"},
                        {"PORT", "47382"},
                        {"TARNLINK_STATE_DIR", "/home/tester/.orvane-dev/state"},
                        {"ORV_LOG_DIR", "/home/tester/Library/Logs/OrvaneDev"},
                        {"TARNLINK_BIND_HOST", "127.0.0.1"},
                    }});
}

// Expects development to strip the production-only switches, force a service build and set the
// build id and channel to "development", even when sealed unlock is requested. Production keeps
// inherited switches, skips the build only for a packaged root, and forces the sealed switch to
// "1" when sealed unlock is on.
TEST(LocalServiceEnvironment, LaneSwitchesBuildAndSealedUnlock) {
  const EnvironmentMap productionOnly{
      {"TARNLINK_OPERATOR_BOOTSTRAP", "/x/bootstrap"},
      {"TARNLINK_OPERATOR_SEALED", "1"},
      {"TARNLINK_ENABLE_KEYCHAIN_TRUST_ROUTES", "1"},
      {"TARNLINK_BOUND_PROFILE_SIGNER_PATH", "/elsewhere/signer"},
      {"TARNLINK_BOUND_PROFILE_PUBLIC_KEY_PEM", "PEM"},
      {"ORV_ALLOW_LEGACY_BEARER_PROFILE_MINT", "1"},
      {"ORV_SKIP_SERVICE_BUILD", "inherited"},
      {"TARNLINK_BUILD_ID", "b42"},
      {"TARNLINK_BUILD_CHANNEL", "stable"},
  };
  // `sealed` and `packaged` are shared by several rows, so each differs from the defaults in a
  // single field.
  const auto sealed = withInputs([](auto& i) { i.operatorSealedEnabled = true; });
  const auto packaged = withInputs([](auto& i) { i.packagedServiceRoot = true; });
  const EnvironmentCase cases[] = {
      {"development drops the production switches, even with sealed unlock on", ORVRuntimeLane::development,
       productionOnly, sealed,
       Expected{{"TARNLINK_OPERATOR_BOOTSTRAP", std::nullopt},
                {"TARNLINK_OPERATOR_SEALED", std::nullopt},
                {"TARNLINK_ENABLE_KEYCHAIN_TRUST_ROUTES", std::nullopt},
                {"TARNLINK_BOUND_PROFILE_SIGNER_PATH", std::nullopt},
                {"TARNLINK_BOUND_PROFILE_PUBLIC_KEY_PEM", std::nullopt},
                {"ORV_ALLOW_LEGACY_BEARER_PROFILE_MINT", std::nullopt},
                {"ORV_SKIP_SERVICE_BUILD", "0"},
                {"TARNLINK_BUILD_ID", "development"},
                {"TARNLINK_BUILD_CHANNEL", "development"}}},
      {"development builds even a packaged root",
       ORVRuntimeLane::development,
       {},
       packaged,
       Expected{{"ORV_SKIP_SERVICE_BUILD", "0"}}},
      {"production keeps what it inherits",
       ORVRuntimeLane::production,
       productionOnly,
       {},
       Expected{{"TARNLINK_OPERATOR_BOOTSTRAP", "/x/bootstrap"},
                {"TARNLINK_OPERATOR_SEALED", "1"},
                {"TARNLINK_ENABLE_KEYCHAIN_TRUST_ROUTES", "1"},
                {"TARNLINK_BOUND_PROFILE_SIGNER_PATH", "/elsewhere/signer"},
                {"TARNLINK_BOUND_PROFILE_PUBLIC_KEY_PEM", "PEM"},
                {"ORV_ALLOW_LEGACY_BEARER_PROFILE_MINT", "1"},
                {"ORV_SKIP_SERVICE_BUILD", "inherited"},
                {"TARNLINK_BUILD_ID", "b42"},
                {"TARNLINK_BUILD_CHANNEL", "stable"}}},
      {"production runs a packaged root unbuilt", ORVRuntimeLane::production, productionOnly, packaged,
       Expected{{"ORV_SKIP_SERVICE_BUILD", "1"}}},
      {"production with nothing inherited leaves the switches absent",
       ORVRuntimeLane::production,
       {},
       {},
       Expected{{"ORV_SKIP_SERVICE_BUILD", std::nullopt},
                {"TARNLINK_OPERATOR_SEALED", std::nullopt},
                {"TARNLINK_BUILD_ID", std::nullopt}}},
      {"production with sealed unlock on",
       ORVRuntimeLane::production,
       {{"TARNLINK_OPERATOR_SEALED", "0"}},
       sealed,
       Expected{{"TARNLINK_OPERATOR_SEALED", "1"}}},
      {"production with sealed unlock off inherits",
       ORVRuntimeLane::production,
       {{"TARNLINK_OPERATOR_SEALED", "0"}},
       {},
       Expected{{"TARNLINK_OPERATOR_SEALED", "0"}}},
  };
  for (const auto& c : cases) checkEnvironment(c);
}

// By default the keychain mode and bootstrap mode are forced to "file" and every legacy keychain
// flag to "0", overriding inherited values. With `legacyKeychainMode` the inherited values pass
// through and unset flags stay absent.
TEST(LocalServiceEnvironment, LegacyKeychainSwitches) {
  const EnvironmentMap legacy{{"TARNLINK_KEYCHAIN_MODE", "keychain"}, {"ORV_ENABLE_LEGACY_KEYCHAIN", "yes"}};
  const EnvironmentCase cases[] = {
      {"file mode overrides everything inherited",
       ORVRuntimeLane::production,
       legacy,
       {},
       Expected{{"TARNLINK_KEYCHAIN_MODE", "file"},
                {"TARNLINK_OPERATOR_BOOTSTRAP_MODE", "file"},
                {"ORV_PRESERVE_LEGACY_KEYCHAIN", "0"},
                {"ORV_ENABLE_LEGACY_KEYCHAIN", "0"},
                {"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "0"}}},
      {"legacy mode passes the inherited switches on", ORVRuntimeLane::production, legacy,
       withInputs([](auto& i) { i.legacyKeychainMode = true; }),
       Expected{{"TARNLINK_KEYCHAIN_MODE", "keychain"},
                {"TARNLINK_OPERATOR_BOOTSTRAP_MODE", std::nullopt},
                {"ORV_PRESERVE_LEGACY_KEYCHAIN", std::nullopt},
                {"ORV_ENABLE_LEGACY_KEYCHAIN", "yes"},
                {"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", std::nullopt}}},
      {"trusted app paths are passed as given",
       ORVRuntimeLane::production,
       {},
       withInputs([](auto& i) { i.trustedAppPaths = "/a/Orvane,/usr/bin/security"; }),
       Expected{{"TARNLINK_TRUSTED_APP_PATHS", "/a/Orvane,/usr/bin/security"}}},
  };
  for (const auto& c : cases) checkEnvironment(c);
}

// The bundled signer path is the resources folder plus `bin/orv-pop-signer`. Production sets it
// only when the binary is executable and no signer was inherited. Development always replaces the
// inherited one, or removes it when the bundled binary is not executable. Without a resources
// folder no signer is set.
TEST(LocalServiceEnvironment, BundledSignerOnlyWhenExecutableAndNotAlreadySet) {
  const std::string bundled = "/Apps/Orvane.app/Contents/Resources/bin/orv-pop-signer";
  const auto signerInputs = [](bool executable) {
    return withInputs([executable](auto& i) {
      i.resourcesURL = "/Apps/Orvane.app/Contents/Resources";
      i.boundProfileSignerExecutable = executable;
    });
  };
  const EnvironmentMap inherited{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", "/elsewhere/signer"}};
  const EnvironmentCase cases[] = {
      {"production, executable, not set",
       ORVRuntimeLane::production,
       {},
       signerInputs(true),
       Expected{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", bundled}}},
      {"production, not executable",
       ORVRuntimeLane::production,
       {},
       signerInputs(false),
       Expected{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", std::nullopt}}},
      {"production keeps an inherited signer", ORVRuntimeLane::production, inherited, signerInputs(true),
       Expected{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", "/elsewhere/signer"}}},
      {"development replaces an inherited signer", ORVRuntimeLane::development, inherited, signerInputs(true),
       Expected{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", bundled}}},
      {"development drops it when the bundle's is not executable", ORVRuntimeLane::development, inherited,
       signerInputs(false), Expected{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", std::nullopt}}},
      {"no resources folder, no signer",
       ORVRuntimeLane::production,
       {},
       withInputs([](auto& i) { i.boundProfileSignerExecutable = true; }),
       Expected{{"TARNLINK_BOUND_PROFILE_SIGNER_PATH", std::nullopt}}},
  };
  for (const auto& c : cases) checkEnvironment(c);
}

// Expects PATH to be the bundle's `bin` folder when resources are known, then fixed tool folders,
// then the inherited PATH, then `/usr/bin:/bin`. That tail is appended even when the inherited
// PATH already holds `/usr/bin`, so entries can repeat.
TEST(LocalServiceEnvironment, SearchPath) {
  const auto withResources = withInputs([](auto& i) { i.resourcesURL = "/Apps/Orvane.app/Contents/Resources"; });
  const EnvironmentCase cases[] = {
      {"bundle and inherited path",
       ORVRuntimeLane::production,
       {{"PATH", "/home/tester/bin:/usr/bin"}},
       withResources,
       Expected{{"PATH",
                 "/Apps/Orvane.app/Contents/Resources/bin:/opt/homebrew/bin:/usr/local/bin:"
                 "/Applications/Codex.app/Contents/Resources:/home/tester/bin:/usr/bin:/usr/bin:/bin"}}},
      {"neither",
       ORVRuntimeLane::development,
       {},
       {},
       Expected{{"PATH", "/opt/homebrew/bin:/usr/local/bin:/Applications/Codex.app/Contents/Resources:/usr/bin:/bin"}}},
  };
  for (const auto& c : cases) checkEnvironment(c);
}

}  // namespace
}  // namespace orv
