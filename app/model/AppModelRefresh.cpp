#include "app/model/AppModel.h"

#include "app/broker/ConnectorRecords.h"
#include "app/model/ServiceConditions.h"
#include "core/ServiceStatusCheck.h"
#include "support/Text.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace orv {

using namespace ServiceConditions;

namespace {

constexpr std::chrono::milliseconds listenerFreePollPause{200};
constexpr double postureProbeTimeoutSeconds = 2;
constexpr double defaultTakeoverWaitSeconds = 5;
constexpr int newBrokerDeadlineSeconds = 30;
constexpr std::string_view localFileUnlock = "local-file";

namespace Text {
constexpr std::string_view checking = "Checking ORV";
constexpr std::string_view checked = "Local service checked";
constexpr std::string_view needsRepair = "Different ORV service needs repair";
constexpr std::string_view unexpectedService = "Unexpected local service";
constexpr std::string_view unexpectedServiceOnPort = "Unexpected local service on ORV port";
constexpr std::string_view developmentLaneMismatch =
    "The local broker does not match this development lane. Repair & Restart to use the isolated dev service.";
constexpr std::string_view verifyDevelopmentBroker =
    "Verify the development broker identity before loading the dashboard.";
constexpr std::string_view verifyBroker = "Verify the local broker before loading the dashboard.";
constexpr std::string_view sessionLocked = "Operator session locked";
constexpr std::string_view passphraseNeeded = "This Mac's vault needs your ORV password to finish unlocking.";
constexpr std::string_view someDataMissing = "ORV service is on; some data could not refresh";
constexpr std::string_view serviceUnavailable = "ORV service unavailable";
constexpr std::string_view restarting = "Restarting the background service\u2026";
constexpr std::string_view restarted = "Restarted the background service.";
}  // namespace Text

std::string identityFailureText(const QUrl& brokerURL) {
  return "Local broker identity could not be verified at " + brokerURL.toString().toStdString() +
         ". Close any other service on that address, then try Repair & Restart.";
}

// A folder as the broker reports it: its path as text, without a trailing slash.
std::string pathText(const std::filesystem::path& folder) {
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The trimmed value when it is present and not empty.
std::optional<std::string> trimmedValue(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

bool sameTrimmedValue(const std::optional<std::string>& running, const std::optional<std::string>& installed) {
  const std::optional<std::string> left = trimmedValue(running);
  const std::optional<std::string> right = trimmedValue(installed);
  return left && right && *left == *right;
}

// Awaits a request of a group that another request's failure has made pointless, so that nothing of
// the group outlives the refresh; its own outcome no longer matters.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T>& request) {
  if (request.isReady()) co_return;
  try {
    co_await request;
  } catch (...) {
    // Dropped with the group.
  }
}

}  // namespace

QCoro::Task<void> AppModel::refresh() {
  if (isRefreshing()) co_return;
  isRefreshing = true;
  statusMessage = std::string(Text::checking);
  try {
    co_await runRefreshSteps();
  } catch (const std::exception&) {
    // Every expected failure has its own ending; anything else must still release the guard below.
  }
  reconcileStartPhase();
  isRefreshing = false;
  migrateFirstRunVaultModeForExistingUsers();
  if (shouldOfferTouchIDSetup()) shouldOfferTouchIDSetup = false;
}

QCoro::Task<void> AppModel::runRefreshSteps() {
  co_await refreshLocalServiceStatus();

  if (isStaleOrMismatched(localServiceStatus()) && !isPortConflict(localServiceStatus()) &&
      !localServiceReconcileInProgress()) {
    // Lowered so that the refresh the takeover runs after replacing the broker runs in full.
    isRefreshing = false;
    const bool replaced = co_await reconcileServiceOnLaunch();
    isRefreshing = true;
    if (replaced) co_await refreshLocalServiceStatus();
  }

  const LocalServiceStatus& status = localServiceStatus();
  if (isPortConflict(status) || isStaleOrMismatched(status) || isStartFailed(status) || localServiceOffline()) {
    endRefreshWithServiceFailure();
    co_return;
  }

  // The unauthenticated requests, in parallel; nothing is stored unless all three arrive.
  QCoro::Task<BrokerHealth> healthRequest = client.get<BrokerHealth>(brokerURL(), QStringLiteral("/health"));
  QCoro::Task<LocalPosture> postureRequest = client.get<LocalPosture>(brokerURL(), QStringLiteral("/v1/local-posture"));
  QCoro::Task<OperatorStatus> statusRequest =
      client.get<OperatorStatus>(brokerURL(), QStringLiteral("/v1/operator/status"));
  std::optional<BrokerHealth> fetchedHealth;
  std::optional<LocalPosture> fetchedPosture;
  std::optional<OperatorStatus> fetchedStatus;
  std::optional<std::string> failure;
  try {
    fetchedHealth = co_await healthRequest;
    fetchedPosture = co_await postureRequest;
    fetchedStatus = co_await statusRequest;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    co_await settle(postureRequest);
    co_await settle(statusRequest);
    endRefreshWithRequestFailure(*failure);
    co_return;
  }

  health = *fetchedHealth;
  localPosture = *fetchedPosture;

  if (fetchedHealth->service != ServiceStatusCheck::systemBrokerServiceName) {
    health = BrokerHealth{.ok = false,
                          .service = fetchedHealth->service,
                          .error = std::string(Text::unexpectedService),
                          .vault = fetchedHealth->vault};
    brokerIdentityVerified = false;
    lockOperatorSurfaces(std::string(Text::unexpectedServiceOnPort));
    co_return;
  }

  if (fetchedHealth->vault) {
    vaultStatus = *fetchedHealth->vault;
    if (lowercased(trimmed(*fetchedHealth->vault)) == "unconfigured") clearWebFirstRunCompleted();
  } else {
    vaultStatus = fetchedHealth->ok ? "Local vault active" : "Locked";
  }
  operatorStatus = *fetchedStatus;

  if (runtimeIdentity().lane == ORVRuntimeLane::development && !developmentBrokerMatchesRuntime(*fetchedPosture)) {
    operatorSessionID = "";
    brokerIdentityVerified = false;
    localServiceStartPhase = LocalServiceStartPhase::failed(std::string(Text::developmentLaneMismatch));
    lockOperatorSurfaces(std::string(Text::verifyDevelopmentBroker));
    co_return;
  }

  const bool verified = co_await ensureBrokerIdentityVerified();
  if (!verified) {
    operatorSessionID = "";
    localServiceStartPhase = LocalServiceStartPhase::failed(identityFailureText(brokerURL()));
    lockOperatorSurfaces(std::string(Text::verifyBroker));
    co_return;
  }

  const OperatorStatus& sessionStatus = *fetchedStatus;
  if (sessionStatus.enabled && operatorSessionID().empty() && sessionStatus.unlockMethod == localFileUnlock) {
    try {
      co_await ensureOperatorSession(sessionStatus);
    } catch (const std::exception&) {
      // Decided by the test below.
    }
  }
  if (sessionStatus.enabled && operatorSessionID().empty()) {
    lockOperatorSurfaces(std::string(Text::sessionLocked));
    co_return;
  }
  std::optional<std::string> sessionFailure;
  try {
    co_await ensureOperatorSession(sessionStatus);
  } catch (const std::exception& error) {
    sessionFailure = operatorPassphraseRequired() ? std::string(Text::passphraseNeeded) : std::string(error.what());
  }
  if (sessionFailure) {
    lockOperatorSurfaces(*sessionFailure);
    co_return;
  }

  co_await loadOperatorLists();
}

QCoro::Task<void> AppModel::loadOperatorLists() {
  const BrokerClient::Headers headers = operatorHeaders();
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
  std::optional<ConnectorsResponse> fetchedConnectors;
  std::optional<ApprovalsResponse> fetchedApprovals;
  std::optional<ConnectionsResponse> fetchedConnections;
  std::optional<MasterKeysResponse> fetchedKeys;
  std::optional<ProxyProfilesResponse> fetchedProfiles;
  std::optional<ProxyServicesResponse> fetchedServices;
  std::optional<AuditResponse> fetchedAudit;
  std::optional<std::string> failure;
  try {
    fetchedConnectors = co_await connectorsRequest;
    fetchedApprovals = co_await approvalsRequest;
    fetchedConnections = co_await connectionsRequest;
    fetchedKeys = co_await keysRequest;
    fetchedProfiles = co_await profilesRequest;
    fetchedServices = co_await servicesRequest;
    fetchedAudit = co_await auditRequest;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    co_await settle(approvalsRequest);
    co_await settle(connectionsRequest);
    co_await settle(keysRequest);
    co_await settle(profilesRequest);
    co_await settle(servicesRequest);
    co_await settle(auditRequest);
    endRefreshWithRequestFailure(*failure);
    co_return;
  }

  connectors = std::move(fetchedConnectors->connectors);
  if (!selectedConnectorID() && !connectors().empty()) selectedConnectorID = connectors().front().id;
  approvals = std::move(fetchedApprovals->approvals);
  connections = std::move(fetchedConnections->connections);
  masterKeys = std::move(fetchedKeys->keys);
  proxyProfiles = std::move(fetchedProfiles->profiles);
  proxyServices = std::move(fetchedServices->services);
  auditEvents = std::move(fetchedAudit->events);

  std::optional<LatestProofResponse> proof;
  try {
    proof = co_await client.get<LatestProofResponse>(brokerURL(), QStringLiteral("/v1/proof/latest"), headers);
  } catch (const std::exception&) {
    // A missing proof is shown as none; it does not fail the refresh.
  }
  latestProof = std::move(proof);
  statusMessage = std::string(Text::checked);
}

void AppModel::endRefreshWithServiceFailure() {
  health =
      BrokerHealth{.ok = false, .service = std::nullopt, .error = localServiceStatusDetail(), .vault = health().vault};
  localPosture = LocalPosture{};
  brokerIdentityVerified = false;
  lockOperatorSurfaces(isStaleOrMismatched(localServiceStatus()) ? std::string(Text::needsRepair)
                                                                 : localServiceStatusTitle());
}

void AppModel::endRefreshWithRequestFailure(const std::string& description) {
  if (health().ok || isAnswering(localServiceStatus())) {
    statusMessage = std::string(Text::someDataMissing);
    return;
  }
  health = BrokerHealth{.ok = false, .service = std::nullopt, .error = description, .vault = std::nullopt};
  fail(std::string(Text::serviceUnavailable));
}

void AppModel::reconcileStartPhase() {
  using Kind = LocalServiceStartPhase::Kind;
  if (localServiceActionInProgress()) return;
  const LocalServiceStartPhase& phase = localServiceStartPhase();
  if (isWorkingPhase(phase)) return;
  const bool approval = needsMacOSApproval();
  const bool healthy = serviceHealthyAndVerified();
  std::optional<LocalServiceStartPhase> next;
  switch (phase.kind()) {
    case Kind::idle:
      if (approval) next = LocalServiceStartPhase::needsApproval;
      break;
    case Kind::ready:
      if (approval) {
        next = LocalServiceStartPhase::needsApproval;
      } else if (!healthy) {
        next = LocalServiceStartPhase::idle;
      }
      break;
    case Kind::needsApproval:
      if (!approval) next = healthy ? LocalServiceStartPhase::ready : LocalServiceStartPhase::idle;
      break;
    default:
      if (isFailurePhase(phase) && healthy) {
        next = approval ? LocalServiceStartPhase::needsApproval : LocalServiceStartPhase::ready;
      }
      break;
  }
  if (next) localServiceStartPhase = *next;
}

bool AppModel::developmentBrokerMatchesRuntime(const LocalPosture& posture) const {
  const ORVRuntimeIdentity& identity = runtimeIdentity();
  const auto equals = [](const std::optional<std::string>& field, const std::string& expected) {
    return field && *field == expected;
  };
  return equals(posture.runtimeLane, std::string(identity.lane.rawValue())) &&
         equals(posture.serviceLabel, identity.serviceLabel) &&
         equals(posture.appBundleId, identity.bundleIdentifier) && posture.brokerPort == identity.brokerPort &&
         equals(posture.stateDir, pathText(identity.stateDirectoryURL)) &&
         equals(posture.profileStoreDir, pathText(identity.profileStoreURL)) &&
         equals(posture.logDir, pathText(identity.logDirectoryURL)) &&
         equals(posture.applicationSupportRoot, pathText(identity.applicationSupportRootURL)) &&
         equals(posture.keychainMode, "file") && equals(posture.operatorBootstrapMode, "file");
}

QCoro::Task<bool> AppModel::reconcileServiceOnLaunch() {
  if (!isStaleOrMismatched(localServiceStatus())) co_return false;
  // Another program holds the port: nothing of ours to stop.
  if (isPortConflict(localServiceStatus())) co_return false;
  if (localServiceReconcileInProgress()) co_return false;
  localServiceReconcileInProgress = true;

  const std::optional<LocalPosture> running = co_await probeRunningBrokerIdentity();
  const LocalServiceStatus& installed = localServiceStatus();
  if (running && sameTrimmedValue(running->buildId, installed.buildId) &&
      sameTrimmedValue(running->buildChannel, installed.buildChannel) &&
      sameTrimmedValue(running->serviceRoot, installed.serviceRoot)) {
    localServiceReconcileInProgress = false;
    co_return true;
  }

  statusMessage = std::string(Text::restarting);
  try {
    co_await localService->run(LocalServiceCommand::stop, std::nullopt);
  } catch (const std::exception&) {
    // The install below replaces the broker either way.
  }
  co_await waitForListenerFree(takeoverWaitSeconds());

  std::optional<LocalServiceStatus> reinstalled;
  try {
    reinstalled = co_await localService->run(LocalServiceCommand::install, std::nullopt);
  } catch (const std::exception&) {
    // Reported by the caller through the still stale status.
  }
  if (!reinstalled) {
    localServiceReconcileInProgress = false;
    co_return false;
  }
  localServiceStatus = *reinstalled;
  if (!isAnswering(*reinstalled)) co_await waitForBrokerListening(newBrokerDeadlineSeconds);

  co_await refresh();
  localServiceReconcileInProgress = false;
  if (brokerHealthReady() && brokerIdentityVerified()) {
    statusMessage = std::string(Text::restarted);
    co_return true;
  }
  co_return false;
}

QCoro::Task<std::optional<LocalPosture>> AppModel::probeRunningBrokerIdentity() {
  const BrokerClient probeClient(postureProbeTimeoutSeconds);
  try {
    LocalPosture posture = co_await probeClient.get<LocalPosture>(brokerURL(), QStringLiteral("/v1/local-posture"));
    co_return posture;
  } catch (const std::exception&) {
    // The running broker then counts as different.
  }
  co_return std::nullopt;
}

QCoro::Task<bool> AppModel::waitForListenerFree(double timeout) {
  int port = brokerURL().port();
  if (port < 0) port = static_cast<int>(runtimeIdentity().brokerPort);
  if (port < 0 || port > 65535) co_return false;
  const auto probedPort = static_cast<uint16_t>(port);

  Clock& clock = *collaborators_.clock;
  const auto deadline = clock.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(timeout));
  while (clock.now() < deadline) {
    const bool listening = co_await loopbackPortIsListening(probedPort);
    if (!listening) co_return true;
    co_await clock.sleep(listenerFreePollPause);
  }
  const bool listening = co_await loopbackPortIsListening(probedPort);
  co_return !listening;
}

double AppModel::takeoverWaitSeconds() const {
  const std::optional<std::string> text = environmentValue(collaborators_.environment(), "ORV_TAKEOVER_WAIT_SECONDS");
  const std::optional<double> seconds = text ? parseDecimalDouble(*text) : std::nullopt;
  // Not-a-number would slip through any clamp; it counts as unparsable.
  if (!seconds || std::isnan(*seconds)) return defaultTakeoverWaitSeconds;
  return std::clamp(*seconds, 1.0, 60.0);
}

}  // namespace orv
