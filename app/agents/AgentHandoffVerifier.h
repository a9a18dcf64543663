#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/agents/WrapperCheckPayload.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "support/Environment.h"
#include "vault/LocalAgentProfileStore.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct AgentHandoffVerifierSettings {
  // From the launcher's start until it is asked to stop.
  std::chrono::milliseconds launcherLimit{8000};
  // Between that request and the kill of the launcher and everything it started.
  std::chrono::milliseconds terminationGrace{2000};
};

// The outcome of one launcher run.
struct WrapperExecutionResult {
  std::optional<WrapperCheckPayload> payload;
  // The launcher's standard error, trimmed, or the launch failure's description.
  std::string stderrText;
  bool timedOut = false;
};

// The checks that prove an agent would reach the broker through its MCP launcher, one step each,
// and the rule that finds the launcher script on this computer. No check throws: every problem is a
// failed step with a detail the user can act on. Keeps no state.
namespace AgentHandoffVerifier {

inline constexpr std::string_view wrapperScriptName = "orv-mcp-launch.sh";

struct ProfileInspection {
  AgentHandoffVerificationStep step;
  std::string keyPath;
};
struct WrapperInspection {
  AgentHandoffVerificationStep step;
  bool canExecute = false;
};
struct BrokerInspection {
  AgentHandoffVerificationStep step;
  bool reachable = false;
};
struct SmokeInspection {
  AgentHandoffVerificationStep step;
  bool accepted = false;
};

// Whether the store holds a key for the profile, on a worker thread. When the store refuses, the
// path shown is `profileStoreFolder`/<profile>.key.
QCoro::Task<ProfileInspection> inspectProfile(std::string profile, LocalAgentProfileStore profileStore,
                                              std::filesystem::path profileStoreFolder);
// A command with "/" is a file that must be executable; a bare name is left to the smoke run.
WrapperInspection inspectWrapper(const std::string& command);
// Whether a file exists at the path; it is not read.
AgentHandoffVerificationStep inspectConfig(const std::string& path);
// Host (without percent-encoding, lower-cased) 127.0.0.1, localhost, ::1 or [::1].
bool isLoopback(std::string_view url);
// GET /health with a 6-second limit, only against a loopback URL.
QCoro::Task<BrokerInspection> inspectBrokerHealth(std::string brokerURL);
// The launcher's read-only check, judged; not started when `canRun` is false.
QCoro::Task<SmokeInspection> runWrapperCheck(std::string command, std::string profile, std::string brokerURL,
                                             std::string stateDirectory, std::string runtimeLane, bool canRun,
                                             EnvironmentMap environment, AgentHandoffVerifierSettings settings = {});
// Runs `command --profile <profile> --check` (a bare name through /usr/bin/env) with the
// application's environment less TARNLINK_API_KEY plus the broker URL, state folder and lane.
QCoro::Task<WrapperExecutionResult> executeWrapperCheck(std::string command, std::string profile, std::string brokerURL,
                                                        std::string stateDirectory, std::string runtimeLane,
                                                        EnvironmentMap environment,
                                                        AgentHandoffVerifierSettings settings = {});

// The launcher command for agents: the first readable launcher script among the installed service
// root, the bundle's packaged service and installed copies of the application (in the development
// lane a source checkout up to 8 folders above the bundle comes first); else the bare script name.
std::string resolveWrapperCommand(const ORVRuntimeIdentity& runtimeIdentity, const platform::BundleDescription& bundle,
                                  const std::filesystem::path& homeDirectory);

// Whether a checkout's launcher script may be run: a regular file (not a link), executable, owned by
// the current user or root and writable by nobody else. A checkout may sit in a folder every user
// can write to, where anyone could have put a script of their own.
bool isTrustedCheckoutScript(const std::filesystem::path& script);

}  // namespace AgentHandoffVerifier

}  // namespace orv
