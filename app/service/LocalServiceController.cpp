/*
 * Runs the service script as a coroutine. A worker thread prepares the service root and node under
 * a lock. After the await, the child's environment and request are built from the result, and the
 * child's standard output is decoded into a status. Worker errors come back as exception_ptr and
 * are rethrown in the coroutine. Every run and reset holds its own reference to the immutable
 * context. A reset chains uninstall, folder removal on a worker and install.
 */
#include "app/service/LocalServiceController.h"

#include "app/service/LocalServiceControlError.h"
#include "app/service/LocalServiceEnvironment.h"
#include "app/service/UnlockModePreferences.h"
#include "core/QaHarnessServicePolicy.h"
#include "platform/ChildProcess.h"
#include "support/Text.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>
#include <cmath>
#include <exception>
#include <mutex>

namespace orv {

struct LocalServiceController::Context {
  ORVRuntimeIdentity runtimeIdentity;
  platform::BundleDescription bundle;
  std::shared_ptr<const Preferences> preferences;
  std::shared_ptr<LocalServicePreparation> preparation;
  EnvironmentSource environment;
  Settings settings;
  // Preparation copies files into the one service root: runs take turns at it.
  std::shared_ptr<std::mutex> preparationLock;
};

namespace {

using Context = LocalServiceController::Context;
using std::chrono::milliseconds;

milliseconds fromSeconds(double seconds) {
  // Zero, negative and NaN all fail the test and give zero; anything longer is capped at one day,
  // so 90000 seconds becomes 86400000 ms.
  if (!(seconds > 0)) return milliseconds(0);
  return milliseconds(std::llround(std::min(seconds, 86400.0) * 1000));
}

QStringList toStringList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

struct PreparedRun {
  std::filesystem::path serviceRoot;
  NodeInvocation node;
  LocalServiceEnvironmentInputs inputs;
  std::exception_ptr error;
};

// The file-system half of a run: the service root, node, and what the environment needs of them.
PreparedRun prepareRun(std::shared_ptr<const Context> context, LocalServiceCommand command) {
  PreparedRun prepared;
  // Every exception is kept rather than thrown across the worker thread, so the caller rethrows it
  // with its own type.
  try {
    // Held across all five queries, so no other run of this controller can copy over the root
    // between preparing it and finding its node.
    const std::lock_guard lock(*context->preparationLock);
    LocalServicePreparation& preparation = *context->preparation;
    prepared.serviceRoot = preparation.prepareServiceRoot(command);
    prepared.node = preparation.resolveNode(prepared.serviceRoot);
    prepared.inputs.packagedServiceRoot = preparation.isPackagedServiceRoot(prepared.serviceRoot);
    prepared.inputs.legacyKeychainMode = preparation.usesLegacyKeychainMode();
    prepared.inputs.trustedAppPaths = preparation.trustedAppPaths();
  } catch (...) {
    prepared.error = std::current_exception();
  }
  return prepared;
}

QCoro::Task<LocalServiceStatus> runCommand(std::shared_ptr<const Context> context, LocalServiceCommand command,
                                           std::optional<double> timeout) {
  const std::string word(commandWord(command));
  // Refused before any file work or child process.
  if (!QaHarnessServicePolicy::allows(word, context->bundle.infoDictionary)) {
    throw LocalServiceControlError(LocalServiceControlError::Kind::qaHarnessReadOnly);
  }
  // Preparation may copy the whole service, so it runs on a worker thread, not the caller's.
  const PreparedRun prepared = co_await QtConcurrent::run(prepareRun, context, command);
  if (prepared.error) std::rethrow_exception(prepared.error);
  const std::filesystem::path& serviceRoot = prepared.serviceRoot;
  const NodeInvocation& node = prepared.node;
  // Read fresh for each run; the same map also feeds the default time-out below.
  const EnvironmentMap inherited = context->environment();
  LocalServiceEnvironmentInputs inputs = prepared.inputs;
  inputs.operatorSealedEnabled = context->preferences->boolValue(UnlockModePreferences::operatorSealedEnabled);
  inputs.resourcesURL = context->bundle.resourcesURL;
  // With no resources folder, the signer flag stays false.
  if (!inputs.resourcesURL.empty()) {
    const std::filesystem::path signer = inputs.resourcesURL / "bin" / "orv-pop-signer";
    std::error_code error;
    inputs.boundProfileSignerExecutable =
        std::filesystem::is_regular_file(signer, error) && ::access(signer.c_str(), X_OK) == 0;
  }
  QProcessEnvironment environment;
  for (const auto& [name, value] : localServiceEnvironment(inherited, context->runtimeIdentity, inputs)) {
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }

  ChildProcessRequest request;
  request.program = QString::fromStdString(node.executable.string());
  request.arguments = toStringList(node.argumentsPrefix);
  // Arguments are node's own prefix, then the script path, then the command word.
  request.arguments << QString::fromStdString((serviceRoot / "scripts" / "local-service.mjs").string())
                    << QString::fromStdString(word);
  request.workingDirectory = QString::fromStdString(serviceRoot.string());
  request.environment = environment;
  // An explicit time-out wins, then the settings override, then the command's default; an explicit
  // zero or negative time-out becomes zero.
  request.timeout =
      timeout ? fromSeconds(*timeout)
              : context->settings.defaultTimeoutOverride.value_or(fromSeconds(timeoutSeconds(command, inherited)));
  request.terminationGrace = context->settings.terminationGrace;

  std::optional<ChildProcessOutcome> outcome;
  try {
    outcome = co_await runChildProcess(std::move(request));
  } catch (const ChildProcessLaunchError& error) {
    throw LocalServiceLaunchError(error.what());
  }
  // Time-out is checked before the exit status, so a killed script reports timedOut, not
  // commandFailed.
  if (outcome->timedOut) throw LocalServiceControlError(LocalServiceControlError::Kind::timedOut, word);
  if (!outcome->exitedCleanly) throw LocalServiceControlError(LocalServiceControlError::Kind::commandFailed);
  std::string output = outcome->standardOutput.value_or(QByteArray()).toStdString();
  // Output that is not valid UTF-8 is emptied, so an invalidStatus payload is always valid text.
  if (!isValidUTF8(output)) output.clear();
  if (auto status = decodeStatusOutput(output)) co_return std::move(*status);
  throw LocalServiceControlError(LocalServiceControlError::Kind::invalidStatus, std::move(output));
}

// Deletes the state root, the log folder and the service root, stopping at the first refusal.
std::exception_ptr removeServiceFolders(std::shared_ptr<const Context> context) {
  try {
    // The preparation lock again, so a removal never overlaps a copy into the service root.
    const std::lock_guard lock(*context->preparationLock);
    const ORVRuntimeIdentity& identity = context->runtimeIdentity;
    // The first refusal leaves the folders after it in place.
    for (const auto* target : {&identity.stateRootURL, &identity.logDirectoryURL, &identity.serviceRootURL}) {
      context->preparation->removeORVOwnedTarget(*target);
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

QCoro::Task<LocalServiceStatus> resetVault(std::shared_ptr<const Context> context) {
  // Reset has its own policy word, checked before anything else.
  if (!QaHarnessServicePolicy::allows("resetLocalVaultState", context->bundle.infoDictionary)) {
    throw LocalServiceControlError(LocalServiceControlError::Kind::qaHarnessReadOnly);
  }
  try {
    // The uninstall is a full run with its own policy check and preparation; every failure, a
    // launch error included, is swallowed.
    co_await runCommand(context, LocalServiceCommand::uninstall, std::nullopt);
  } catch (...) {
    // A service that cannot be uninstalled is still reset: its folders go and it is installed afresh.
  }
  // Folder removal runs on a worker thread, like preparation, and its error is rethrown here.
  const std::exception_ptr removal = co_await QtConcurrent::run(removeServiceFolders, context);
  if (removal) std::rethrow_exception(removal);
  co_return co_await runCommand(context, LocalServiceCommand::install, std::nullopt);
}

}  // namespace

LocalServiceController::LocalServiceController(ORVRuntimeIdentity runtimeIdentity, platform::BundleDescription bundle,
                                               std::shared_ptr<const Preferences> preferences,
                                               std::shared_ptr<LocalServicePreparation> preparation,
                                               EnvironmentSource environment, Settings settings)
    : context_(std::make_shared<const Context>(
          Context{std::move(runtimeIdentity), std::move(bundle), std::move(preferences), std::move(preparation),
                  std::move(environment), settings, std::make_shared<std::mutex>()})) {}

const ORVRuntimeIdentity& LocalServiceController::runtimeIdentity() const { return context_->runtimeIdentity; }

QCoro::Task<LocalServiceStatus> LocalServiceController::run(LocalServiceCommand command,
                                                            std::optional<double> timeoutSeconds) const {
  // The context goes into the coroutine by value, so the task keeps it alive after this object is
  // gone.
  return runCommand(context_, command, timeoutSeconds);
}

QCoro::Task<LocalServiceStatus> LocalServiceController::resetLocalVaultState() const { return resetVault(context_); }

}  // namespace orv
