/*
 * Runs the app model's refresh cycle. It reads the local service status, and may stop and
 * reinstall a stale or mismatched broker. It then fetches the broker's unauthenticated health,
 * posture and operator status, checks the broker's identity, ensures an operator session and loads
 * the operator lists. refreshSteps guards the whole cycle with isRefreshing and reruns itself when
 * a new broker address asks for it. Every early exit ends through one of the endRefreshWith
 * helpers or lockOperatorSurfaces. reconcileServiceOnLaunchSteps calls refreshSteps itself after a
 * reinstall, which is why runRefreshSteps lowers isRefreshing around that call and reconcile keeps
 * its own in-progress flag.
 */
#include "app/model/ModelOperation.h"

#include "app/broker/ConnectorRecords.h"
#include "app/model/BrokerAnswers.h"
#include "app/model/Outcome.h"
#include "app/model/RefreshDecisions.h"
#include "app/model/ServiceConditions.h"
#include "core/OperatorSessionRules.h"
#include "support/Text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace orv {

using namespace ServiceConditions;

namespace {

// Pause between port checks in waitForListenerFree; with the default 5 second wait that is about
// 25 checks.
constexpr std::chrono::milliseconds listenerFreePollPause{200};
// Short timeout for the identity probe, so a broker that hangs is soon treated as different from
// the installed one.
constexpr double postureProbeTimeoutSeconds = 2;
// Used when ORV_TAKEOVER_WAIT_SECONDS is absent, unparsable or not a number.
constexpr double defaultTakeoverWaitSeconds = 5;
// How long a freshly reinstalled broker may take to start listening before the refresh goes on
// anyway.
constexpr int newBrokerDeadlineSeconds = 30;

namespace Text {
constexpr std::string_view checking = "Checking ORV";
constexpr std::string_view checked = "Local service checked";
constexpr std::string_view needsRepair = "Different ORV service needs repair";
constexpr std::string_view unexpectedService = "Unexpected local service";
constexpr std::string_view unexpectedServiceOnPort = "Unexpected local service on ORV port";
constexpr std::string_view developmentLaneMismatch =
    "The local broker does not match this development lane. Repair & Restart to use the isolated dev service.";
constexpr std::string_view sessionLocked = "Operator session locked";
constexpr std::string_view someDataMissing = "ORV service is on; some data could not refresh";
constexpr std::string_view serviceUnavailable = "ORV service unavailable";
constexpr std::string_view restarting = "Restarting the background service\u2026";
constexpr std::string_view restarted = "Restarted the background service.";
}  // namespace Text

// Becomes the failed start phase's text in endRefreshWithUnverifiedBroker, naming the address that
// failed.
std::string identityFailureText(const QUrl& brokerURL) {
  return "Local broker identity could not be verified at " + brokerURL.toString().toStdString() +
         ". Close any other service on that address, then try Repair & Restart.";
}

// The trimmed value when it is present and not empty.
std::optional<std::string> trimmedValue(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

// True only when both values are present, non-empty after trimming, and equal. " abc " matches
// "abc", but two missing values do not match, so an unknown build never counts as the installed
// one.
bool sameTrimmedValue(const std::optional<std::string>& running, const std::optional<std::string>& installed) {
  const std::optional<std::string> left = trimmedValue(running);
  const std::optional<std::string> right = trimmedValue(installed);
  return left && right && *left == *right;
}

}  // namespace

QCoro::Task<void> AppModel::refresh() { return asCommand(refreshSteps()); }

QCoro::Task<void> AppModel::refreshSteps() {
  // A call made while a refresh runs is dropped, not queued; the later rerun flag is the only way
  // to ask for another pass.
  if (isRefreshing()) co_return;
  const Alive alive(*this);
  isRefreshing = true;
  statusMessage = std::string(Text::checking);
  // Swallowing here is what lets the flag below be lowered; without it a thrown error would leave
  // isRefreshing set and block every later refresh.
  try {
    co_await runRefreshSteps();
  } catch (const std::exception&) {
    // Every expected failure has its own ending; anything else must still release the guard below.
  }
  if (!alive) co_return;
  // Settles the start phase from what this pass learned, before the flag drops.
  reconcileStartPhase();
  isRefreshing = false;
  migrateFirstRunVaultModeForExistingUsers();
  if (shouldOfferTouchIDSetup()) shouldOfferTouchIDSetup = false;
  // The flag is cleared before the rerun, so one request causes one more full pass. A flag raised
  // during that pass causes another.
  if (refreshAgainForNewBrokerAddress) {
    refreshAgainForNewBrokerAddress = false;
    co_await refreshSteps();
  }
}

QCoro::Task<void> AppModel::runRefreshSteps() {
  const Alive alive(*this);
  co_await refreshLocalServiceStatusSteps();
  if (!alive) co_return;

  // Only our own out-of-date service is replaced here. A port conflict belongs to another program,
  // and the in-progress flag stops the refresh run by the takeover from starting a second
  // takeover.
  if (isStaleOrMismatched(localServiceStatus()) && !isPortConflict(localServiceStatus()) &&
      !localServiceReconcileInProgress()) {
    // Lowered so that the refresh the takeover runs after replacing the broker runs in full.
    isRefreshing = false;
    const bool replaced = co_await reconcileServiceOnLaunchSteps();
    if (!alive) co_return;
    isRefreshing = true;
    // True means either the running broker already matched or the reinstall ended healthy; either
    // way the status is read again before it is judged below.
    if (replaced) {
      co_await refreshLocalServiceStatusSteps();
      if (!alive) co_return;
    }
  }

  const LocalServiceStatus& status = localServiceStatus();
  // Any of these ends the refresh before a network request is sent.
  if (isPortConflict(status) || isStaleOrMismatched(status) || isStartFailed(status) || localServiceOffline()) {
    endRefreshWithServiceFailure();
    co_return;
  }

  // The unauthenticated requests, in parallel; nothing is stored unless all three arrive.
  QCoro::Task<BrokerHealth> healthRequest = unguardedClient.get<BrokerHealth>(brokerURL(), QStringLiteral("/health"));
  QCoro::Task<LocalPosture> postureRequest =
      unguardedClient.get<LocalPosture>(brokerURL(), QStringLiteral("/v1/local-posture"));
  QCoro::Task<OperatorStatus> statusRequest =
      unguardedClient.get<OperatorStatus>(brokerURL(), QStringLiteral("/v1/operator/status"));
  auto answers = co_await allOf(std::move(healthRequest), std::move(postureRequest), std::move(statusRequest));
  if (!alive) co_return;
  if (!answers) {
    endRefreshWithRequestFailure(answers.failure());
    co_return;
  }
  const auto& [fetchedHealth, fetchedPosture, fetchedStatus] = *answers;

  // A foreign service keeps its posture on display but gets no operator status, and its health is
  // marked not ok.
  if (!BrokerAnswers::namesSystemBroker(fetchedHealth)) {
    health = BrokerHealth{.ok = false,
                          .service = fetchedHealth.service,
                          .error = std::string(Text::unexpectedService),
                          .vault = fetchedHealth.vault};
    localPosture = fetchedPosture;
    brokerIdentityVerified = false;
    lockOperatorSurfaces(std::string(Text::unexpectedServiceOnPort));
    co_return;
  }
  adoptBrokerAnswers(fetchedHealth, fetchedPosture, fetchedStatus);

  // In the development lane the broker must also match the runtime's lane. Otherwise the session
  // is dropped and the start phase fails with a Repair & Restart hint.
  if (runtimeIdentity().lane == ORVRuntimeLane::development &&
      !RefreshDecisions::developmentBrokerMatchesRuntime(fetchedPosture, runtimeIdentity())) {
    operatorSessionID = "";
    brokerIdentityVerified = false;
    localServiceStartPhase = LocalServiceStartPhase::failed(std::string(Text::developmentLaneMismatch));
    lockOperatorSurfaces(std::string(BrokerAnswers::Text::verifyDevelopmentBroker));
    co_return;
  }

  // Snapshot of the address generation, compared after the await to tell whether the address moved
  // during the check.
  const uint64_t generation = brokerAddressGeneration;
  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!alive) co_return;
  // The address changed under the check: the refresh that follows checks the new one.
  if (!verified && generation != brokerAddressGeneration && refreshAgainForNewBrokerAddress) co_return;
  if (!verified) {
    endRefreshWithUnverifiedBroker();
    co_return;
  }

  const OperatorStatus sessionStatus = fetchedStatus;
  // With local-file unlock a session can be opened without the user, so it is tried silently. Its
  // error is dropped and judged by the next test.
  if (sessionStatus.enabled && operatorSessionID().empty() && sessionStatus.unlockMethod == localFileUnlockMethod) {
    try {
      co_await ensureOperatorSession(sessionStatus);
    } catch (const std::exception&) {
      // Decided by the test below.
    }
    if (!alive) co_return;
  }
  // The operator is enabled and still has no session, for example when a passphrase is needed, so
  // the lists stay locked.
  if (sessionStatus.enabled && operatorSessionID().empty()) {
    lockOperatorSurfaces(std::string(Text::sessionLocked));
    co_return;
  }
  // Runs on every pass that gets here, whether or not a session exists. attempt turns a thrown
  // failure into an Outcome worded for broker errors.
  QCoro::Task<Outcome<void>> ensuring = attempt(ensureOperatorSession(sessionStatus), FailureWording::brokerWords);
  const Outcome<void> session = co_await std::move(ensuring);
  if (!alive) co_return;
  if (!session) {
    // A needed passphrase takes priority over the raw failure text.
    lockOperatorSurfaces(operatorPassphraseRequired() ? std::string(OperatorSessionText::passphraseNeeded)
                                                      : session.failure());
    co_return;
  }

  co_await loadOperatorLists();
}

void AppModel::adoptBrokerAnswers(const BrokerHealth& answeredHealth, const LocalPosture& answeredPosture,
                                  const OperatorStatus& answeredStatus) {
  health = answeredHealth;
  localPosture = answeredPosture;
  operatorStatus = answeredStatus;
  vaultStatus = BrokerAnswers::vaultStatus(answeredHealth);
  // An unconfigured vault clears the web first-run mark, so first-run steps can be offered again.
  if (answeredHealth.vault && BrokerAnswers::isUnconfiguredVault(*answeredHealth.vault)) clearWebFirstRunCompleted();
}

QCoro::Task<void> AppModel::loadOperatorLists() {
  const Alive alive(*this);
  // Headers are taken once, so all seven requests and the proof request carry the same session.
  const BrokerClient::Headers headers = operatorHeaders();
  // The session leaves with every one of these: read the listener right before they go.
  if (!brokerListenersStillOurs()) {
    endRefreshWithUnverifiedBroker();
    co_return;
  }
  QCoro::Task<ConnectorsResponse> connectorsRequest =
      client.get<ConnectorsResponse>(brokerURL(), QStringLiteral("/v1/connectors"), headers);
  QCoro::Task<ApprovalsResponse> approvalsRequest =
      client.get<ApprovalsResponse>(brokerURL(), QStringLiteral("/v1/approvals"), headers);
  QCoro::Task<ConnectionsResponse> connectionsRequest =
      client.get<ConnectionsResponse>(brokerURL(), QStringLiteral("/v1/connections"), headers);
  QCoro::Task<MasterKeysResponse> keysRequest =
      client.get<MasterKeysResponse>(brokerURL(), QStringLiteral("/v1/master-keys"), headers);
  QCoro::Task<ProxyProfilesResponse> profilesRequest =
      client.get<ProxyProfilesResponse>(brokerURL(), QStringLiteral("/v1/proxy/profiles"), headers);
  QCoro::Task<ProxyServicesResponse> servicesRequest =
      client.get<ProxyServicesResponse>(brokerURL(), QStringLiteral("/v1/proxy/services"), headers);
  QCoro::Task<AuditResponse> auditRequest =
      client.get<AuditResponse>(brokerURL(), QStringLiteral("/v1/audit"), headers);
  // All seven run in parallel. If any fails, none of the lists are replaced.
  auto lists = co_await allOf(std::move(connectorsRequest), std::move(approvalsRequest), std::move(connectionsRequest),
                              std::move(keysRequest), std::move(profilesRequest), std::move(servicesRequest),
                              std::move(auditRequest));
  if (!alive) co_return;
  if (!lists) {
    endRefreshWithRequestFailure(lists.failure());
    co_return;
  }
  auto& [fetchedConnectors, fetchedApprovals, fetchedConnections, fetchedKeys, fetchedProfiles, fetchedServices,
         fetchedAudit] = *lists;

  connectors = std::move(fetchedConnectors.connectors);
  // Picks the first connector only when nothing is selected; an existing selection is kept even if
  // the new list lacks it.
  if (!selectedConnectorID() && !connectors().empty()) selectedConnectorID = connectors().front().id;
  approvals = std::move(fetchedApprovals.approvals);
  connections = std::move(fetchedConnections.connections);
  masterKeys = std::move(fetchedKeys.keys);
  proxyProfiles = std::move(fetchedProfiles.profiles);
  proxyServices = std::move(fetchedServices.services);
  auditEvents = std::move(fetchedAudit.events);

  // Checked again after the lists arrive, before the session goes out once more for the proof.
  if (!brokerListenersStillOurs()) {
    endRefreshWithUnverifiedBroker();
    co_return;
  }
  // A missing proof is shown as none; it does not fail the refresh.
  Outcome<LatestProofResponse> proof =
      co_await outcomeOf(client.get<LatestProofResponse>(brokerURL(), QStringLiteral("/v1/proof/latest"), headers));
  if (!alive) co_return;
  latestProof = proof ? std::optional<LatestProofResponse>(std::move(*proof)) : std::nullopt;
  statusMessage = std::string(Text::checked);
}

void AppModel::endRefreshWithServiceFailure() {
  // Keeps the vault part of the earlier health, so vault state still shows while the service is
  // down.
  health =
      BrokerHealth{.ok = false, .service = std::nullopt, .error = localServiceStatusDetail(), .vault = health().vault};
  localPosture = LocalPosture{};
  brokerIdentityVerified = false;
  // A stale or mismatched service gets the repair wording; any other failure shows the status
  // title.
  lockOperatorSurfaces(isStaleOrMismatched(localServiceStatus()) ? std::string(Text::needsRepair)
                                                                 : localServiceStatusTitle());
}

void AppModel::endRefreshWithUnverifiedBroker() {
  operatorSessionID = "";
  brokerIdentityVerified = false;
  localServiceStartPhase = LocalServiceStartPhase::failed(identityFailureText(brokerURL()));
  lockOperatorSurfaces(std::string(BrokerAnswers::Text::verifyBroker));
}

void AppModel::endRefreshWithRequestFailure(const std::string& description) {
  // The health held from an earlier refresh counts only while a broker is still seen on the port: a
  // service whose broker stopped listening is not on, however it last answered.
  if (isAnswering(localServiceStatus()) || (health().ok && localServiceBrokerListeningObserved())) {
    statusMessage = std::string(Text::someDataMissing);
    return;
  }
  health = BrokerHealth{.ok = false, .service = std::nullopt, .error = description, .vault = std::nullopt};
  fail(std::string(Text::serviceUnavailable));
}

void AppModel::reconcileStartPhase() {
  // The decision returns nothing when the phase should stay as it is.
  const std::optional<LocalServiceStartPhase> next = RefreshDecisions::reconcileStartPhase(
      localServiceStartPhase(), localServiceActionInProgress(), needsMacOSApproval(), serviceHealthyAndVerified());
  if (next) localServiceStartPhase = *next;
}

QCoro::Task<bool> AppModel::reconcileServiceOnLaunch() { return asCommand(reconcileServiceOnLaunchSteps()); }

QCoro::Task<bool> AppModel::reconcileServiceOnLaunchSteps() {
  // The same three guards as in runRefreshSteps, so a direct launch call cannot take over a port
  // conflict or run a second takeover.
  if (!isStaleOrMismatched(localServiceStatus())) co_return false;
  // Another program holds the port: nothing of ours to stop.
  if (isPortConflict(localServiceStatus())) co_return false;
  if (localServiceReconcileInProgress()) co_return false;
  const Alive alive(*this);
  // The shared pointer keeps this runner alive across the awaits below.
  const std::shared_ptr<LocalServiceRunner> runner = localService;
  localServiceReconcileInProgress = true;

  const std::optional<LocalPosture> running = co_await probeRunningBrokerIdentity();
  if (!alive) co_return false;
  const LocalServiceStatus& installed = localServiceStatus();
  // All three of build, channel and root must match. A match means the installed broker is already
  // running, so nothing is restarted.
  if (running && sameTrimmedValue(running->buildId, installed.buildId) &&
      sameTrimmedValue(running->buildChannel, installed.buildChannel) &&
      sameTrimmedValue(running->serviceRoot, installed.serviceRoot)) {
    localServiceReconcileInProgress = false;
    co_return true;
  }

  statusMessage = std::string(Text::restarting);
  // A failed stop is not reported: the install below replaces the broker either way.
  co_await outcomeOf(runner->run(LocalServiceCommand::stop, std::nullopt));
  if (!alive) co_return false;
  // The wait's result is not checked: the install runs even if the old listener is still up after
  // the timeout.
  co_await waitForListenerFree(takeoverWaitSeconds());
  if (!alive) co_return false;

  // A failed install is reported by the caller through the still stale status.
  Outcome<LocalServiceStatus> reinstalled = co_await outcomeOf(runner->run(LocalServiceCommand::install, std::nullopt));
  if (!alive) co_return false;
  // A failed install leaves the status stale, so the caller's checks end the refresh as a service
  // failure.
  if (!reinstalled) {
    localServiceReconcileInProgress = false;
    co_return false;
  }
  localServiceStatus = *reinstalled;
  // A reinstalled broker that already answers skips the wait of up to 30 seconds.
  if (!isAnswering(*reinstalled)) {
    co_await waitForBrokerListening(newBrokerDeadlineSeconds);
    if (!alive) co_return false;
  }

  // The in-progress flag is still set, so the nested refresh skips a second takeover. The caller
  // lowered isRefreshing, so this refresh is not dropped.
  co_await refreshSteps();
  if (!alive) co_return false;
  localServiceReconcileInProgress = false;
  if (serviceHealthyAndVerified()) {
    statusMessage = std::string(Text::restarted);
    co_return true;
  }
  // The reinstall ran but did not end healthy and verified, so the caller reads the status again
  // only when true.
  co_return false;
}

QCoro::Task<std::optional<LocalPosture>> AppModel::probeRunningBrokerIdentity() {
  // Its own client with the short timeout, so a slow broker cannot stall the takeover for the
  // shared client's full timeout.
  const BrokerClient probeClient(postureProbeTimeoutSeconds);
  // A broker that does not answer counts as different.
  Outcome<LocalPosture> posture =
      co_await outcomeOf(probeClient.get<LocalPosture>(brokerURL(), QStringLiteral("/v1/local-posture")));
  if (!posture) co_return std::nullopt;
  co_return std::move(*posture);
}

QCoro::Task<bool> AppModel::waitForListenerFree(double timeout) {
  // Without a known port there is nothing to poll, and the listener is reported as not freed.
  const std::optional<uint16_t> port = brokerPort();
  if (!port) co_return false;
  const Alive alive(*this);
  const std::shared_ptr<Clock> clock = collaborators_.clock;
  // Fractional seconds are kept: a timeout of 2.5 gives a deadline 2500 ms ahead.
  const auto deadline = clock->now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(timeout));
  // Checks the port, then sleeps 200 ms. The sleep is cancelled with the model, so the model being
  // gone is seen right after it.
  while (clock->now() < deadline) {
    const bool listening = co_await loopbackPortIsListening(*port);
    if (!alive) co_return false;
    if (!listening) co_return true;
    co_await clock->sleep(listenerFreePollPause, alive.cancellation());
    if (!alive) co_return false;
  }
  // One last check after the deadline, so a port freed during the final pause still counts as
  // free.
  const bool listening = co_await loopbackPortIsListening(*port);
  co_return !listening;
}

double AppModel::takeoverWaitSeconds() const {
  const std::optional<std::string> text = environmentValue(collaborators_.environment(), "ORV_TAKEOVER_WAIT_SECONDS");
  const std::optional<double> seconds = text ? parseDecimalDouble(*text) : std::nullopt;
  // Not-a-number would slip through any clamp; it counts as unparsable.
  if (!seconds || std::isnan(*seconds)) return defaultTakeoverWaitSeconds;
  // Keeps the wait between 1 and 60 seconds: "0.2" gives 1.0, "90" gives 60.0, "7.5" stays 7.5,
  // and infinity gives 60.
  return std::clamp(*seconds, 1.0, 60.0);
}

}  // namespace orv
