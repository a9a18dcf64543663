// The model's stored state: change announcements, initial values, the first-run mirror and the
// operator surfaces.
#include "app/model/AppModel.h"
#include "tests/support/AppModelFakes.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

class AppModelState : public ::testing::Test {
 protected:
  AppModelState() {
    QObject::connect(&model, &AppModel::objectWillChange, [this](const QString& property) { announced << property; });
  }

  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
  QStringList announced;
};

TEST_F(AppModelState, AssigningTheCurrentValueAnnouncesOnce) {
  model.statusMessage = model.statusMessage();
  model.isRefreshing = model.isRefreshing();
  model.localServiceStartElapsedSeconds = model.localServiceStartElapsedSeconds();
  model.selectedConnectorID = model.selectedConnectorID();
  model.connectors = model.connectors();
  model.operatorStatus = model.operatorStatus();
  model.runningActions = model.runningActions();
  model.brokerURL = model.brokerURL();
  model.localServiceStartPhase = model.localServiceStartPhase();
  model.localServiceStatus = model.localServiceStatus();
  EXPECT_EQ(announced, QStringList({u"statusMessage"_s, u"isRefreshing"_s, u"localServiceStartElapsedSeconds"_s,
                                    u"selectedConnectorID"_s, u"connectors"_s, u"operatorStatus"_s, u"runningActions"_s,
                                    u"brokerURL"_s, u"localServiceStartPhase"_s, u"localServiceStatus"_s}));
  // An unchanged status text raises no banner, so nothing else was assigned.
  EXPECT_EQ(model.statusSeq, 0);
}

TEST_F(AppModelState, TheAnnouncementComesBeforeTheNewValueIsStored) {
  std::string seen;
  QObject::connect(&model, &AppModel::objectWillChange, [&](const QString& property) {
    if (property == u"vaultStatus"_s) seen = model.vaultStatus();
  });
  model.vaultStatus = "Unlocked";
  EXPECT_EQ(seen, "Locked");
  EXPECT_EQ(model.vaultStatus(), "Unlocked");
}

TEST_F(AppModelState, AFreshModelHoldsTheInitialValues) {
  EXPECT_EQ(model.brokerURL(), QUrl(u"http://127.0.0.1:47382"_s));
  EXPECT_FALSE(model.health().ok);
  EXPECT_EQ(model.health().service, std::nullopt);
  EXPECT_EQ(model.health().error, std::nullopt);
  EXPECT_EQ(model.health().vault, std::nullopt);
  EXPECT_TRUE(model.connectors().empty());
  EXPECT_TRUE(model.approvals().empty());
  EXPECT_TRUE(model.connections().empty());
  EXPECT_TRUE(model.masterKeys().empty());
  EXPECT_TRUE(model.auditEvents().empty());
  EXPECT_FALSE(model.operatorStatus().enabled);
  EXPECT_EQ(model.operatorStatus().activeSessions, 0);
  EXPECT_EQ(model.operatorStatus().sessionTtlSeconds, 0);
  EXPECT_EQ(model.operatorStatus().unlockMethod, "local-file");
  EXPECT_EQ(model.operatorStatus().keychainService, std::nullopt);
  EXPECT_FALSE(model.localPosture().loopbackOnly);
  EXPECT_EQ(model.localPosture().serviceRoot, std::nullopt);
  EXPECT_EQ(model.localPosture().buildId, std::nullopt);
  EXPECT_EQ(model.localPosture().brokerPort, std::nullopt);
  EXPECT_EQ(model.operatorSessionID(), "");
  EXPECT_EQ(model.selectedConnectorID(), std::nullopt);
  EXPECT_EQ(model.statusMessage(), "Ready");
  EXPECT_EQ(model.statusBanner(), std::nullopt);
  EXPECT_EQ(model.lastActionError(), std::nullopt);
  EXPECT_EQ(model.statusSeq, 0);
  EXPECT_EQ(model.vaultStatus(), "Locked");
  EXPECT_EQ(model.newMasterKeyAgentID(), "hermes");
  EXPECT_EQ(model.newMasterKeyName(), "Hermes Agent");
  EXPECT_EQ(model.newMasterKeyConnectorIDs(), "");
  EXPECT_EQ(model.newMasterKeyMaxRisk(), "medium");
  EXPECT_EQ(model.createdMasterKey(), "");
  EXPECT_EQ(model.createdMasterKeyRecordID(), "");
  EXPECT_EQ(model.createdMasterKeyProfile(), "hermes-tolve-orv");
  EXPECT_FALSE(model.createdMasterKeyProfileVerified());
  EXPECT_EQ(model.lastAgentSetupCopyProfile(), "");
  EXPECT_EQ(model.lastAgentSetupCopyByteCount(), 0);
  EXPECT_EQ(model.lastAgentHandoffVerification(), std::nullopt);
  EXPECT_EQ(model.backupPassphrase(), "");
  EXPECT_EQ(model.backupPayload(), "");
  EXPECT_EQ(model.apiKeyAccountID(), "default");
  EXPECT_EQ(model.apiKeyAlias(), "");
  EXPECT_EQ(model.apiKeyValue(), "");
  EXPECT_EQ(model.providerSearch(), "");
  EXPECT_EQ(model.connectorConnectSheetID(), std::nullopt);
  EXPECT_EQ(model.connectAccountID(), "default");
  EXPECT_EQ(model.connectAlias(), "");
  EXPECT_EQ(model.connectSecret(), "");
  EXPECT_EQ(model.connectAuthModeID(), "");
  EXPECT_EQ(model.connectError(), "");
  EXPECT_FALSE(model.selectedHealth().has_value());
  EXPECT_FALSE(model.latestProof().has_value());
  EXPECT_TRUE(model.proxyProfiles().empty());
  EXPECT_TRUE(model.proxyServices().empty());
  EXPECT_EQ(model.proxyProfileName(), "Hermes GitHub proxy");
  EXPECT_EQ(model.proxyAgentID(), "hermes-tolve-orv");
  EXPECT_EQ(model.proxyMasterKeyID(), "");
  EXPECT_EQ(model.proxyConnectorID(), "github");
  EXPECT_EQ(model.proxyAccountID(), "default");
  EXPECT_EQ(model.proxyAllowedOrigin(), "https://api.github.com");
  EXPECT_EQ(model.proxyAllowedPath(), "/user");
  EXPECT_EQ(model.proxyAllowedMethods(), "GET");
  EXPECT_EQ(model.proxyCredentialPlacement(), "authorization_bearer");
  EXPECT_EQ(model.localServiceStatus(), LocalServiceStatus::unavailable("not_checked", fakes.identity));
  EXPECT_EQ(model.localServiceStatus().launchAgent, "unknown");
  EXPECT_EQ(model.localServiceStatus().broker, "not_listening");
  EXPECT_FALSE(model.brokerIdentityVerified());
  EXPECT_FALSE(model.localServiceActionInProgress());
  EXPECT_FALSE(model.localServiceReconcileInProgress());
  EXPECT_FALSE(model.localServiceBrokerListeningObserved());
  EXPECT_EQ(model.localServiceMessage(), "Local service not checked");
  EXPECT_EQ(model.localServiceStartPhase(), LocalServiceStartPhase::idle);
  EXPECT_EQ(model.localServiceStartElapsedSeconds(), 0);
  EXPECT_FALSE(model.startElapsedTask.has_value());
  EXPECT_FALSE(model.brokerListenerHandoffTask.has_value());
  EXPECT_FALSE(model.brokerAttachInProgress);
  const KeychainTrustStatusResponse& trust = model.keychainTrustStatus();
  EXPECT_FALSE(trust.ok);
  EXPECT_EQ(trust.platform, "unknown");
  EXPECT_FALSE(trust.keychainEnabled);
  EXPECT_TRUE(trust.trustedAppPaths.empty());
  EXPECT_TRUE(trust.trustedAppPathStatus.empty());
  EXPECT_TRUE(trust.items.empty());
  EXPECT_FALSE(trust.repairResults.has_value());
  EXPECT_FALSE(trust.repairedAt.has_value());
  EXPECT_EQ(model.keychainTrustMessage(), "");
  EXPECT_FALSE(model.killSwitchConfirmationRequested());
  EXPECT_FALSE(model.killSwitchActive());
  EXPECT_FALSE(model.keychainTrustRepairInProgress());
  EXPECT_FALSE(model.operatorUnlockInProgress());
  EXPECT_FALSE(model.operatorPassphraseRequired());
  EXPECT_FALSE(model.shouldOfferTouchIDSetup());
  EXPECT_FALSE(model.webFirstRunCompleted());
  EXPECT_FALSE(model.secureEnclaveUnlockInProgress());
  EXPECT_EQ(model.secureEnclaveUnlockFeedback(), std::nullopt);
  EXPECT_FALSE(model.secureEnclaveUnlockFeedbackIsError());
  EXPECT_TRUE(model.runningActions().empty());
  EXPECT_EQ(model.agentSetupCopySeq(), 0);
  EXPECT_FALSE(model.isRefreshing());
  EXPECT_FALSE(model.isCreatingMasterKey());

  EXPECT_EQ(model.client.requestTimeout, 6.0);
  EXPECT_EQ(model.vault, (KeychainVault{fakes.identity, "com.orvane.vault.dev", "root-key", "operator-bootstrap"}));
  EXPECT_EQ(model.agentProfileStore.stateDirectory(), fakes.identity.stateDirectoryURL);
  EXPECT_EQ(model.localService, fakes.service);

  // Building the model started nothing and announced nothing.
  EXPECT_TRUE(fakes.service->runs.empty());
  EXPECT_TRUE(fakes.ports->probedPorts.empty());
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty());
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  EXPECT_TRUE(announced.isEmpty());
}

TEST(AppModelFirstRun, TheFlagStartsFromThePreferences) {
  test::AppModelFakes fakes;
  fakes.preferences->setValue(AppModel::webFirstRunCompletedKey, true);
  AppModel model(fakes.collaborators());
  EXPECT_TRUE(model.webFirstRunCompleted());
}

TEST_F(AppModelState, MarkingTheFirstRunCompletedStoresTheFlagAndWithdrawsTheTouchIDOffer) {
  model.shouldOfferTouchIDSetup = true;
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, false);
  announced.clear();

  model.markWebFirstRunCompleted();
  EXPECT_EQ(fakes.preferences->values.value(AppModel::webFirstRunCompletedKey), QVariant(true));
  EXPECT_TRUE(model.webFirstRunCompleted());
  EXPECT_FALSE(model.shouldOfferTouchIDSetup());
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
  EXPECT_EQ(announced, QStringList({u"webFirstRunCompleted"_s, u"shouldOfferTouchIDSetup"_s}));

  // Already completed: the preference is written again and the vault-mode migration still runs, but
  // the flag is not assigned.
  announced.clear();
  fakes.preferences->values.clear();
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  model.markWebFirstRunCompleted();
  EXPECT_EQ(fakes.preferences->values.value(AppModel::webFirstRunCompletedKey), QVariant(true));
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
  EXPECT_TRUE(announced.isEmpty());
}

TEST_F(AppModelState, AnUnconfiguredVaultClearsTheFirstRunInsteadOfMarkingIt) {
  fakes.preferences->setValue(AppModel::webFirstRunCompletedKey, true);
  for (const char* word : {"unconfigured", " UnConfigured\n", "\tUNCONFIGURED "}) {
    model.webFirstRunCompleted = true;
    model.vaultStatus = word;
    model.markWebFirstRunCompleted();
    EXPECT_FALSE(fakes.preferences->contains(AppModel::webFirstRunCompletedKey)) << word;
    EXPECT_FALSE(model.webFirstRunCompleted()) << word;
  }
}

TEST_F(AppModelState, ClearingAnAbsentFlagOnlyRunsTheMigration) {
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  model.clearWebFirstRunCompleted();
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
}

TEST_F(AppModelState, TheVaultModeMigrationNeedsAStoredSealedChoice) {
  model.migrateFirstRunVaultModeForExistingUsers();
  EXPECT_FALSE(fakes.preferences->contains(u"orv.operatorVaultModeChosen"_s));

  // Already chosen (false stays false only while nothing was ever sealed).
  fakes.preferences->setValue(u"orv.operatorVaultModeChosen"_s, false);
  model.migrateFirstRunVaultModeForExistingUsers();
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(false));

  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, false);
  model.migrateFirstRunVaultModeForExistingUsers();
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
}

TEST_F(AppModelState, LockingTheOperatorSurfacesEmptiesTheSessionBoundState) {
  model.connectors = {ConnectorSummary{}};
  model.selectedConnectorID = "github";
  model.operatorSessionID = "session-1";
  model.approvals = {ApprovalSummary{}};
  model.connections = {ConnectionSummary{}};
  model.masterKeys = {MasterKeySummary{}};
  model.proxyProfiles = {ProxyProfileSummary{}};
  model.proxyServices = {ProxyServiceSummary{}};
  model.auditEvents = {AuditEvent{}};
  model.latestProof = LatestProofResponse{};
  model.lastAgentHandoffVerification = AgentHandoffVerificationReport{};
  model.localServiceStartPhase = LocalServiceStartPhase::starting;

  model.lockOperatorSurfaces("Operator session locked");
  EXPECT_TRUE(model.approvals().empty());
  EXPECT_TRUE(model.connections().empty());
  EXPECT_TRUE(model.masterKeys().empty());
  EXPECT_TRUE(model.proxyProfiles().empty());
  EXPECT_TRUE(model.proxyServices().empty());
  EXPECT_TRUE(model.auditEvents().empty());
  EXPECT_FALSE(model.latestProof().has_value());
  EXPECT_FALSE(model.lastAgentHandoffVerification().has_value());
  EXPECT_EQ(model.statusMessage(), "Operator session locked");
  ASSERT_TRUE(model.statusBanner().has_value());
  EXPECT_EQ(model.statusBanner()->message, "Operator session locked");
  // Left alone.
  EXPECT_EQ(model.connectors().size(), 1u);
  EXPECT_EQ(model.selectedConnectorID(), "github");
  EXPECT_EQ(model.operatorSessionID(), "session-1");
  EXPECT_EQ(model.localServiceStartPhase(), LocalServiceStartPhase::starting);
}

TEST_F(AppModelState, OperatorHeadersCarryTheSessionOnlyWhileOneIsHeld) {
  EXPECT_TRUE(model.operatorHeaders().isEmpty());
  model.operatorSessionID = "abc";
  EXPECT_EQ(model.operatorHeaders(), (BrokerClient::Headers{{u"x-orv-operator-session"_s, u"abc"_s}}));
}

TEST_F(AppModelState, MacOSApprovalOnlyForTheLegacyKeychainWithoutSession) {
  BrokerHealth healthy;
  healthy.ok = true;
  healthy.service = "tarnlink-broker";
  model.health = healthy;
  model.brokerIdentityVerified = true;
  OperatorStatus legacy;
  legacy.enabled = true;
  legacy.unlockMethod = "mac-keychain";
  model.operatorStatus = legacy;
  EXPECT_FALSE(model.needsMacOSApproval());  // legacy mode not switched on

  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "yes";
  EXPECT_TRUE(model.needsMacOSApproval());

  model.operatorSessionID = "s";
  EXPECT_FALSE(model.needsMacOSApproval());
  model.operatorSessionID = "";
  model.brokerIdentityVerified = false;
  EXPECT_FALSE(model.needsMacOSApproval());
  model.brokerIdentityVerified = true;
  legacy.unlockMethod = "local-file";
  model.operatorStatus = legacy;
  EXPECT_FALSE(model.needsMacOSApproval());
}

}  // namespace
}  // namespace orv
