#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "app/agents/AgentClientSetupResult.h"
#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/broker/AgentKeyRecords.h"
#include "app/broker/ApprovalRecords.h"
#include "app/broker/AuditRecords.h"
#include "app/broker/BrokerClient.h"
#include "app/broker/ConnectorRecords.h"
#include "app/broker/KeychainTrustRecords.h"
#include "app/broker/ProofRecords.h"
#include "app/broker/ProxyRecords.h"
#include "app/broker/ServiceRecords.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/AppModelCollaborators.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/Cancellation.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/HandoffFace.h"
#include "app/model/ModelLoop.h"
#include "app/model/Outcome.h"
#include "app/model/ProxiesFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/SetupStepSummary.h"
#include "app/model/StatusBanner.h"
#include "app/model/VaultSessionFace.h"
#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"
#include "app/session/KeychainVault.h"
#include "app/session/OperatorBootstrapReader.h"
#include "core/AgentHandoffConfig.h"
#include "support/SecretBytes.h"
#include "vault/LocalAgentProfileStore.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv {

namespace test {
struct AppModelTestAccess;
}

// The application's one model object. It lives on the main thread for the whole process; every
// window, panel and view observes it, and every operation of the application is a member of it.
//
// Views see it through its faces, one per domain (ServiceFace, VaultSessionFace, ConnectionsFace,
// AgentKeysFace, HandoffFace, ApprovalsFace, ProxiesFace, SettingsFace, all sharing ModelFace); the
// model is the one class that implements them all. A face has three sections:
// - Observable state: views read it with `model.name()` and follow its changes through a
//   ModelObserver; only the model stores values. Every store announces the property's name on
//   `changes()` just before the value is stored, equal values included. The form inputs a user
//   types into are the one writable kind, `Field`s, all in FormFields.h.
// - Commands: what a view's slot calls and forgets. A command never throws; every failure ends on
//   the status line or in the start phase. The asynchronous ones may be awaited by other operations
//   (and tests); a view does not need to.
// - Accessors: the derived conditions and texts that screens show.
// The model hands out none of its collaborators. Everything else (the steps that throw, the probes,
// the loops, the re-entry flags and counters) is private; tests reach it only through
// test::AppModelTestAccess.
//
// Coroutine lifetimes, one rule for every member coroutine: it may outlive the model (a view starts a
// command and forgets it), so after every co_await it touches the model, a member or a reference into
// it, only once `alive` (an Alive taken before the first co_await) says the model is still there;
// when it is not, the coroutine returns at once. What it awaits on it holds by its own references
// (a copy of the collaborator's shared pointer, a copy of the reader), never through the model. The
// model's destructor ends `alive` first, then wakes every sleep of the model's clock, which all
// wait on the model's cancellation: a coroutine asleep resumes at once, sees the guard and ends, so
// none stays suspended after the model. Requests, probes and script runs end on their own
// time-outs and then see the guard the same way.
class AppModel final : public QObject,
                       public ServiceFace,
                       public VaultSessionFace,
                       public ConnectionsFace,
                       public AgentKeysFace,
                       public HandoffFace,
                       public ApprovalsFace,
                       public ProxiesFace,
                       public SettingsFace {
  Q_OBJECT

 public:
  // Starts nothing: no task, timer, child process, request or file access; only the first-run flag
  // is read from the preferences.
  explicit AppModel(AppModelCollaborators collaborators, QObject* parent = nullptr);
  ~AppModel() override;

 signals:
  // A request that the main window show its revoke-all confirmation (requestKillSwitchConfirmation).
  void killSwitchConfirmationRequested();

 private:
  // Declared first: the initial values below are made from them.
  AppModelCollaborators collaborators_;

 public:
  // ===== ModelFace
  QCoro::Task<void> refresh() override;
  void dismissBanner(int64_t seq) override;
  void showStatusMessage(std::string message) override;
  void copyText(const std::string& text) override;

  // ===== ServiceFace
  QCoro::Task<void> refreshLocalServiceStatus() override;
  QCoro::Task<bool> reconcileServiceOnLaunch() override;
  QCoro::Task<void> installOrStartLocalService() override;
  QCoro::Task<void> confirmLocalServiceStartOrRepair() override;
  QCoro::Task<void> stopLocalService() override;
  QCoro::Task<void> attachToObservedBrokerForDashboardHandoff() override;
  void copyServiceDebugInfo() override;
  void brokerListenerDistrusted() override;
  const ORVRuntimeIdentity& runtimeIdentity() const override { return collaborators_.runtimeIdentity; }
  bool brokerHealthReady() const override;
  bool localServiceRepairRequired() const override;
  bool localServiceUnavailableNeedsManualCheck() const override;
  bool localServiceBrokerOfflineGraceElapsed() const override;
  bool serviceHealthyAndVerified() const override;
  bool localServiceStartUnderWay() const override;
  bool localServiceOffline() const override;
  std::string localServicePrimaryActionTitle() const override;
  std::string localServicePrimaryActionIcon() const override;
  std::string localServiceConfirmationTitle() const override;
  std::string localServiceConfirmationMessage() const override;
  std::string localServiceConfirmationActionTitle() const override;
  std::string localServiceStatusTitle() const override;
  std::string localServiceStatusDetail() const override;
  std::string serviceRootDisplay() const override;
  std::string serviceBuildSummary() const override;
  // AppModelSetupSteps.cpp.
  std::vector<SetupStepSummary> setupSteps() const override;
  std::optional<SetupStepSummary> nextSetupStep() const override;
  bool shouldShowOverviewOnboarding() const override;

  // ===== VaultSessionFace (AppModelOperatorSession.cpp, AppModelVault.cpp, AppModelSealedUnlock.cpp,
  // AppModelKeychainTrust.cpp)
  void lockOperatorSession() override;
  QCoro::Task<void> unlockOperatorSession() override;
  QCoro::Task<void> exportBackup() override;
  QCoro::Task<void> restoreBackup() override;
  QCoro::Task<void> enableSecureEnclaveUnlock() override;
  QCoro::Task<void> disableSecureEnclaveUnlock() override;
  QCoro::Task<void> enableTouchIDFromFirstRunPrompt() override;
  void declineUnlockOffer() override;
  void dismissUnlockOffer() override;
  QCoro::Task<void> repairOperatorKeychainTrust() override;
  QCoro::Task<void> refreshKeychainTrustStatus() override;
  QCoro::Task<void> repairKeychainTrust() override;
  void copyKeychainDiagnostics() override;
  QCoro::Task<void> setupVaultPassphrase(std::string passphrase, std::string confirm) override;
  QCoro::Task<void> unlockVaultPassphrase(std::string passphrase) override;
  QCoro::Task<void> resetLocalVaultForForgottenPassword() override;
  VaultUnlockMethod availableUnlockMethod() const override;
  bool legacyKeychainEnabled() const override;
  bool sealedUnlockSupported() const override;
  bool sealedUnlockEnabled() const override;
  bool needsMacOSApproval() const override;
  std::string operatorUnlockPromptMessage(const OperatorStatus& status) const override;
  bool operatorUnlocked() const override;
  bool operatorLocked() const override;
  std::string keychainApprovalGuidance() const override;
  std::string localVaultSummary() const override;
  std::string keychainTrustSummary() const override;
  std::string friendlyErrorMessage(const std::exception& error) const override;

  // ===== ConnectionsFace (AppModelConnections.cpp; the lists in ConnectorLists.h)
  void selectConnector(std::string id) override;
  void beginConnect(const ConnectorSummary& connector) override;
  void closeConnectSheet() override;
  bool beginRotation(const ConnectionSummary& connection) override;
  QCoro::Task<void> linkSheetAPIKey() override;
  QCoro::Task<void> submitConnectForm(std::string connectorID) override;
  QCoro::Task<bool> linkAPIKey(std::optional<std::string> accountId = std::nullopt,
                               std::optional<std::string> alias = std::nullopt,
                               std::optional<SecretBytes> token = std::nullopt,
                               std::optional<std::string> authModeId = std::nullopt) override;
  QCoro::Task<void> checkSelectedHealth(std::optional<std::string> accountId = std::nullopt) override;
  QCoro::Task<void> revoke(ConnectionSummary connection) override;
  std::vector<ConnectorSummary> filteredConnectors() const override;
  std::optional<ConnectorSummary> selectedConnector() const override;
  std::vector<ConnectionSummary> selectedConnections() const override;
  std::set<std::string> connectedConnectorIDs() const override;
  int64_t connectedCount(const ConnectorSummary& connector) const override;
  int64_t connectedAccountsCount() const override;
  std::optional<ConnectorSummary> connectSheetConnector() const override;
  std::optional<ConnectorSummary> recommendedUnconnectedConnector() const override;

  // ===== AgentKeysFace (AppModelAgentKeys.cpp, AppModelAgentKeyList.cpp). The one-time key
  // (`createdMasterKey`, private) goes only to the profile store and, on request, the clipboard: never
  // to a log or the status line.
  QCoro::Task<void> createMasterKey() override;
  QCoro::Task<void> storeCreatedMasterKeyProfile() override;
  QCoro::Task<bool> verifyCreatedMasterKeyProfile() override;
  void copyCreatedMasterKey() override;
  void clearCreatedMasterKey() override;
  void applyAgentPreset(const std::string& id, const std::string& name) override;
  void useSuggestedConnectorsForMasterKey() override;
  void useAgentKeyAsReplacementTemplate(const MasterKeySummary& key) override;
  QCoro::Task<void> revoke(MasterKeySummary key) override;
  bool createdMasterKeyHeld() const override { return createdMasterKey() != nullptr; }
  std::vector<std::string> requestedMasterKeyConnectorIDs() const override;
  std::string suggestedMasterKeyConnectorIDs() const override;
  std::vector<std::string> unconnectedMasterKeyConnectorIDs() const override;
  bool canCreateMasterKey() const override;
  std::string masterKeyCreateBlocker() const override;
  std::vector<MasterKeySummary> activeMasterKeys() const override;
  int64_t activeMasterKeysCount() const override;

  // ===== HandoffFace (AppModelAgentHandoff.cpp)
  QCoro::Task<void> copyAgentHandoffConfig(MasterKeySummary key) override;
  QCoro::Task<void> copyCreatedAgentHandoffConfig() override;
  QCoro::Task<AgentHandoffVerificationReport> verifyAgentHandoff(
      std::string profile, std::optional<std::string> configPath = std::nullopt) override;
  QCoro::Task<std::optional<AgentHandoffVerificationReport>> verifyActiveAgentHandoff() override;
  QCoro::Task<AgentClientSetupResult> connectAgentApp(AgentClientDescriptor agentClient) override;
  AgentHandoffConfig makeAgentHandoffConfig(const std::string& profile) const override;
  std::string agentClientSnippet(const AgentClientDescriptor& agentClient) const override;
  std::string activeAgentHandoffProfile() const override;
  bool agentHandoffBaseReady() const override;
  bool agentHandoffVerified() const override;
  std::optional<AgentHandoffVerificationReport> agentHandoffVerification(const std::string& profile) const override;

  // ===== ApprovalsFace (AppModelApprovals.cpp, AppModelKillSwitch.cpp)
  QCoro::Task<void> approve(ApprovalSummary approval) override;
  QCoro::Task<void> deny(ApprovalSummary approval) override;
  QCoro::Task<void> requestProtectedWrite() override;
  QCoro::Task<void> setKillSwitch(bool enabled) override;
  QCoro::Task<void> emergencyRevokeAllAgentKeys() override;
  void requestKillSwitchConfirmation() override;
  QMetaObject::Connection onKillSwitchConfirmationRequested(QObject* receiver, std::function<void()> show) override;

  // ===== ProxiesFace (AppModelProxyProfiles.cpp)
  void applyProxyDefaults() override;
  QCoro::Task<void> createProxyProfile() override;
  void copyProxyRunCommand(const ProxyProfileSummary& profile) override;
  QCoro::Task<void> revoke(ProxyProfileSummary profile) override;
  std::vector<ProxyProfileSummary> activeProxyProfiles() const override;
  std::vector<ConnectionSummary> proxyReadyConnections() const override;

  // ===== SettingsFace
  void setBrokerURL(QUrl url) override;
  void markWebFirstRunCompleted() override;
  void clearWebFirstRunCompleted() override;
  void migrateFirstRunVaultModeForExistingUsers() override;

 private:
  friend struct test::AppModelTestAccess;

  // A member coroutine's hold on the model (see the rule above): true until the model's destructor
  // begins. It holds the model's cancellation, on which its sleeps wait, for as long as it lives.
  class Alive {
   public:
    explicit Alive(const AppModel& model) : lifetime_(model.lifetime_) {}
    explicit operator bool() const { return !lifetime_->isCancelled(); }
    const Cancellation& cancellation() const { return *lifetime_; }

   private:
    std::shared_ptr<const Cancellation> lifetime_;
  };

  // --- Status line (AppModel.cpp).
  void statusMessageDidSet(const std::string& previous) override;
  void brokerURLDidSet(const QUrl& previous) override;
  void publishBanner(const std::string& message);
  // Reports a failure: the banner is of the error kind (none when the line already shows the text).
  void fail(const std::string& message);
  // The steps of a command, run to their end; an error that still escapes them goes to the status
  // line like any other failure, never to the view that started the command.
  QCoro::Task<void> asCommand(QCoro::Task<void> steps);
  QCoro::Task<bool> asCommand(QCoro::Task<bool> steps);
  std::string shortPath(const std::optional<std::string>& path) const;
  // The port of `brokerURL`, else the identity's broker port; nothing when neither is a TCP port.
  std::optional<uint16_t> brokerPort() const;

  // --- Operator surfaces and session (AppModel.cpp, AppModelOperatorSession.cpp).
  // Empties the lists that need an operator session, forgets the proof and the last handoff check,
  // then shows `message` on the status line.
  void lockOperatorSurfaces(const std::string& message);
  // The six lists that need an operator session.
  void emptySessionBoundLists();
  // {"x-orv-operator-session": id} while a session is held, else nothing.
  BrokerClient::Headers operatorHeaders() const;
  static BrokerClient::Headers operatorHeaders(const std::string& sessionId);
  // Ends with a usable session, or with none when the broker does not require sessions; throws
  // otherwise. The broker's identity is checked first: a broker that fails it gets nothing.
  QCoro::Task<void> ensureOperatorSession(OperatorStatus status);
  // Whether the broker still accepts the held session; a refused one is dropped (surfaces locked).
  QCoro::Task<bool> verifyExistingOperatorSession();
  QCoro::Task<std::optional<SecretBytes>> operatorBootstrapSecret(OperatorStatus status);
  QCoro::Task<std::optional<SecretBytes>> readLocalOperatorBootstrap(std::string stateDir) const;
  QCoro::Task<std::optional<SecretBytes>> readSealedOperatorBootstrap(std::string stateDir) const;
  static bool isInvalidOrExpiredOperatorSession(const std::exception& error);
  static bool isOperatorPassphraseRequired(const std::exception& error);

  // --- The operation primitive (AppModel.cpp, ModelOperation.h). A command is a short sequence of
  // these steps: the running-action key it holds, the progress text, the awaited request, the failure
  // worded on purpose, the refresh after.
  void insertRunningAction(const std::string& key);
  void removeRunningAction(const std::string& key);

  // Holds a running-action key for its life: inserted when made, removed when it ends unless the
  // model went first. The keys are a set: overlapping runs of one operation share a key, and the
  // first run to end removes it.
  class RunningAction {
   public:
    RunningAction(AppModel& model, std::string key);
    ~RunningAction();
    RunningAction(const RunningAction&) = delete;
    RunningAction& operator=(const RunningAction&) = delete;

   private:
    AppModel& model_;
    const Alive alive_;
    const std::string key_;
  };

  // How a failed step reads on the status line: the error's own description (a refusal gives the
  // broker's status and message), or the friendly text.
  enum class FailureWording { brokerWords, friendly };
  std::string describeFailure(const std::exception& error, FailureWording wording) const;
  // The one way to await a step that may fail: its value, or its failure in `wording`'s words. A
  // failure that ends after the model is left unworded (the friendly words read the model's
  // settings); the caller's own `alive` check ends it. Defined in ModelOperation.h.
  template <typename T>
  QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> step, FailureWording wording);
  // The same for a step that does not wait.
  template <typename T>
  Outcome<T> attempt(const std::function<T()>& step, FailureWording wording) const;

  // One request of an operation (runRequest).
  template <typename T>
  struct Request {
    // Shown on the status line before the request is made; empty: the line stays.
    std::string progress;
    // Makes the request; called after the progress text. What it throws counts as the request's failure.
    std::function<QCoro::Task<T>()> send;
    FailureWording wording = FailureWording::brokerWords;
    // On success, before the refresh.
    std::function<void(T&)> onSuccess = {};
    // On failure, with its text, just before the status line shows it.
    std::function<void(const std::string&)> onFailure = {};
    bool refreshAfter = true;
  };
  // Runs the request to its end: its value, or nothing once the failure is on the status line (or the
  // model is gone). Defined in ModelOperation.h.
  template <typename T>
  QCoro::Task<std::optional<T>> runRequest(Request<T> request);
  // The one way out for a session-bound request: `send` is called only while the model holds the broker
  // healthy and verified at that moment, else nothing is sent and the identity refusal is thrown. A
  // listener that took the port since the session was minted must not get the session, nor a secret.
  // Defined in ModelOperation.h.
  template <typename T>
  QCoro::Task<T> sendToTrustedBroker(std::function<QCoro::Task<T>()> send);
  // Throws the identity refusal unless the broker is held healthy and verified and the listener rule
  // holds now; a broken rule also drops the held identity and starts a refresh.
  void requireTrustedBroker();
  // The listener rule, read now, for a request about to leave: the broker port has a listener and
  // every one is this user's. When it fails the identity is no longer held verified and a refresh
  // starts (a refresh under way is not run twice).
  bool brokerListenersStillOurs();
  // The same, for the steps that hold no session yet: throws the identity refusal when it fails.
  void requireBrokerListenersOurs();

  // --- Vault password, reset and backup (AppModelVault.cpp).
  QCoro::Task<void> unlockOperatorSessionSteps();
  // Reads the operator status and, when the broker requires a session, makes sure one is held:
  // whether one is (false: none is required, or the model is gone). Throws what fails.
  QCoro::Task<bool> openOperatorSessionSteps();
  QCoro::Task<void> exportBackupSteps();
  QCoro::Task<void> restoreBackupSteps();
  // Mints a session with the (trimmed) password and stores it; the broker's identity is checked
  // first, so the password never reaches a listener that fails it. A refusal is thrown as it came.
  QCoro::Task<OperatorSessionResponse> mintOperatorSessionWithPassphrase(std::string passphrase, std::string label);
  // The headers of the vault setup call: the session header while one is held, none when the broker
  // requires no sessions, else the unlock secret. The broker's identity is checked first in every
  // case: the setup call carries the new password.
  QCoro::Task<BrokerClient::Headers> firstRunVaultSetupHeaders(OperatorStatus status);

  // --- Hardware-sealed unlock (AppModelSealedUnlock.cpp).
  // Sets the feedback and its error flag, then reports the text on the status line: as a failure when
  // it is one.
  void setSecureEnclaveUnlockFeedback(const std::string& message, bool isError);
  // The feature's name in the words of the presence check this computer offers now.
  std::string secureEnclaveUnlockFeatureName() const;
  // Ends turning the feature on or off with `message` as its error.
  void stopSecureEnclaveUnlock(const std::string& message);
  // Turning the feature on once the computer can seal and prompt: seals the plain secret into
  // `directory`, proves the sealed copy opens to the same secret, then gives up the plain copy and
  // restarts the service. Throws what fails; the caller discards the sealed copy.
  QCoro::Task<void> sealOperatorBootstrapSteps(std::filesystem::path directory);

  // --- Legacy keychain trust (AppModelKeychainTrust.cpp).
  // How a trust answer reads in `keychainTrustMessage`.
  using KeychainTrustReading = std::string (*)(const KeychainTrustStatusResponse&);
  // Awaits a trust call and stores its answer with the text `reading` gives it; a failure gives its
  // friendly text and keeps the stored answer.
  QCoro::Task<void> receiveKeychainTrust(QCoro::Task<KeychainTrustStatusResponse> request,
                                         KeychainTrustReading reading);
  // A repair: the gates, the shared in-progress flag, `progress`, then `body` posted with no header.
  QCoro::Task<void> runKeychainTrustRepair(std::string progress, JSONObject body, KeychainTrustReading reading);

  // --- Service status check and broker probes (AppModelServiceStatus.cpp). None of them fails.
  QCoro::Task<void> refreshLocalServiceStatusSteps();
  // Polls `status` (6 s per run, 1.5 s apart) until the script reports a listening broker (true), a
  // state no wait will cure (false) or the deadline (whether the last record answers).
  QCoro::Task<bool> waitForBrokerListening(int deadlineSeconds);
  QCoro::Task<bool> loopbackPortIsListening(uint16_t port);
  // Whether a healthy system broker answers GET /health at `url` within one second.
  QCoro::Task<bool> probeBrokerHealthDirect(QUrl url);
  // Checks afresh that `brokerURL` is the trusted loopback address and that its listener passes
  // the peer check; stores and returns the verdict. Nothing is sent to the broker.
  QCoro::Task<bool> ensureBrokerIdentityVerified();

  // --- Refresh cycle and takeover (AppModelRefresh.cpp).
  QCoro::Task<void> refreshSteps();
  QCoro::Task<void> runRefreshSteps();
  void endRefreshWithServiceFailure();
  // The broker at the address failed the identity check: no session is kept and the surfaces lock.
  void endRefreshWithUnverifiedBroker();
  void endRefreshWithRequestFailure(const std::string& description);
  QCoro::Task<void> loadOperatorLists();
  QCoro::Task<bool> reconcileServiceOnLaunchSteps();
  QCoro::Task<std::optional<LocalPosture>> probeRunningBrokerIdentity();
  // True once nothing accepts connections on the broker port (polled every 0.2 s until `timeout`).
  QCoro::Task<bool> waitForListenerFree(double timeout);
  // `ORV_TAKEOVER_WAIT_SECONDS`, 1...60, default 5.
  double takeoverWaitSeconds() const;
  // Re-derives the start phase from the state the refresh or the attach step left.
  void reconcileStartPhase();
  // The three unauthenticated answers of the refresh and the attach step, from a broker that names
  // itself the system's broker: stored, with the vault word they carry.
  void adoptBrokerAnswers(const BrokerHealth& answeredHealth, const LocalPosture& answeredPosture,
                          const OperatorStatus& answeredStatus);

  // --- Service start, repair and stop (AppModelServiceStart.cpp). Every failure ends in a start
  // phase or on the status line.
  QCoro::Task<void> installOrStartSteps();
  QCoro::Task<void> confirmStartOrRepairSteps();
  QCoro::Task<void> stopSteps();
  // Leaves a first-run breadcrumb and shows the phase's title and detail when it has them.
  void setStartPhase(const LocalServiceStartPhase& phase);
  // Restarts the elapsed-seconds counter of the current start at 0.
  void startStartElapsedTicker();
  QCoro::Task<void> tickElapsedSeconds(ModelLoop loop);

  // --- Provider connections (AppModelConnections.cpp).
  QCoro::Task<void> linkSheetSteps();
  QCoro::Task<bool> linkSteps(std::optional<std::string> accountId, std::optional<std::string> alias,
                              std::optional<SecretBytes> token, std::optional<std::string> authModeId);
  QCoro::Task<void> checkHealthSteps(std::optional<std::string> accountId);
  QCoro::Task<void> revokeSteps(ConnectionSummary connection);

  // --- Agent keys and setup profiles (AppModelAgentKeys.cpp).
  QCoro::Task<void> createMasterKeySteps();
  QCoro::Task<void> storeCreatedMasterKeyProfileSteps();
  // What storing the created key came to: the failure (in the friendly wording), or whether the store
  // then held a key for the profile.
  struct CreatedKeyStorage {
    std::optional<std::string> failure;
    bool held = false;
  };
  // What a store that then holds no key does to the verified flag: creation clears it, a save leaves
  // it as it was.
  enum class WhenNoKeyHeld { clearVerified, keepVerified };
  // Stores `key` under `profile` and asks the store whether it now holds a key there. A held key is
  // verified, and forgotten when it is still the one the model holds; a failure clears the flag.
  // Nothing once the model is gone.
  QCoro::Task<std::optional<CreatedKeyStorage>> storeAndVerifyCreatedMasterKey(std::shared_ptr<const SecretBytes> key,
                                                                               std::string profile,
                                                                               WhenNoKeyHeld whenNoKeyHeld);
  // What the store's answer does to the model: `held` is empty when storing or checking failed.
  void recordCreatedKeyStorage(const std::shared_ptr<const SecretBytes>& key, std::optional<bool> held,
                               WhenNoKeyHeld whenNoKeyHeld);
  QCoro::Task<bool> verifyCreatedMasterKeyProfileSteps();
  // Runs `operation` on a copy of `agentProfileStore` on a worker thread (the store's calls block)
  // and resumes on the main thread with its result; its error is rethrown unchanged. No time-out,
  // no cancellation. Defined in AgentProfileStoreRun.h.
  template <typename Result>
  QCoro::Task<Result> runAgentProfileStore(std::function<Result(const LocalAgentProfileStore&)> operation) const;

  // --- Agent key list and revocation (AppModelAgentKeyList.cpp).
  QCoro::Task<void> revokeMasterKeySteps(MasterKeySummary key);
  // The one revocation request of a key, its id sent as one path segment, shared by the single and
  // the emergency revocation so that both reach the same key.
  QCoro::Task<QByteArray> sendMasterKeyRevocation(const std::string& keyID) const;

  // --- Agent handoff (AppModelAgentHandoff.cpp).
  // The launcher command handoff configurations use: the posture's, only from a broker that passed
  // the peer check and only when the configuration would keep it unchanged; else the one found here.
  std::string currentAgentHandoffWrapperCommand() const;
  std::string resolvedAgentHandoffWrapperCommand() const;
  // Writes the profile's configuration to the clipboard and reads it back; true when it came back.
  bool copyAgentHandoffConfig(const std::string& profile);
  // Verifies, then copies when the report passes.
  QCoro::Task<bool> copyAgentHandoffConfigIfVerified(std::string profile);
  QCoro::Task<void> copyAgentHandoffConfigSteps(MasterKeySummary key);
  QCoro::Task<void> copyCreatedAgentHandoffConfigSteps();

  // --- Approvals (AppModelApprovals.cpp).
  // `decision` is the path's last segment: "approve" or "deny".
  QCoro::Task<void> decideApprovalSteps(ApprovalSummary approval, std::string decision);
  QCoro::Task<void> requestProtectedWriteSteps();

  // --- Proxy services and profiles (AppModelProxyProfiles.cpp).
  QCoro::Task<void> createProxyProfileSteps();
  QCoro::Task<void> revokeProxyProfileSteps(ProxyProfileSummary profile);

  // --- Kill switch (AppModelKillSwitch.cpp).
  QCoro::Task<void> setKillSwitchSteps(bool enabled);
  QCoro::Task<void> emergencyRevokeSteps();

  // --- Dashboard handoff attach (AppModelAttach.cpp).
  // Probes the broker port every half second until something accepts or `deadlineSeconds` pass,
  // then runs the listener handler once. Replaces the running watchdog.
  void startBrokerListenerHandoffWatchdog(int64_t deadlineSeconds);
  // Stops the watchdog, if one runs, and forgets it.
  void cancelBrokerListenerHandoffWatchdog();
  QCoro::Task<void> watchBrokerListener(uint16_t port, std::chrono::steady_clock::time_point deadline, ModelLoop loop);
  void handleBrokerListeningObservedForDashboardHandoff();
  QCoro::Task<void> attachSteps();
  void bringMainWindowForwardForDashboardHandoff();

  // The one-time agent key of the last creation, until it is stored and verified or cleared. Shared
  // with the store's worker, which reads it; no one changes it.
  Observable<std::shared_ptr<const SecretBytes>> createdMasterKey{*this, "createdMasterKey", nullptr};

  // Cancelled first thing in the destructor (see the rule above).
  const std::shared_ptr<Cancellation> lifetime_ = std::make_shared<Cancellation>();
  // Banner sequence counter; only grows.
  int64_t statusSeq = 0;
  // The one-second ticker of the current start; releasing the handle does not cancel the work.
  std::optional<QFuture<void>> startElapsedTask;
  // The loopback listener watchdog.
  std::optional<QFuture<void>> brokerListenerHandoffTask;
  // Re-entry guard of the dashboard-handoff attach.
  bool brokerAttachInProgress = false;

  // A new broker address: counted, so that a peer check or a session mint under way when the address
  // changes is not taken for the new one, and a refresh under way runs once more for it.
  uint64_t brokerAddressGeneration = 0;
  bool refreshAgainForNewBrokerAddress = false;

  // Every request that carries the operator session or a secret goes through `client`, whose
  // connections are checked as they are made; a refused one counts as the listener check failing. A
  // client given without a check sends none of them: each fails as a refused connection.
  // The reads that carry neither (health, posture, operator status, the legacy trust calls) go through
  // `unguardedClient`, so a foreign listener cannot stop the model from noticing it.
  const BrokerClient client{
      collaborators_.client.requiringConnectionCheck().reportingRefusedConnections([model = QPointer<AppModel>(this)] {
        if (model) model->brokerListenerDistrusted();
      })};
  const BrokerClient unguardedClient{collaborators_.client.withoutConnectionCheck()};
  const KeychainVault vault{collaborators_.runtimeIdentity, collaborators_.runtimeIdentity.keychainVaultService,
                            "root-key", "operator-bootstrap", collaborators_.secretStore};
  const LocalAgentProfileStore agentProfileStore{collaborators_.runtimeIdentity.stateDirectoryURL,
                                                 *collaborators_.keyBackend};
  const std::shared_ptr<LocalServiceRunner> localService{collaborators_.localService};
  // Reads the operator unlock secret where the broker's unlock method says it lies. The one shared
  // read of the sealed unlock file, which concurrent callers await together, is kept there, where
  // the secret stays in wiped buffers.
  const OperatorBootstrapReader operatorBootstrapReader{collaborators_.homeDirectory, *collaborators_.userPresence,
                                                        *collaborators_.keyBackend};
};

}  // namespace orv
