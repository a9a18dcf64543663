/*
 * Builds, checks and hands out an agent's local setup for AppModel. The derived members choose the
 * profile, wrapper command and broker URL that go into an AgentHandoffConfig. verifyAgentHandoff
 * runs the profile, wrapper, optional config, broker health and wrapper smoke checks, and
 * publishes the report as lastAgentHandoffVerification. The copy paths verify first and write the
 * clipboard only when the report passes. connectAgentApp asks the broker to connect a client, then
 * verifies the profile the broker returns. Each coroutine holds an Alive guard and checks it after
 * every suspension before it writes model state.
 */
#include "app/agents/AgentClientSetupWriter.h"
#include "app/agents/AgentHandoffVerifier.h"
#include "app/model/AgentProfileName.h"
#include "app/model/AgentProfileStoreRun.h"
#include "app/model/HandoffActionKeys.h"
#include "app/model/ModelOperation.h"
#include "support/JSON.h"
#include "support/Text.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace orv {

namespace {

namespace Text {
constexpr std::string_view failedValidation =
    "Agent handoff not copied: generated setup failed validation. Nothing was written to the clipboard.";
constexpr std::string_view readBackMismatch = "Agent handoff copy could not be verified. Try copying again.";
constexpr std::string_view saveProfileFirst = "Save the local setup profile before copying agent setup";
constexpr std::string_view createKeyFirst = "Create an agent key before verifying the handoff";
constexpr std::string_view manualSnippet = "This agent requires a manual setup snippet.";
constexpr std::string_view connectedAndVerified = "Caller-bound profile created and verified";
constexpr std::string_view connectedNeedsReview = "Caller-bound profile created; review verification";
}  // namespace Text

// Any lane other than production yields "development".
std::string laneWord(ORVRuntimeLane lane) { return lane == ORVRuntimeLane::production ? "production" : "development"; }

// The view does not own the bytes, so it is valid only while the QByteArray lives and is not
// changed.
std::string_view bytesOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The connect answer, decoded; what the reader throws counts as the request's failure.
QCoro::Task<BrokerAgentConnectResponse> decodedConnection(QCoro::Task<QByteArray> request) {
  // The answer is kept in a local so the view passed to decodeJSON stays valid for the whole
  // decode.
  const QByteArray answer = co_await std::move(request);
  co_return decodeJSON<BrokerAgentConnectResponse>(bytesOf(answer));
}

}  // namespace

// --- Derived members

std::string AppModel::resolvedAgentHandoffWrapperCommand() const {
  // Built only from the runtime identity, bundle and home directory, with no broker-reported
  // posture, so it serves as the fallback for the current command.
  return AgentHandoffVerifier::resolveWrapperCommand(collaborators_.runtimeIdentity, collaborators_.bundle,
                                                     collaborators_.homeDirectory);
}

std::string AppModel::currentAgentHandoffWrapperCommand() const {
  // The posture is stored before the broker's peer check and kept when it fails, and the command it
  // names is run here and written into agent configurations: it counts only from a verified broker,
  // and only when the configuration would keep it as it is, so the command checked is the one copied.
  if (brokerIdentityVerified() && localPosture().wrapperCommand) {
    const std::string reported = trimmed(*localPosture().wrapperCommand);
    // A reported command that sanitizing would alter in any way is dropped in favour of the
    // resolved one, as is a blank one.
    if (!reported.empty() && AgentHandoffConfig::sanitizeWrapperCommand(reported) == reported) return reported;
  }
  return resolvedAgentHandoffWrapperCommand();
}

AgentHandoffConfig AppModel::makeAgentHandoffConfig(const std::string& profile) const {
  const ORVRuntimeIdentity& identity = collaborators_.runtimeIdentity;
  // The profile is used as passed in; broker URL, wrapper command, state directory and lane word
  // come from current model state.
  return AgentHandoffConfig(profile, brokerURL().toString().toStdString(), currentAgentHandoffWrapperCommand(),
                            identity.stateDirectoryURL.string(), laneWord(identity.lane));
}

std::string AppModel::agentClientSnippet(const AgentClientDescriptor& agentClient) const {
  // The snippet always names the active profile, not a caller-chosen one.
  return AgentClientSetupWriter::renderSnippet(agentClient, activeAgentHandoffProfile(),
                                               brokerURL().toString().toStdString(), collaborators_.runtimeIdentity,
                                               collaborators_.bundle, collaborators_.homeDirectory);
}

std::string AppModel::activeAgentHandoffProfile() const {
  // Only the first active key counts when several exist.
  const std::vector<MasterKeySummary> keys = activeMasterKeys();
  // The configuration's profile rule, as makeAgentHandoffConfig would apply it.
  if (!keys.empty()) return AgentHandoffConfig::sanitizeProfile(AgentProfileName::forAgentID(keys.front().agentId));
  // With no active key, the created key's profile is used before the fallback constant.
  if (!createdMasterKeyProfile().empty()) return createdMasterKeyProfile();
  return std::string(AgentHandoffConstants::fallbackProfile);
}

bool AppModel::agentHandoffBaseReady() const {
  // Every condition must hold: a healthy, verified service, no failed root surface phase, an
  // operator session whenever operator mode is on, and at least one connected account and one
  // active key.
  if (!serviceHealthyAndVerified()) return false;
  if (localServiceStartPhase().rootSurfacePhase().isFailure()) return false;
  if (operatorStatus().enabled && operatorSessionID().empty()) return false;
  return connectedAccountsCount() > 0 && activeMasterKeysCount() > 0;
}

bool AppModel::agentHandoffVerified() const {
  const std::optional<AgentHandoffVerificationReport>& report = lastAgentHandoffVerification();
  // A passing report stops counting once the active profile or the broker URL changes.
  return report && report->passed() && report->profile == activeAgentHandoffProfile() &&
         report->brokerURL == brokerURL().toString().toStdString();
}

std::optional<AgentHandoffVerificationReport> AppModel::agentHandoffVerification(const std::string& profile) const {
  const std::optional<AgentHandoffVerificationReport>& report = lastAgentHandoffVerification();
  // Reports store the sanitized name, so the lookup sanitizes the argument before comparing.
  if (report && report->profile == AgentHandoffConfig::sanitizeProfile(profile)) return report;
  return std::nullopt;
}

// --- Verification

QCoro::Task<AgentHandoffVerificationReport> AppModel::verifyAgentHandoff(std::string profile,
                                                                         std::optional<std::string> configPath) {
  const Alive alive(*this);
  // The sanitized name is used for the action key, the status text and the report.
  const std::string checked = AgentHandoffConfig::sanitizeProfile(profile);
  // Held until the report is published, unless the model goes first.
  const RunningAction running(*this, HandoffActionKeys::verify(checked));
  statusMessage = "Verifying agent handoff for " + checked;

  // Everything the checks need is read here, before the first suspension.
  const ORVRuntimeIdentity& identity = collaborators_.runtimeIdentity;
  AgentHandoffVerificationReport report;
  report.id = QUuid::createUuid();
  report.profile = checked;
  report.brokerURL = trimmed(brokerURL().toString().toStdString());
  report.wrapperCommand = trimmed(currentAgentHandoffWrapperCommand());
  // An empty current command falls back to the resolved one, so the wrapper and smoke checks
  // always get a command to inspect.
  if (report.wrapperCommand.empty()) report.wrapperCommand = resolvedAgentHandoffWrapperCommand();
  report.configPath = configPath;
  report.checkedAt = std::chrono::system_clock::now();
  const std::string stateDirectory = identity.stateDirectoryURL.string();
  const std::string lane = laneWord(identity.lane);
  const std::filesystem::path profileStoreFolder = identity.profileStoreURL;
  const LocalAgentProfileStore store = agentProfileStore;
  const EnvironmentMap environment = collaborators_.environment();
  const AgentHandoffVerifierSettings settings = collaborators_.handoffVerifier;

  QCoro::Task<AgentHandoffVerifier::ProfileInspection> profileCheck =
      AgentHandoffVerifier::inspectProfile(checked, store, profileStoreFolder);
  const AgentHandoffVerifier::ProfileInspection profileStep = co_await std::move(profileCheck);
  report.profilePath = profileStep.keyPath;
  report.steps.push_back(profileStep.step);

  const AgentHandoffVerifier::WrapperInspection wrapperStep =
      AgentHandoffVerifier::inspectWrapper(report.wrapperCommand);
  report.steps.push_back(wrapperStep.step);
  // The config step is added only when a path was given, so a report holds four or five steps.
  if (configPath) report.steps.push_back(AgentHandoffVerifier::inspectConfig(*configPath));

  QCoro::Task<AgentHandoffVerifier::BrokerInspection> brokerCheck =
      AgentHandoffVerifier::inspectBrokerHealth(report.brokerURL);
  report.steps.push_back((co_await std::move(brokerCheck)).step);

  QCoro::Task<AgentHandoffVerifier::SmokeInspection> smokeCheck =
      AgentHandoffVerifier::runWrapperCheck(report.wrapperCommand, checked, report.brokerURL, stateDirectory, lane,
                                            profileStep.step.ok && wrapperStep.canExecute, environment, settings);
  report.steps.push_back((co_await std::move(smokeCheck)).step);

  // When the model is gone, the report is still returned to the caller but is never published.
  if (!alive) co_return report;
  // Each completed run replaces the previous report, whatever profile that report was for.
  lastAgentHandoffVerification = report;
  statusMessage = report.passed() ? "Agent handoff verified for " + checked +
                                        ": wrapper, local profile, broker, and read-only smoke passed"
                                  : "Agent handoff needs attention for " + checked + ": " + report.firstFailureDetail();
  co_return report;
}

QCoro::Task<std::optional<AgentHandoffVerificationReport>> AppModel::verifyActiveAgentHandoff() {
  const std::vector<MasterKeySummary> keys = activeMasterKeys();
  // With no active key, no verification runs and the caller gets nullopt.
  if (keys.empty()) {
    statusMessage = std::string(Text::createKeyFirst);
    co_return std::nullopt;
  }
  QCoro::Task<AgentHandoffVerificationReport> verification =
      verifyAgentHandoff(AgentHandoffConfig::sanitizeProfile(AgentProfileName::forAgentID(keys.front().agentId)));
  co_return co_await std::move(verification);
}

// --- Copy

bool AppModel::copyAgentHandoffConfig(const std::string& profile) {
  const AgentHandoffConfig config = makeAgentHandoffConfig(profile);
  // Validation happens before the clipboard is touched, so a failure here leaves the clipboard
  // unchanged.
  if (!AgentHandoffConfig::isValidClipboardText(config.clipboardText())) {
    fail(std::string(Text::failedValidation));
    return false;
  }
  const QString text = QString::fromStdString(config.clipboardText());
  Clipboard& clipboard = *collaborators_.clipboard;
  clipboard.replaceText(text);
  const std::optional<QString> readBack = clipboard.readText();
  // By this point the clipboard has already been replaced, so an unreadable or different read-back
  // fails after the write.
  if (!readBack || *readBack != text) {
    fail(std::string(Text::readBackMismatch));
    return false;
  }
  // The count is the size of the std::string setup text.
  const auto byteCount = static_cast<int64_t>(config.clipboardText().size());
  lastAgentSetupCopyProfile = config.profile();
  lastAgentSetupCopyByteCount = byteCount;
  // Raised on every successful copy, so copying the same profile twice still changes an observable
  // value.
  agentSetupCopySeq = agentSetupCopySeq() + 1;
  statusMessage = "Agent handoff copied for " + config.profile() + " (" + std::to_string(byteCount) +
                  " bytes): local wrapper, local broker, no provider credentials copied";
  return true;
}

QCoro::Task<bool> AppModel::copyAgentHandoffConfigIfVerified(std::string profile) {
  const Alive alive(*this);
  QCoro::Task<AgentHandoffVerificationReport> verification = verifyAgentHandoff(profile);
  const AgentHandoffVerificationReport report = co_await std::move(verification);
  // verifyAgentHandoff has already skipped publishing if the model went away; this check also
  // keeps the copy from running.
  if (!alive) co_return false;
  if (report.passed()) co_return copyAgentHandoffConfig(profile);
  fail("Agent handoff not copied for " + profile + ": " + report.firstFailureDetail());
  co_return false;
}

QCoro::Task<void> AppModel::copyAgentHandoffConfig(MasterKeySummary key) {
  return asCommand(copyAgentHandoffConfigSteps(std::move(key)));
}

QCoro::Task<void> AppModel::copyAgentHandoffConfigSteps(MasterKeySummary key) {
  const Alive alive(*this);
  // The profile comes straight from the agent ID and is not sanitized here; verifyAgentHandoff
  // sanitizes its own copy.
  const std::string profile = AgentProfileName::forAgentID(key.agentId);
  const RunningAction running(*this, HandoffActionKeys::copy(profile));
  // While a one-time key waits to be saved (its store failed), the created-key card stays on that
  // key's profile: pointing it at this key's profile would have "Save profile" write the one-time
  // key over this agent's stored key.
  if (!createdMasterKey()) createdMasterKeyProfile = profile;

  bool held = false;
  // A store error is treated the same as a key not being held.
  try {
    QCoro::Task<bool> check = runAgentProfileStore<bool>(profileStoreHoldsKey(profile));
    held = co_await std::move(check);
  } catch (const std::exception&) {
    held = false;
  }
  if (!alive) co_return;
  // The saved flag follows the same rule as the profile above: it is left alone while a one-time
  // key is waiting.
  if (!createdMasterKey()) createdMasterKeyProfileVerified = held;

  // A held key goes through verify-then-copy. Otherwise verification still runs, so the published
  // report shows the failing profile step, and then the copy is refused.
  if (held) {
    QCoro::Task<bool> copy = copyAgentHandoffConfigIfVerified(profile);
    co_await std::move(copy);
    co_return;
  }
  QCoro::Task<AgentHandoffVerificationReport> verification = verifyAgentHandoff(profile);
  co_await std::move(verification);
  if (!alive) co_return;
  fail("Local setup profile missing for " + profile +
       ". Recreate the agent key or save its one-time key before copying setup.");
}

QCoro::Task<void> AppModel::copyCreatedAgentHandoffConfig() { return asCommand(copyCreatedAgentHandoffConfigSteps()); }

QCoro::Task<void> AppModel::copyCreatedAgentHandoffConfigSteps() {
  const Alive alive(*this);
  const std::string profile = createdMasterKeyProfile();
  const RunningAction running(*this, HandoffActionKeys::copy(profile));
  // A renamed profile keeps the saved flag. A name that breaks the profile rule would be verified
  // and copied as the fallback profile, another agent's setup: the store's own check decides instead.
  const std::string name = trimmed(profile);
  const bool nameKeepsRule = AgentHandoffConfig::sanitizeProfile(name) == name;
  // The store is consulted when the flag is unset or the name would change under sanitizing; a
  // flagged name that keeps the rule skips the lookup.
  if (!createdMasterKeyProfileVerified() || !nameKeepsRule) {
    // Its answer, not the flag: an empty name is not looked up and leaves the flag as it was.
    QCoro::Task<bool> check = verifyCreatedMasterKeyProfile();
    const bool verified = co_await std::move(check);
    if (!alive) co_return;
    if (!verified) {
      statusMessage = std::string(Text::saveProfileFirst);
      co_return;
    }
  }
  // The profile is read again after the await instead of using the local copy taken at the start.
  QCoro::Task<bool> copy = copyAgentHandoffConfigIfVerified(createdMasterKeyProfile());
  co_await std::move(copy);
}

// --- Agent clients

QCoro::Task<AgentClientSetupResult> AppModel::connectAgentApp(AgentClientDescriptor agentClient) {
  // Clients without autoWrite get the manual-snippet message as an error, and the broker is never
  // contacted.
  if (!agentClient.autoWrite) {
    co_return AgentClientSetupResult{.message = std::string(Text::manualSnippet), .isError = true};
  }
  const Alive alive(*this);
  std::string failure;
  Request<BrokerAgentConnectResponse> connection{
      .progress = "Connecting " + agentClient.label + " with caller-bound proof",
      .send =
          [this, path = QString::fromStdString("/v1/agents/" + agentClient.id + "/connect")] {
            return decodedConnection(client.postJSON(brokerURL(), path, JSONObject{}, operatorHeaders()));
          },
      .wording = FailureWording::friendly,
      .onFailure = [&failure](const std::string& text) { failure = text; },
      .refreshAfter = false};
  QCoro::Task<std::optional<BrokerAgentConnectResponse>> request = runRequest(std::move(connection));
  const std::optional<BrokerAgentConnectResponse> answer = co_await std::move(request);
  // A missing answer returns whatever text onFailure recorded as the error message.
  if (!answer) co_return AgentClientSetupResult{.message = failure, .isError = true};

  // Verifies the profile the broker reports, and passes its config path so the config step is
  // included.
  QCoro::Task<AgentHandoffVerificationReport> verification = verifyAgentHandoff(answer->profile, answer->configPath);
  AgentHandoffVerificationReport report = co_await std::move(verification);
  // The refresh happens only while the model is alive; the result is built from local values
  // either way.
  if (alive) co_await refresh();
  const bool passed = report.passed();
  co_return AgentClientSetupResult{
      .message = std::string(passed ? Text::connectedAndVerified : Text::connectedNeedsReview),
      .isError = !answer->brokerAccepted || !passed,
      .action = answer->action,
      .configPath = answer->configPath,
      .profile = answer->profile,
      .verification = std::move(report),
  };
}

}  // namespace orv
