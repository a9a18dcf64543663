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
#include "app/model/AppModelCollaborators.h"
#include "app/model/Cancellation.h"
#include "app/model/ModelLoop.h"
#include "app/model/Observable.h"
#include "app/model/SetupStepSummary.h"
#include "app/model/StatusBanner.h"
#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"
#include "app/session/KeychainVault.h"
#include "app/session/OperatorBootstrapReader.h"
#include "core/AgentHandoffConfig.h"
#include "support/SecretBytes.h"
#include "vault/LocalAgentProfileStore.h"

#include <QFuture>
#include <QObject>
#include <QUrl>

#include <cstdint>
#include <exception>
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
// The interface for views comes in three sections:
// - Observable state: public properties. Views read them with `model.name()`; the operations, and
//   the views that bind form fields, assign them with `model.name = value`. Each assignment emits
//   objectWillChange with the property's name just before the value is stored, equal values
//   included; views follow the changes through a ModelObserver.
// - Commands: what a view's slot calls and forgets. A command never throws; every failure ends on
//   the status line or in the start phase. The asynchronous ones may be awaited by other operations
//   (and tests); a view does not need to.
// - Accessors: the derived conditions and texts that screens show, and the collaborators screens
//   read (`userPresence()`, `preferences()`, `clock()`).
// Everything else (the steps that throw, the probes, the loops, the re-entry flags and counters) is
// private; tests reach it only through test::AppModelTestAccess.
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
class AppModel final : public QObject, private ChangeAnnouncer {
  Q_OBJECT

 public:
  // Starts nothing: no task, timer, child process, request or file access; only the first-run flag
  // is read from the preferences.
  explicit AppModel(AppModelCollaborators collaborators, QObject* parent = nullptr);
  ~AppModel() override;

 signals:
  void objectWillChange(const QString& property);

 private:
  // Declared first: the initial values below are made from them.
  AppModelCollaborators collaborators_;

 public:
  // ===== Observable state

  // A new address drops the verified peer and the session (see brokerURLDidSet).
  Observable<QUrl> brokerURL{*this, "brokerURL", QUrl(QString::fromStdString(collaborators_.runtimeIdentity.brokerURL)),
                             [this](const QUrl& previous) { brokerURLDidSet(previous); }};
  Observable<BrokerHealth> health{*this, "health", BrokerHealth{}};
  Observable<std::vector<ConnectorSummary>> connectors{*this, "connectors", {}};
  Observable<std::vector<ApprovalSummary>> approvals{*this, "approvals", {}};
  Observable<std::vector<ConnectionSummary>> connections{*this, "connections", {}};
  Observable<std::vector<MasterKeySummary>> masterKeys{*this, "masterKeys", {}};
  Observable<std::vector<AuditEvent>> auditEvents{*this, "auditEvents", {}};
  Observable<OperatorStatus> operatorStatus{*this, "operatorStatus", OperatorStatus{}};
  Observable<LocalPosture> localPosture{*this, "localPosture", LocalPosture{}};
  // Empty: no session.
  Observable<std::string> operatorSessionID{*this, "operatorSessionID", ""};
  Observable<std::optional<std::string>> selectedConnectorID{*this, "selectedConnectorID", std::nullopt};
  // The status line. A change to a different text raises a banner (see publishBanner).
  Observable<std::string> statusMessage{*this, "statusMessage", "Ready",
                                        [this](const std::string& previous) { statusMessageDidSet(previous); }};
  // Shown and cleared by the main window; the model only replaces it.
  Observable<std::optional<StatusBanner>> statusBanner{*this, "statusBanner", std::nullopt};
  // The text of the last failure, until a banner for another text is published.
  Observable<std::optional<std::string>> lastActionError{*this, "lastActionError", std::nullopt};
  Observable<std::string> vaultStatus{*this, "vaultStatus", "Locked"};
  Observable<std::string> newMasterKeyAgentID{*this, "newMasterKeyAgentID", "hermes"};
  Observable<std::string> newMasterKeyName{*this, "newMasterKeyName", "Hermes Agent"};
  // Comma-separated app identifiers.
  Observable<std::string> newMasterKeyConnectorIDs{*this, "newMasterKeyConnectorIDs", ""};
  Observable<std::string> newMasterKeyMaxRisk{*this, "newMasterKeyMaxRisk", "medium"};
  Observable<std::string> createdMasterKey{*this, "createdMasterKey", ""};
  Observable<std::string> createdMasterKeyRecordID{*this, "createdMasterKeyRecordID", ""};
  Observable<std::string> createdMasterKeyProfile{*this, "createdMasterKeyProfile", "hermes-tolve-orv"};
  Observable<bool> createdMasterKeyProfileVerified{*this, "createdMasterKeyProfileVerified", false};
  Observable<std::string> lastAgentSetupCopyProfile{*this, "lastAgentSetupCopyProfile", ""};
  Observable<int64_t> lastAgentSetupCopyByteCount{*this, "lastAgentSetupCopyByteCount", 0};
  Observable<std::optional<AgentHandoffVerificationReport>> lastAgentHandoffVerification{
      *this, "lastAgentHandoffVerification", std::nullopt};
  Observable<std::string> backupPassphrase{*this, "backupPassphrase", ""};
  Observable<std::string> backupPayload{*this, "backupPayload", ""};
  Observable<std::string> apiKeyAccountID{*this, "apiKeyAccountID", "default"};
  Observable<std::string> apiKeyAlias{*this, "apiKeyAlias", ""};
  Observable<std::string> apiKeyValue{*this, "apiKeyValue", ""};
  Observable<std::string> providerSearch{*this, "providerSearch", ""};
  Observable<std::optional<std::string>> connectorConnectSheetID{*this, "connectorConnectSheetID", std::nullopt};
  Observable<std::string> connectAccountID{*this, "connectAccountID", "default"};
  Observable<std::string> connectAlias{*this, "connectAlias", ""};
  Observable<std::string> connectSecret{*this, "connectSecret", ""};
  Observable<std::string> connectAuthModeID{*this, "connectAuthModeID", ""};
  // Empty: no error.
  Observable<std::string> connectError{*this, "connectError", ""};
  Observable<std::optional<ConnectionHealth>> selectedHealth{*this, "selectedHealth", std::nullopt};
  Observable<std::optional<LatestProofResponse>> latestProof{*this, "latestProof", std::nullopt};
  Observable<std::vector<ProxyProfileSummary>> proxyProfiles{*this, "proxyProfiles", {}};
  Observable<std::vector<ProxyServiceSummary>> proxyServices{*this, "proxyServices", {}};
  Observable<std::string> proxyProfileName{*this, "proxyProfileName", "Hermes GitHub proxy"};
  Observable<std::string> proxyAgentID{*this, "proxyAgentID", "hermes-tolve-orv"};
  Observable<std::string> proxyMasterKeyID{*this, "proxyMasterKeyID", ""};
  Observable<std::string> proxyConnectorID{*this, "proxyConnectorID", "github"};
  Observable<std::string> proxyAccountID{*this, "proxyAccountID", "default"};
  Observable<std::string> proxyAllowedOrigin{*this, "proxyAllowedOrigin", "https://api.github.com"};
  Observable<std::string> proxyAllowedPath{*this, "proxyAllowedPath", "/user"};
  Observable<std::string> proxyAllowedMethods{*this, "proxyAllowedMethods", "GET"};
  Observable<std::string> proxyCredentialPlacement{*this, "proxyCredentialPlacement", "authorization_bearer"};
  Observable<LocalServiceStatus> localServiceStatus{
      *this, "localServiceStatus", LocalServiceStatus::unavailable("not_checked", collaborators_.runtimeIdentity)};
  Observable<bool> brokerIdentityVerified{*this, "brokerIdentityVerified", false};
  Observable<bool> localServiceActionInProgress{*this, "localServiceActionInProgress", false};
  Observable<bool> localServiceReconcileInProgress{*this, "localServiceReconcileInProgress", false};
  Observable<bool> localServiceBrokerListeningObserved{*this, "localServiceBrokerListeningObserved", false};
  Observable<std::string> localServiceMessage{*this, "localServiceMessage", "Local service not checked"};
  Observable<LocalServiceStartPhase> localServiceStartPhase{*this, "localServiceStartPhase",
                                                            LocalServiceStartPhase::idle};
  Observable<int64_t> localServiceStartElapsedSeconds{*this, "localServiceStartElapsedSeconds", 0};
  Observable<KeychainTrustStatusResponse> keychainTrustStatus{*this, "keychainTrustStatus",
                                                              KeychainTrustStatusResponse::empty};
  Observable<std::string> keychainTrustMessage{*this, "keychainTrustMessage", ""};
  Observable<bool> killSwitchConfirmationRequested{*this, "killSwitchConfirmationRequested", false};
  Observable<bool> killSwitchActive{*this, "killSwitchActive", false};
  Observable<bool> keychainTrustRepairInProgress{*this, "keychainTrustRepairInProgress", false};
  Observable<bool> operatorUnlockInProgress{*this, "operatorUnlockInProgress", false};
  Observable<bool> operatorPassphraseRequired{*this, "operatorPassphraseRequired", false};
  Observable<bool> shouldOfferTouchIDSetup{*this, "shouldOfferTouchIDSetup", false};
  Observable<bool> webFirstRunCompleted{*this, "webFirstRunCompleted",
                                        collaborators_.preferences->boolValue(webFirstRunCompletedKey)};
  Observable<bool> secureEnclaveUnlockInProgress{*this, "secureEnclaveUnlockInProgress", false};
  Observable<std::optional<std::string>> secureEnclaveUnlockFeedback{*this, "secureEnclaveUnlockFeedback",
                                                                     std::nullopt};
  Observable<bool> secureEnclaveUnlockFeedbackIsError{*this, "secureEnclaveUnlockFeedbackIsError", false};
  // Keys of running operations, for the views' progress and disabled states.
  Observable<std::set<std::string>> runningActions{*this, "runningActions", {}};
  Observable<int64_t> agentSetupCopySeq{*this, "agentSetupCopySeq", 0};
  // Re-entry guard of the refresh.
  Observable<bool> isRefreshing{*this, "isRefreshing", false};
  Observable<bool> isCreatingMasterKey{*this, "isCreatingMasterKey", false};

  static inline const QString webFirstRunCompletedKey = QStringLiteral("orv.webFirstRunCompleted");

  // ===== Commands. None of them throws.

  // Brings the model's picture of the broker up to date; a call made while one runs returns at once.
  // Every ending is reported through the status line and the start phase.
  QCoro::Task<void> refresh();
  // Runs the script's `status` and stores the record; when the record does not say whether a broker
  // listens, asks the broker port directly. A failed run leaves the "unavailable" placeholder and,
  // unless a broker still answers, a failed health record and locked operator surfaces.
  QCoro::Task<void> refreshLocalServiceStatus();
  // Replaces a stale or mismatched broker unless it runs the installed build from the installed
  // root. True when the broker may stay or was replaced by a healthy, verified one.
  QCoro::Task<bool> reconcileServiceOnLaunch();
  // The user's start or repair: runs the script's `install`, then waits for the broker, hands a
  // stale one to the takeover or refreshes. Ignored while a start or stop runs.
  QCoro::Task<void> installOrStartLocalService();
  // The confirmed primary action of the first-run and overview screens.
  QCoro::Task<void> confirmLocalServiceStartOrRepair();
  // Ignored while a start or stop runs.
  QCoro::Task<void> stopLocalService();
  // The light check that lets the dashboard replace the splash as soon as a broker answers during
  // a start: loads no lists. Runs one at a time.
  QCoro::Task<void> attachToObservedBrokerForDashboardHandoff();
  // Drops the session and what was loaded with it; nothing is sent to the broker.
  void lockOperatorSession();
  // The first-run mirror of the dashboard's flag.
  void markWebFirstRunCompleted();
  void clearWebFirstRunCompleted();
  // An install that ever turned hardware-sealed unlock on or off is never offered the first-run choice.
  void migrateFirstRunVaultModeForExistingUsers();
  // Puts the service's build and status facts (no secret of any kind) on the clipboard.
  void copyServiceDebugInfo();
  // The plain unlock: starts the service when the broker is not healthy (and unlocks nothing then),
  // else opens a session by the broker's unlock method and refreshes. Ignored while one runs; a
  // broker that wants the vault password sets `operatorPassphraseRequired`.
  QCoro::Task<void> unlockOperatorSession();
  // Puts the broker's encrypted backup, under `backupPassphrase`, into `backupPayload` as
  // pretty-printed JSON with sorted keys. A failure leaves `backupPayload` as it was.
  QCoro::Task<void> exportBackup();
  // Sends the JSON in `backupPayload` with `backupPassphrase` to the broker; nothing is sent when
  // the payload is not a JSON object or array. Neither field is changed.
  QCoro::Task<void> restoreBackup();
  // Turns hardware-sealed unlock on: seals the plain unlock file, proves the sealed copy by opening it
  // under a real prompt, and only then removes the plain file, records the choice and restarts the
  // service so that it runs sealed. Reports through the three secureEnclaveUnlock properties and the
  // status line; a failure leaves the plain file and the recorded choice as they were.
  QCoro::Task<void> enableSecureEnclaveUnlock();
  // The first-run offer's answer "Enable": records that the offer was answered and clears it before
  // turning hardware-sealed unlock on, so a failure still counts as an answer.
  QCoro::Task<void> enableTouchIDFromFirstRunPrompt();

  // ===== Operations whose failure the calling screen shows. They report progress on the status line
  // and throw the error unchanged: a BrokerClientError keeps its status and message, which the
  // screens translate. A password is trimmed and then lives only in locals and request bodies.

  // First run: encrypts the vault with the password and opens a session with it. The rules are
  // checked before anything is sent.
  QCoro::Task<void> setupVaultPassphrase(std::string passphrase, std::string confirm);
  // Opens a session with the password, then unlocks the vault with it.
  QCoro::Task<void> unlockVaultPassphrase(std::string passphrase);
  // Forgets the session, the lists and the unlock-mode choices, and has the service wipe and
  // reinstall its state; the model then expects a new vault password. A failure is also shown on
  // the status line; what was cleared stays cleared. Returns at once while a reset runs.
  QCoro::Task<void> resetLocalVaultForForgottenPassword();

  // Provider connections (AppModelConnections.cpp). The connect sheet: `beginConnect` fills and
  // opens it for a connector, `closeConnectSheet` closes it and forgets the typed key.
  void beginConnect(const ConnectorSummary& connector);
  void closeConnectSheet();
  // Links the sheet's key to the sheet's connector; a successful link closes the sheet.
  QCoro::Task<void> linkSheetAPIKey();
  // Links an API key to the selected connector; true when the broker accepted it. An absent
  // argument falls back to the last submission (`apiKeyValue`, `apiKeyAccountID`, `apiKeyAlias`);
  // an empty account or alias falls back too, an empty token does not; an absent or empty auth
  // option sends none.
  QCoro::Task<bool> linkAPIKey(std::optional<std::string> accountId = std::nullopt,
                               std::optional<std::string> alias = std::nullopt,
                               std::optional<std::string> token = std::nullopt,
                               std::optional<std::string> authModeId = std::nullopt);
  // Asks the broker for the health of one account of the selected connector: the given one, else its
  // first connection's, else the last submitted, else "default".
  QCoro::Task<void> checkSelectedHealth(std::optional<std::string> accountId = std::nullopt);
  QCoro::Task<void> revoke(ConnectionSummary connection);

  // Agent keys and their local setup profiles (AppModelAgentKeys.cpp). The one-time key
  // (`createdMasterKey`) goes only to the profile store and, on request, the clipboard: never to a
  // log or the status line.
  // Creates an agent key from the form, stores it under the setup profile of the agent the broker
  // recorded, checks the store holds it, then refreshes. A second call while one runs changes nothing.
  QCoro::Task<void> createMasterKey();
  // Saves the one-time key under the trimmed `createdMasterKeyProfile` and checks it.
  QCoro::Task<void> storeCreatedMasterKeyProfile();
  // Whether the store holds a key for the trimmed `createdMasterKeyProfile`; false on every failure.
  QCoro::Task<bool> verifyCreatedMasterKeyProfile();
  // Puts the one-time key on the clipboard, marked as a secret; does nothing without one.
  void copyCreatedMasterKey();
  // Forgets the one-time key; the stored profile, its name and the verified flag stay.
  void clearCreatedMasterKey();

  // Agent key presets, the replacement template and revocation (AppModelAgentKeyList.cpp). The form
  // operations change only the form, the setup profile name and the status line; nothing is sent.
  // Fills the form for one agent and names its setup profile; the allowed apps and access stay.
  void applyAgentPreset(const std::string& id, const std::string& name);
  // Grants the key every connected app; "Connect an app first" when there is none.
  void useSuggestedConnectorsForMasterKey();
  // Loads an existing key into the form as the template of its replacement; revokes nothing.
  void useAgentKeyAsReplacementTemplate(const MasterKeySummary& key);
  // Revokes one agent key at the broker, then refreshes.
  QCoro::Task<void> revoke(MasterKeySummary key);

  // Agent handoff copy and verification, agent-client connection (AppModelAgentHandoff.cpp).
  // The handoff configuration of a setup profile at the current broker URL, lane and state folder;
  // the configuration's own rules replace a value that breaks them.
  AgentHandoffConfig makeAgentHandoffConfig(const std::string& profile) const;
  // Verifies the key's handoff, then copies its configuration to the clipboard and reads it back.
  QCoro::Task<void> copyAgentHandoffConfig(MasterKeySummary key);
  // The same for the created key's setup profile, once the store is known to hold it.
  QCoro::Task<void> copyCreatedAgentHandoffConfig();
  // Runs the handoff checks for the profile (after the profile rule) and publishes the report as
  // `lastAgentHandoffVerification`; with a config path the config-file check runs too.
  QCoro::Task<AgentHandoffVerificationReport> verifyAgentHandoff(std::string profile,
                                                                 std::optional<std::string> configPath = std::nullopt);
  // Verifies the first active key's handoff; nothing without an active key.
  QCoro::Task<std::optional<AgentHandoffVerificationReport>> verifyActiveAgentHandoff();
  // Has the broker write the client's MCP entry, then verifies the handoff for the profile it bound
  // and refreshes. A client set up by hand gets its fixed answer at once.
  QCoro::Task<AgentClientSetupResult> connectAgentApp(AgentClientDescriptor agentClient);

  // Approvals and the protected-write test (AppModelApprovals.cpp).
  QCoro::Task<void> approve(ApprovalSummary approval);
  QCoro::Task<void> deny(ApprovalSummary approval);
  // Sends the sample agent's protected write for the selected connector, so that an approval appears.
  // It stands for the agent, not the operator: no session header goes with it.
  QCoro::Task<void> requestProtectedWrite();

  // Kill switch and emergency revoke (AppModelKillSwitch.cpp). `killSwitchActive` follows only the
  // last successful switch of these two; the broker's own state is not read back.
  QCoro::Task<void> setKillSwitch(bool enabled);
  // Engages the kill switch, then revokes every active agent key one at a time and refreshes. A
  // refused kill switch revokes nothing.
  QCoro::Task<void> emergencyRevokeAllAgentKeys();

  // ===== Accessors for what screens read

  const ORVRuntimeIdentity& runtimeIdentity() const { return collaborators_.runtimeIdentity; }
  const platform::UserPresence& userPresence() const { return *collaborators_.userPresence; }
  Preferences& preferences() const { return *collaborators_.preferences; }
  Clock& clock() const { return *collaborators_.clock; }

  // The display text of a failure.
  std::string friendlyErrorMessage(const std::exception& error) const;

  // Connector lists and counts, computed afresh on every read (ConnectorLists.h).
  std::vector<ConnectorSummary> filteredConnectors() const;
  std::optional<ConnectorSummary> selectedConnector() const;
  std::vector<ConnectionSummary> selectedConnections() const;
  std::set<std::string> connectedConnectorIDs() const;
  int64_t connectedCount(const ConnectorSummary& connector) const;
  int64_t connectedAccountsCount() const;
  // The connector whose connect sheet is open, while it is in the catalogue.
  std::optional<ConnectorSummary> connectSheetConnector() const;

  // The agent-key create form, computed afresh on every read.
  // The typed connector ids: split at ",", trimmed, empty ones dropped; order and repeats kept.
  std::vector<std::string> requestedMasterKeyConnectorIDs() const;
  // The connected connector ids, each once, in code-point order, joined with ",".
  std::string suggestedMasterKeyConnectorIDs() const;
  // The requested ids that have no connected account, in requested order.
  std::vector<std::string> unconnectedMasterKeyConnectorIDs() const;
  // True exactly when `masterKeyCreateBlocker()` is empty.
  bool canCreateMasterKey() const;
  // Why a key may not be created now; empty when nothing blocks.
  std::string masterKeyCreateBlocker() const;

  // The agent keys whose status is exactly "active", in list order, computed afresh on every read.
  std::vector<MasterKeySummary> activeMasterKeys() const;
  int64_t activeMasterKeysCount() const;

  // Agent handoff, computed afresh on every read.
  // The setup profile the overview and the agent-client setup treat as the agent's.
  std::string activeAgentHandoffProfile() const;
  // Everything a handoff needs is in place.
  bool agentHandoffBaseReady() const;
  // The last verification passed for the active profile at the current broker URL.
  bool agentHandoffVerified() const;
  // The last report when it is for the profile (after the profile rule), passed or not.
  std::optional<AgentHandoffVerificationReport> agentHandoffVerification(const std::string& profile) const;

  // Operator session.
  // The broker waits for the legacy keychain unlock, which only explicit legacy mode offers.
  bool needsMacOSApproval() const;
  std::string operatorUnlockPromptMessage(const OperatorStatus& status) const;
  bool operatorUnlocked() const;
  bool operatorLocked() const;

  // Service conditions, on the current state.
  bool brokerHealthReady() const;
  bool localServiceRepairRequired() const;
  bool localServiceUnavailableNeedsManualCheck() const;
  bool localServiceBrokerOfflineGraceElapsed() const;
  bool serviceHealthyAndVerified() const;
  bool localServiceStartUnderWay() const;
  bool localServiceOffline() const;

  // Service texts.
  std::string localServicePrimaryActionTitle() const;
  // A system symbol name.
  std::string localServicePrimaryActionIcon() const;
  std::string localServiceConfirmationTitle() const;
  std::string localServiceConfirmationMessage() const;
  std::string localServiceConfirmationActionTitle() const;
  std::string localServiceStatusTitle() const;
  std::string localServiceStatusDetail() const;
  std::string serviceRootDisplay() const;
  std::string serviceBuildSummary() const;

  // Overview guidance (AppModelSetupSteps.cpp): the five setup steps in their fixed order, the step to
  // do next (the first next, else the first blocked, else the last), the app to suggest connecting
  // and whether the first-run layout shows; all computed afresh on every read.
  std::vector<SetupStepSummary> setupSteps() const;
  std::optional<SetupStepSummary> nextSetupStep() const;
  std::optional<ConnectorSummary> recommendedUnconnectedConnector() const;
  bool shouldShowOverviewOnboarding() const;
  // Legacy keychain trust of the approval card (AppModelKeychainTrust.cpp). The repair re-trusts the
  // operator unlock item; outside legacy mode or without a ready service it only sets its message.
  std::string keychainApprovalGuidance() const;
  QCoro::Task<void> repairOperatorKeychainTrust();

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

  void announceWillChange(const QString& property) override { emit objectWillChange(property); }

  // --- Status line (AppModel.cpp).
  void statusMessageDidSet(const std::string& previous);
  void brokerURLDidSet(const QUrl& previous);
  void publishBanner(const std::string& message);
  // Reports a failure: the banner is of the error kind (none when the line already shows the text).
  void fail(const std::string& message);
  // The steps of a command, run to their end; an error that still escapes them goes to the status
  // line like any other failure, never to the view that started the command.
  QCoro::Task<void> asCommand(QCoro::Task<void> steps);
  QCoro::Task<bool> asCommand(QCoro::Task<bool> steps);
  bool legacyKeychainEnabled() const;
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

  // --- Running-action keys (AppModel.cpp). Overlapping runs of one operation share a key, which the
  // first to finish removes.
  void insertRunningAction(const std::string& key);
  void removeRunningAction(const std::string& key);

  // --- Vault password, reset and backup (AppModelVault.cpp).
  QCoro::Task<void> unlockOperatorSessionSteps();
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
                              std::optional<std::string> token, std::optional<std::string> authModeId);
  QCoro::Task<void> checkHealthSteps(std::optional<std::string> accountId);
  QCoro::Task<void> revokeSteps(ConnectionSummary connection);

  // --- Agent keys and setup profiles (AppModelAgentKeys.cpp).
  QCoro::Task<void> createMasterKeySteps();
  QCoro::Task<void> storeCreatedMasterKeyProfileSteps();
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

  const BrokerClient client{collaborators_.client};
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
