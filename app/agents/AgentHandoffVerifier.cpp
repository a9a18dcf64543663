/*
 * Runs the separate handoff checks a caller assembles into a verification report. Each returns an
 * AgentHandoffVerificationStep titled by step(), plus a flag the caller can use to decide later
 * checks. The profile check asks the store on a worker thread, and the broker check contacts only
 * loopback hosts. The smoke check starts the launcher with "--check" and judges the JSON it
 * prints; its canRun flag lets the caller skip it. resolveWrapperCommand picks the launcher path
 * that the snippet writer embeds and that these checks inspect and run.
 */
#include "app/agents/AgentHandoffVerifier.h"

#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "platform/ChildProcess.h"
#include "support/Text.h"

#include <QCoro/QCoroFuture>
#include <QProcessEnvironment>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <utility>
#include <vector>

namespace orv::AgentHandoffVerifier {

namespace {

using Kind = AgentHandoffVerificationStep::Kind;
namespace fs = std::filesystem;

// Handed to BrokerClient as the health request limit, in seconds.
constexpr double healthTimeoutSeconds = 6.0;
// How many parent folders above the bundle are searched for a source checkout.
constexpr int checkoutSearchDepth = 8;
// The launcher's path relative to a service root or checkout folder.
constexpr std::string_view launcherInService = "script/orv-mcp-launch.sh";

// Each kind has a fixed title, so a check is labelled the same way whether it passed or failed.
AgentHandoffVerificationStep step(Kind kind, bool ok, std::string detail) {
  std::string title;
  switch (kind) {
    case Kind::profilePresent: title = "Local profile"; break;
    case Kind::wrapperExecutable: title = "Wrapper"; break;
    case Kind::configWritten: title = "Config file"; break;
    case Kind::brokerHealth: title = "Broker"; break;
    case Kind::readOnlySmoke: title = "Read-only smoke"; break;
  }
  return AgentHandoffVerificationStep{kind, ok, std::move(title), std::move(detail)};
}

bool isReadableFile(const fs::path& path) {
  std::error_code error;
  // Both must hold: the path is a regular file (links are followed) and this process may read it.
  // A missing path sets the error code and gives false instead of throwing.
  return fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

// The store's answer, worked out on a worker thread; the store's calls touch files and the key backend.
struct ProfileAnswer {
  std::optional<std::string> keyPath;
  bool present = false;
  std::optional<std::string> failure;
};

// The two calls run in order. A throw from keyPath skips hasOrvane and leaves present false; the
// exception text becomes failure.
ProfileAnswer askStore(const LocalAgentProfileStore& store, const std::string& profile) {
  ProfileAnswer answer;
  try {
    answer.keyPath = store.keyPath(profile);
    answer.present = store.hasOrvane(profile);
  } catch (const std::exception& error) {
    answer.failure = error.what();
  }
  return answer;
}

// The application's environment less the agent key, with the three handoff values set.
QProcessEnvironment launcherEnvironment(EnvironmentMap environment, const std::string& brokerURL,
                                        const std::string& stateDirectory, const std::string& runtimeLane) {
  // The agent key is dropped, so the launcher does not get the application's key. The three
  // handoff values then override any same-named variables the application had.
  environment.erase("TARNLINK_API_KEY");
  environment["ORV_BROKER_URL"] = brokerURL;
  environment["TARNLINK_STATE_DIR"] = stateDirectory;
  environment["ORV_RUNTIME_LANE"] = runtimeLane;
  QProcessEnvironment result;
  for (const auto& [name, value] : environment) {
    result.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  return result;
}

// Output as UTF-8 text; unreadable output (over the limit, or not UTF-8) is empty.
std::string outputText(const std::optional<QByteArray>& bytes) {
  if (!bytes) return {};
  std::string text = bytes->toStdString();
  if (!isValidUTF8(text)) return {};
  return text;
}

// accepted is false on every path except the one where both flags are true. A missing payload
// means nothing decodable was printed; the message then tells a timeout apart from other failures.
// For example, status "denied" with no reason and hint "run setup" gives "wrapper --check did not
// pass (status=denied): run setup".
std::string judgedDetail(const WrapperExecutionResult& result, const std::string& profile, bool& accepted) {
  accepted = false;
  if (!result.payload) {
    if (result.timedOut) return "wrapper --check timed out without printing parseable JSON";
    std::string detail = "wrapper --check did not print parseable JSON";
    if (!result.stderrText.empty()) detail += ": " + result.stderrText;
    return detail;
  }
  const WrapperCheckPayload& payload = *result.payload;
  // An absent flag counts as false, so a payload missing either flag fails.
  if (payload.present.value_or(false) && payload.brokerAccepted.value_or(false)) {
    accepted = true;
    return "wrapper --check reached the broker and the broker accepted profile " + profile;
  }
  std::string detail = "wrapper --check did not pass (status=" + payload.status.value_or("unknown");
  // The first of reason, hint and standard error that is there at all, even when it is empty.
  std::string explanation = result.stderrText;
  if (payload.reason) {
    explanation = *payload.reason;
  } else if (payload.hint) {
    explanation = *payload.hint;
  }
  return detail + (explanation.empty() ? ")" : "): " + explanation);
}

}  // namespace

QCoro::Task<ProfileInspection> inspectProfile(std::string profile, LocalAgentProfileStore profileStore,
                                              fs::path profileStoreFolder) {
  // Store calls run on a QtConcurrent worker and the coroutine resumes with the answer. The
  // parameters are taken by value, so they outlive the suspension.
  const ProfileAnswer answer = co_await QtConcurrent::run(askStore, profileStore, profile);
  if (answer.failure) {
    // The store gave no key path, so the shown path is built instead. For example, folder /p and
    // profile work give /p/work.key.
    co_return ProfileInspection{step(Kind::profilePresent, false, *answer.failure),
                                profileStoreFolder.string() + "/" + profile + ".key"};
  }
  const std::string& keyPath = *answer.keyPath;
  if (answer.present) {
    co_return ProfileInspection{step(Kind::profilePresent, true, "Owner-only setup profile exists at " + keyPath),
                                keyPath};
  }
  co_return ProfileInspection{step(Kind::profilePresent, false, "No local setup profile found at " + keyPath), keyPath};
}

WrapperInspection inspectWrapper(const std::string& command) {
  // A bare name is resolved through PATH only at launch, so it passes here with canExecute true
  // and is left to the smoke run.
  if (command.find('/') == std::string::npos) {
    return {step(Kind::wrapperExecutable, true,
                 "Using PATH wrapper command " + command + "; the read-only smoke will prove whether it launches."),
            true};
  }
  // X_OK is tried first, then R_OK, to tell a present but non-executable file from a missing or
  // unreadable one.
  if (::access(command.c_str(), X_OK) == 0) {
    return {step(Kind::wrapperExecutable, true, "Executable wrapper at " + command), true};
  }
  if (::access(command.c_str(), R_OK) == 0) {
    return {step(Kind::wrapperExecutable, false, "Wrapper found but is not executable: " + command), false};
  }
  return {step(Kind::wrapperExecutable, false, "Wrapper not readable at " + command), false};
}

AgentHandoffVerificationStep inspectConfig(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw. An error such as a denied permission reports "not
  // found".
  if (fs::exists(path, error)) return step(Kind::configWritten, true, "ORV MCP config is present at " + path);
  return step(Kind::configWritten, false, "Config file was not found at " + path);
}

bool isLoopback(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  // A URL that fails strict parsing, or that has no host (such as a bare path), is not loopback.
  if (!parsed.isValid()) return false;
  const QString host = parsed.host(QUrl::FullyDecoded).toLower();
  if (host.isEmpty()) return false;
  return host == u"127.0.0.1" || host == u"localhost" || host == u"::1" || host == u"[::1]";
}

QCoro::Task<BrokerInspection> inspectBrokerHealth(std::string brokerURL) {
  // A non-loopback URL fails without any request, so this check never contacts a remote host.
  if (!isLoopback(brokerURL)) {
    co_return BrokerInspection{step(Kind::brokerHealth, false,
                                    "Broker health check only runs against loopback URLs; current URL is " + brokerURL),
                               false};
  }
  const QUrl base(QString::fromStdString(brokerURL), QUrl::StrictMode);
  const BrokerClient client(healthTimeoutSeconds);
  std::optional<BrokerHealth> health;
  std::string failure;
  try {
    QCoro::Task<BrokerHealth> request = client.get<BrokerHealth>(base, QStringLiteral("/health"));
    // Any std::exception from the request leaves health empty, and its text becomes the failure
    // detail.
    health = co_await std::move(request);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!health) {
    co_return BrokerInspection{step(Kind::brokerHealth, false, "GET /health failed at " + brokerURL + ": " + failure),
                               false};
  }
  // Both a true ok flag and the expected service name are required, so a different service
  // answering on that port fails.
  if (health->ok && health->service == "tarnlink-broker") {
    co_return BrokerInspection{step(Kind::brokerHealth, true, "GET /health responded as Orvane at " + brokerURL), true};
  }
  co_return BrokerInspection{
      step(Kind::brokerHealth, false, "GET /health responded but did not report the Orvane broker"), false};
}

QCoro::Task<WrapperExecutionResult> executeWrapperCheck(std::string command, std::string profile, std::string brokerURL,
                                                        std::string stateDirectory, std::string runtimeLane,
                                                        EnvironmentMap environment,
                                                        AgentHandoffVerifierSettings settings) {
  ChildProcessRequest request;
  // For example, /x/launch.sh with profile work runs "/x/launch.sh --profile work --check". A bare
  // name runs through "/usr/bin/env name --profile work --check", so env finds it on PATH.
  QStringList arguments{QStringLiteral("--profile"), QString::fromStdString(profile), QStringLiteral("--check")};
  if (command.find('/') != std::string::npos) {
    request.program = QString::fromStdString(command);
  } else {
    request.program = QStringLiteral("/usr/bin/env");
    arguments.prepend(QString::fromStdString(command));
  }
  request.arguments = std::move(arguments);
  request.environment = launcherEnvironment(std::move(environment), brokerURL, stateDirectory, runtimeLane);
  // With the default settings the launcher is asked to stop at 8 s and killed by about 10 s.
  request.timeout = settings.launcherLimit;
  request.terminationGrace = settings.terminationGrace;

  std::optional<ChildProcessOutcome> outcome;
  std::string launchFailure;
  try {
    outcome = co_await runChildProcess(std::move(request));
  } catch (const ChildProcessLaunchError& error) {
    launchFailure = error.what();
  }
  if (!outcome) co_return WrapperExecutionResult{std::nullopt, launchFailure, false};
  co_return WrapperExecutionResult{WrapperCheckPayload::decode(outputText(outcome->standardOutput)),
                                   trimmed(outputText(outcome->standardError)), outcome->timedOut};
}

QCoro::Task<SmokeInspection> runWrapperCheck(std::string command, std::string profile, std::string brokerURL,
                                             std::string stateDirectory, std::string runtimeLane, bool canRun,
                                             EnvironmentMap environment, AgentHandoffVerifierSettings settings) {
  if (!canRun) {
    co_return SmokeInspection{
        step(Kind::readOnlySmoke, false, "Skipped until the local profile and wrapper are available"), false};
  }
  // profile is copied rather than moved, because judgedDetail still needs it after the run.
  QCoro::Task<WrapperExecutionResult> run =
      executeWrapperCheck(std::move(command), profile, std::move(brokerURL), std::move(stateDirectory),
                          std::move(runtimeLane), std::move(environment), settings);
  const WrapperExecutionResult result = co_await std::move(run);
  bool accepted = false;
  std::string detail = judgedDetail(result, profile, accepted);
  co_return SmokeInspection{step(Kind::readOnlySmoke, accepted, std::move(detail)), accepted};
}

bool isTrustedCheckoutScript(const fs::path& script) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link fails the regular-file test. The owner must be
  // the effective user or root, and neither group nor others may write.
  if (::lstat(script.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  return ::access(script.c_str(), X_OK) == 0;
}

std::string resolveWrapperCommand(const ORVRuntimeIdentity& runtimeIdentity, const platform::BundleDescription& bundle,
                                  const fs::path& homeDirectory) {
  std::vector<fs::path> candidates;
  // The checkout search runs only in the development lane, and only when the bundle's path is
  // known.
  if (runtimeIdentity.lane == ORVRuntimeLane::development && !bundle.bundleURL.empty()) {
    fs::path folder = bundle.bundleURL.lexically_normal();
    // A trailing slash leaves an empty filename. Dropping it makes the first parent step reach the
    // folder that contains the bundle, e.g. /a/App.app/ checks /a first.
    if (!folder.has_filename()) folder = folder.parent_path();
    // has_relative_path stops the climb at the root, so at most eight folders are checked.
    for (int level = 0; level < checkoutSearchDepth && folder.has_relative_path(); ++level) {
      folder = folder.parent_path();
      const fs::path script = folder / launcherInService;
      // A folder counts as a checkout only with a readable package.json and a script that passes
      // isTrustedCheckoutScript. The nearest such folder wins, and the climb stops there.
      if (::access((folder / "package.json").c_str(), R_OK) == 0 && isTrustedCheckoutScript(script)) {
        candidates.push_back(script);
        break;
      }
    }
  }
  // Appended to appName. Name "X" gives X.app/Contents/Resources/Service/ followed by the
  // launcher's relative path.
  const std::string installedCopy = ".app/Contents/Resources/Service/" + std::string(launcherInService);
  if (!runtimeIdentity.serviceRootURL.empty()) candidates.push_back(runtimeIdentity.serviceRootURL / launcherInService);
  if (!bundle.resourcesURL.empty()) candidates.push_back(bundle.resourcesURL / "Service" / launcherInService);
  if (!homeDirectory.empty()) {
    candidates.push_back(homeDirectory / "Applications" / (runtimeIdentity.appName + installedCopy));
  }
  candidates.push_back(fs::path("/Applications") / (runtimeIdentity.appName + installedCopy));
  // Tried in insertion order: checkout, service root, bundle resources, home Applications, then
  // /Applications. Empty inputs were never added.
  for (const fs::path& candidate : candidates) {
    if (isReadableFile(candidate)) return candidate.string();
  }
  // The bare name, which inspectWrapper passes and executeWrapperCheck runs through /usr/bin/env.
  return std::string(wrapperScriptName);
}

}  // namespace orv::AgentHandoffVerifier
