/*
 * The model's core members: construction and teardown, the first-run flag kept in the preferences,
 * the status line and its banners, the wrappers that send a command's failure to the status line,
 * the set of running-action keys, the gates every trusted request passes, and the service
 * conditions and texts the service screens show. Storing `statusMessage` runs
 * `statusMessageDidSet`, which publishes a banner whose kind depends on `lastActionError`, so
 * `fail` stores the error text first. Storing `brokerURL` runs `brokerURLDidSet`, which drops the
 * held verdict and session and starts a refresh. The service texts all read `localServiceStatus`
 * and the trust verdict, testing the same conditions in a fixed order.
 */
#include "app/model/AppModel.h"

#include "app/model/BrokerAnswers.h"
#include "app/model/FriendlyErrorMessage.h"
#include "app/model/LegacyKeychainPolicy.h"
#include "app/model/ModelOperation.h"
#include "app/model/ServiceConditions.h"
#include "app/model/StatusText.h"
#include "app/service/UnlockModePreferences.h"
#include "app/session/OperatorSessionCalls.h"
#include "core/OperatorSessionRules.h"
#include "core/RootSurfaceRouting.h"

namespace orv {

using namespace ServiceConditions;

// The bases are built before the member `collaborators_`, so they read the parameter before it is
// moved: the broker URL comes from the runtime identity, and the first-run flag from the
// preferences.
AppModel::AppModel(AppModelCollaborators collaborators, QObject* parent)
    : QObject(parent),
      ServiceFace(collaborators.runtimeIdentity),
      SettingsFace(QUrl(QString::fromStdString(collaborators.runtimeIdentity.brokerURL)),
                   collaborators.preferences->boolValue(webFirstRunCompletedKey)),
      collaborators_(std::move(collaborators)) {}

AppModel::~AppModel() {
  // The loops' own switches, then the model's, which ends every coroutine's guard before it wakes
  // the sleeps: a coroutine woken here sees the model gone and touches nothing of it.
  if (startElapsedTask) startElapsedTask->cancel();
  if (brokerListenerHandoffTask) brokerListenerHandoffTask->cancel();
  lifetime_->cancel();
}

// --- First-run mirror

void AppModel::markWebFirstRunCompleted() {
  // A vault the broker reports as unconfigured means first run is not really done, so marking it
  // complete turns into clearing it.
  if (BrokerAnswers::isUnconfiguredVault(vaultStatus())) {
    clearWebFirstRunCompleted();
    return;
  }
  // Written on every call, even when the stored flag is already true.
  collaborators_.preferences->setValue(webFirstRunCompletedKey, true);
  // Compared first so that an unchanged flag causes no redraw.
  if (!webFirstRunCompleted()) webFirstRunCompleted = true;
  // Runs on both marking and clearing; it changes nothing once a vault mode is recorded as chosen.
  migrateFirstRunVaultModeForExistingUsers();
  if (shouldOfferTouchIDSetup()) shouldOfferTouchIDSetup = false;
}

void AppModel::clearWebFirstRunCompleted() {
  collaborators_.preferences->remove(webFirstRunCompletedKey);
  if (webFirstRunCompleted()) webFirstRunCompleted = false;
  migrateFirstRunVaultModeForExistingUsers();
  if (shouldOfferTouchIDSetup()) shouldOfferTouchIDSetup = false;
}

void AppModel::migrateFirstRunVaultModeForExistingUsers() {
  using namespace UnlockModePreferences;
  Preferences& preferences = *collaborators_.preferences;
  // Only a user who has the sealed-unlock key, with either value, but no recorded choice gets
  // `operatorVaultModeChosen` set. A new user has neither key and is left alone.
  if (!preferences.boolValue(operatorVaultModeChosen) && preferences.contains(operatorSealedEnabled)) {
    preferences.setValue(operatorVaultModeChosen, true);
  }
}

// The store runs `brokerURLDidSet` with the old URL.
void AppModel::setBrokerURL(QUrl url) { brokerURL = std::move(url); }

void AppModel::copyText(const std::string& text) {
  collaborators_.clipboard->replaceText(QString::fromStdString(text));
}

// --- Status line

// The peer check and the session belong to the address they were made for: whoever listens at a new
// one (on loopback, possibly another user) is checked again before a session is minted for it.
void AppModel::brokerURLDidSet(const QUrl& previous) {
  // A store announces even an equal value, so an unchanged address must end here, or every store
  // would drop the session.
  if (brokerURL() == previous) return;
  // Counted before the early return, so a peer check or mint started for the old address is stale
  // even when nothing was held yet.
  ++brokerAddressGeneration;
  // With no verdict and no session held there is nothing to drop, so no refresh starts.
  if (!brokerIdentityVerified() && operatorSessionID().empty()) return;
  brokerIdentityVerified = false;
  operatorSessionID = std::string();
  // A refresh under way checked (or is checking) the old address: it runs again when it ends.
  if (isRefreshing()) refreshAgainForNewBrokerAddress = true;
  // Started and not awaited; the refresh checks the new address again before any session is
  // minted.
  refresh();
}

void AppModel::statusMessageDidSet(const std::string& previous) {
  // Equal text makes no new banner, so a repeated `fail` with the same message leaves the current
  // banner and its sequence number alone.
  if (statusMessage() == previous) return;
  publishBanner(statusMessage());
}

void AppModel::publishBanner(const std::string& message) {
  // Each banner gets a new sequence number, so a dismissal sent for an older banner matches
  // nothing.
  ++statusSeq;
  StatusBanner::Kind kind;
  // Text that matches the last failure reads as an error. Any other text is classified, and the
  // remembered failure is dropped. Example: `fail("X")` shows an error banner, then
  // `showStatusMessage("Saved")` classifies "Saved" and clears "X", so a later "X" that does not
  // come through `fail` is classified too.
  if (lastActionError() == message) {
    kind = StatusBanner::Kind::error;
  } else {
    kind = classifyStatus(message);
    lastActionError = std::nullopt;
  }
  statusBanner = StatusBanner{message, kind, statusSeq};
}

void AppModel::dismissBanner(int64_t seq) {
  // A newer banner is not the one the caller saw.
  if (statusBanner() && statusBanner()->seq == seq) statusBanner = std::nullopt;
}

void AppModel::showStatusMessage(std::string message) { statusMessage = std::move(message); }

void AppModel::fail(const std::string& message) {
  // Must come before the store on the next line: that store runs `publishBanner`, which compares
  // the text with `lastActionError`.
  lastActionError = message;
  statusMessage = message;
}

QCoro::Task<void> AppModel::asCommand(QCoro::Task<void> steps) {
  // Taken before the co_await, as every member coroutine must.
  const Alive alive(*this);
  const Outcome<void> ended = co_await attempt(std::move(steps), FailureWording::friendly);
  // A failure that ends after the model is gone is dropped, not reported.
  if (alive && !ended) fail(ended.failure());
}

QCoro::Task<bool> AppModel::asCommand(QCoro::Task<bool> steps) {
  const Alive alive(*this);
  const Outcome<bool> ended = co_await attempt(std::move(steps), FailureWording::friendly);
  // A success returns its value even when the model is gone, since returning it touches nothing of
  // the model.
  if (ended) co_return *ended;
  if (alive) fail(ended.failure());
  // A failure reads as false to the caller, after it is reported on the status line.
  co_return false;
}

std::string AppModel::friendlyErrorMessage(const std::exception& error) const {
  // The friendly wording depends on whether the legacy keychain is enabled.
  return orv::friendlyErrorMessage(error, legacyKeychainEnabled());
}

// Read from the environment at each call, never cached.
bool AppModel::legacyKeychainEnabled() const { return LegacyKeychainPolicy::isEnabled(collaborators_.environment()); }

std::string AppModel::shortPath(const std::optional<std::string>& path) const {
  return orv::shortPath(path, collaborators_.homeDirectory);
}

std::optional<uint16_t> AppModel::brokerPort() const {
  const int64_t port = brokerURL().port() >= 0 ? brokerURL().port() : runtimeIdentity().brokerPort;
  if (port < 0 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

// --- Running actions and the operation primitive

AppModel::RunningAction::RunningAction(AppModel& model, std::string key)
    : model_(model), alive_(model), key_(std::move(key)) {
  // Every key added here is removed in the destructor, while the model lives.
  model_.insertRunningAction(key_);
}

AppModel::RunningAction::~RunningAction() {
  // When the model is gone, the set is gone with it and nothing is touched.
  if (alive_) model_.removeRunningAction(key_);
}

std::string AppModel::describeFailure(const std::exception& error, FailureWording wording) const {
  // The broker wording is the exception's own `what()` text, unchanged.
  return wording == FailureWording::friendly ? friendlyErrorMessage(error) : std::string(error.what());
}

void AppModel::insertRunningAction(const std::string& key) {
  // Copied, changed and stored whole, so each call stores the set once and announces it, even when
  // the key was already there.
  std::set<std::string> keys = runningActions();
  keys.insert(key);
  runningActions = std::move(keys);
}

void AppModel::removeRunningAction(const std::string& key) {
  std::set<std::string> keys = runningActions();
  keys.erase(key);
  runningActions = std::move(keys);
}

// --- Operator surfaces

void AppModel::emptySessionBoundLists() {
  // Each list is stored separately, so each announces its own change.
  approvals = {};
  connections = {};
  masterKeys = {};
  proxyProfiles = {};
  proxyServices = {};
  auditEvents = {};
}

void AppModel::lockOperatorSurfaces(const std::string& message) {
  emptySessionBoundLists();
  // Cleared before the message is stored, so the banner follows the cleared surfaces.
  latestProof = std::nullopt;
  lastAgentHandoffVerification = std::nullopt;
  statusMessage = message;
}

BrokerClient::Headers AppModel::operatorHeaders() const { return operatorHeaders(operatorSessionID()); }

void AppModel::requireTrustedBroker() {
  // Two gates: the verdict held since the last refresh, then a fresh read of the listeners.
  if (!serviceHealthyAndVerified()) {
    throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  }
  requireBrokerListenersOurs();
}

// What was verified at the last refresh may have died since, and another user's program may hold the
// port now: the listeners are read afresh before every request that must reach only our broker.
bool AppModel::brokerListenersStillOurs() {
  // Asks the peer verifier about the listeners on the port of `brokerURL` at this moment. Any
  // other answer drops the trust verdict.
  if (collaborators_.peerVerifier->brokerListenersAreOurs(brokerURL().port())) return true;
  brokerListenerDistrusted();
  return false;
}

void AppModel::requireBrokerListenersOurs() {
  if (!brokerListenersStillOurs()) {
    throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::identityNotVerified);
  }
}

void AppModel::brokerListenerDistrusted() {
  // Cleared before the refresh starts, so that no trusted request passes while the refresh runs
  // again.
  brokerIdentityVerified = false;
  // Started, not awaited: the command that found the listener fails on its own path meanwhile.
  refresh();
}

bool AppModel::needsMacOSApproval() const {
  // Four conditions must all hold: the broker is verified, no session is held, the operator uses
  // the legacy keychain, and the environment enables it.
  return serviceHealthyAndVerified() && operatorSessionID().empty() && operatorUsesLegacyKeychain() &&
         legacyKeychainEnabled();
}

// --- Service conditions

bool AppModel::brokerHealthReady() const {
  // A healthy answer counts only from a broker that names itself the system broker, and only while
  // no repair is pending.
  return health().ok && BrokerAnswers::namesSystemBroker(health()) && !localServiceRepairRequired();
}

bool AppModel::localServiceRepairRequired() const {
  return isRepairState(localServiceStatus()) || localServiceUnavailableNeedsManualCheck();
}

bool AppModel::localServiceUnavailableNeedsManualCheck() const {
  // Unavailable is a repair case only once the start phase has failed; before that it may just be
  // starting.
  return localServiceStatus().status == "unavailable" && isFailurePhase(localServiceStartPhase());
}

bool AppModel::localServiceBrokerOfflineGraceElapsed() const {
  // Every condition must hold. Example: installed, launch agent "loaded", not verified, not
  // answering, phase starting, and elapsed seconds at or past `offlineGraceSeconds`.
  const RootSurfaceStartupPhase phase = localServiceStartPhase().rootSurfacePhase();
  return isInstalled(localServiceStatus()) && localServiceStatus().launchAgent == "loaded" &&
         !serviceHealthyAndVerified() && !isAnswering(localServiceStatus()) &&
         (phase == RootSurfaceStartupPhase::starting || phase == RootSurfaceStartupPhase::waitingForBroker) &&
         localServiceStartElapsedSeconds() >= RootSurfaceRouting::offlineGraceSeconds;
}

bool AppModel::serviceHealthyAndVerified() const { return brokerHealthReady() && brokerIdentityVerified(); }

bool AppModel::localServiceStartUnderWay() const {
  return localServiceActionInProgress() || isWorkingPhase(localServiceStartPhase());
}

bool AppModel::localServiceOffline() const {
  // A listener seen on the port keeps an unreadable status from reading as offline.
  return localServiceStatus().status == "unavailable" && !localServiceBrokerListeningObserved();
}

// --- Service texts

std::string AppModel::localServicePrimaryActionTitle() const {
  // The order decides the title: an action in progress comes before a port conflict, which comes
  // before repair, which comes before continuing.
  const LocalServiceStatus& status = localServiceStatus();
  if (localServiceActionInProgress()) return isInstalled(status) ? "Starting..." : "Turning on...";
  if (isPortConflict(status)) return "Check Again";
  if (isStartFailed(status) || isStaleOrMismatched(status)) return "Repair & Restart";
  if (serviceHealthyAndVerified() || localServiceBrokerListeningObserved()) return "Continue";
  return "Turn on Orvane";
}

// The same order as the title, except that a failed start and a stale service get different icons,
// and an installed service gets "start" rather than "turn on".
std::string AppModel::localServicePrimaryActionIcon() const {
  const LocalServiceStatus& status = localServiceStatus();
  using namespace ServicePrimaryActionSymbol;
  if (localServiceActionInProgress()) return std::string(inProgress);
  if (isPortConflict(status)) return std::string(checkAgain);
  if (isStartFailed(status)) return std::string(repair);
  if (isStaleOrMismatched(status)) return std::string(fix);
  if (serviceHealthyAndVerified() || localServiceBrokerListeningObserved()) return std::string(proceed);
  if (isInstalled(status)) return std::string(start);
  return std::string(turnOn);
}

std::string AppModel::localServiceConfirmationTitle() const {
  const LocalServiceStatus& status = localServiceStatus();
  if (isPortConflict(status)) return "Another local service is already running";
  if (isStartFailed(status)) return "Repair and restart Orvane?";
  if (isStaleOrMismatched(status)) return "Fix Orvane on this Mac?";
  return "Turn on Orvane on this Mac?";
}

std::string AppModel::localServiceConfirmationMessage() const {
  const LocalServiceStatus& status = localServiceStatus();
  // The broker address is shown to the user as the URL's full string.
  const std::string url = brokerURL().toString().toStdString();
  if (isPortConflict(status)) {
    return "Orvane will not replace an unknown local process automatically. Close the other service using " + url +
           ", then click Check Again.";
  }
  if (isStartFailed(status)) {
    return "Orvane will reinstall its private local helper and restart it. Your connected app credentials stay in "
           "the local vault; this only repairs the local service.";
  }
  if (isStaleOrMismatched(status)) {
    return "Orvane found another local service on " + url +
           ". Fixing this stops the old local process and starts this app's Orvane service, so you know exactly "
           "which app your agents are talking to.";
  }
  return "Orvane will turn on a private helper on this Mac so your apps can connect. It only accepts connections "
         "from this Mac, keeps your real app keys here, and gives agents only limited keys.";
}

std::string AppModel::localServiceConfirmationActionTitle() const {
  const LocalServiceStatus& status = localServiceStatus();
  if (isStartFailed(status) || isStaleOrMismatched(status)) return "Repair & Restart";
  return "Turn On";
}

std::string AppModel::localServiceStatusTitle() const {
  const LocalServiceStatus& status = localServiceStatus();
  // An unreadable status comes before every other check, so it wins over a stale port conflict or
  // failure.
  if (status.status == "unavailable") return "Orvane status unavailable";
  if (isPortConflict(status)) return "Another local service is already running";
  if (isStartFailed(status)) return "Orvane could not start";
  if (isStaleOrMismatched(status)) return "Different Orvane service is running";
  if (serviceHealthyAndVerified()) return "Orvane is on";
  if (isInstalled(status)) return "Orvane is ready to turn on";
  return "Orvane is off";
}

std::string AppModel::localServiceStatusDetail() const {
  const LocalServiceStatus& status = localServiceStatus();
  if (status.status == "unavailable") {
    return "ORV could not read the local service status. Check again, or use Repair & Restart if it keeps failing.";
  }
  if (isPortConflict(status)) {
    return "Something else is already using the Orvane local port. Close the other ORV/dev service, then check "
           "again.";
  }
  if (isStartFailed(status)) {
    // An empty summary is treated as missing and falls back to the generic advice.
    if (status.lastErrorSummary && !status.lastErrorSummary->empty()) {
      return "Startup needs attention: " + *status.lastErrorSummary;
    }
    return "Startup needs attention. Try Repair & Restart, or open the logs from Security & recovery.";
  }
  if (isStaleOrMismatched(status)) {
    const std::string root = shortPath(status.brokerServiceRoot);
    // `shortPath` gives "—" when there is no path, and then the parenthesis is left out.
    const std::string shown = root == "—" ? "" : " (" + root + ")";
    return "A different local service" + shown +
           " is on ORV's port. Repair & Restart to run this app's local-vault service and refresh the agent handoff "
           "path.";
  }
  if (serviceHealthyAndVerified()) return "Apps can connect now. Your connected app keys stay on this Mac.";
  if (isInstalled(status)) return "Turn on Orvane, then your apps will appear with simple Connect buttons.";
  return "Turn on Orvane once. It only listens on this Mac and keeps your app keys in the local vault.";
}

std::string AppModel::serviceRootDisplay() const {
  const LocalServiceStatus& status = localServiceStatus();
  const LocalPosture& posture = localPosture();
  // The first non-empty root wins, in this order: the broker's own root, the posture's display and
  // raw roots, then the status's root.
  if (const std::optional<std::string> root = firstNonEmpty(
          {status.brokerServiceRoot, posture.serviceRootDisplay, posture.serviceRoot, status.serviceRoot})) {
    return shortPath(root);
  }
  // Reached only when no source gives a root; the wording then depends on whether the broker
  // answered at all.
  return serviceHealthyAndVerified() || health().ok ? "Running broker" : "Not checked";
}

std::string AppModel::serviceBuildSummary() const {
  const LocalServiceStatus& status = localServiceStatus();
  const LocalPosture& posture = localPosture();
  const std::optional<std::string> id = firstNonEmpty({status.brokerBuildId, posture.buildId, status.buildId});
  const std::optional<std::string> channel =
      firstNonEmpty({status.brokerBuildChannel, posture.buildChannel, status.buildChannel});
  // Example: id "42" with channel "beta" gives "Build 42 · beta"; a missing channel gives "Build
  // 42".
  if (id && channel) return "Build " + *id + " · " + *channel;
  if (id) return "Build " + *id;
  if (channel) return "Build channel " + *channel;
  return serviceHealthyAndVerified() || health().ok ? "Build identity not reported" : "Build not checked";
}

void AppModel::copyServiceDebugInfo() {
  const LocalServiceStatus& status = localServiceStatus();
  // Three states, so a flag the status did not report reads "unknown", not "false".
  const auto flag = [](const std::optional<bool>& value) -> std::string {
    if (!value) return "unknown";
    return *value ? "true" : "false";
  };
  const AppMetadata& metadata = collaborators_.appMetadata;
  // Only build ids, channels, flags and status words go into this text; the app's source SHA comes
  // unshortened from the Info.plist.
  const std::string text =
      "Orvane — service debug info\n"
      "App build: " +
      status.buildId.value_or("unknown") + " (" + status.buildChannel.value_or("unknown") + ")\n" +
      "Release build ID: " + metadata.buildId() + "\n" +
      "Release source SHA: " + metadata.bundleString("ORVSourceSha").value_or("unknown") + "\n" +
      "Broker build: " + status.brokerBuildId.value_or("not running") + "\n" +
      "Broker matches install: " + flag(status.brokerMatchesInstall) + "\n" +
      "Trusted paths match: " + flag(status.brokerTrustedAppPathsMatch) + "\n" + "Status: " + status.status +
      " / broker: " + status.broker;
  collaborators_.clipboard->replaceText(QString::fromStdString(text));
  // Stored after the clipboard write, so it is classified and shown as a banner like any other
  // status.
  statusMessage = "Service debug info copied (no secrets)";
}

}  // namespace orv
