// The model's stored state: change announcements, a model that starts nothing, the first-run mirror
// and the operator surfaces.
#include "app/model/AppModel.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

// Outside the model its state cannot be assigned, through the model or through a face; only the form
// inputs a user types into take a value.
template <typename Property, typename Value>
constexpr bool assignable = std::is_assignable_v<Property&, Value>;
// Checks AppModel's state at compile time and at run time. Outside the model, its observable
// properties and its faces' properties cannot be assigned, statusMessage included; only the form
// inputs can. The fixture builds the model over fakes and records every willChange name in order.
// test::writable and test::internals reach state the model otherwise hides. The tests cover
// announcement order, a constructor that starts nothing, the first-run flag and its vault-mode
// migration through the preferences fake, locking the operator surfaces, operator headers and the
// macOS approval rule.
static_assert(!assignable<decltype(std::declval<AppModel&>().statusMessage), std::string>);
static_assert(!assignable<decltype(std::declval<AppModel&>().operatorSessionID), std::string>);
static_assert(!assignable<decltype(std::declval<ServiceFace&>().isRefreshing), bool>);
static_assert(!assignable<decltype(std::declval<ConnectionsFace&>().selectedConnectorID), std::string>);
static_assert(!assignable<decltype(std::declval<SettingsFace&>().brokerURL), QUrl>);
// An Observable cannot be copy-assigned either, so the whole property object cannot be replaced to
// bypass the rule.
static_assert(!assignable<Observable<std::string>, const Observable<std::string>&>);
// The typed inputs are the exception: connectSecret takes SecretBytes and createdMasterKeyProfile
// takes a string.
static_assert(assignable<decltype(std::declval<ConnectionsFace&>().connectSecret), SecretBytes>);
static_assert(assignable<decltype(std::declval<AgentKeysFace&>().createdMasterKeyProfile), std::string>);

// The secrets a user types, and the last key submitted, are held as bytes wiped when they go, never as
// a plain string.
template <typename Property>
constexpr bool heldAsSecret = std::is_base_of_v<Observable<SecretBytes>, Property>;
// is_base_of also accepts a property type that derives from Observable<SecretBytes>, not only that
// exact type.
static_assert(heldAsSecret<decltype(ConnectionsFace::connectSecret)>);
static_assert(heldAsSecret<decltype(ConnectionsFace::apiKeyValue)>);
static_assert(heldAsSecret<decltype(VaultSessionFace::backupPassphrase)>);
// No plain std::string converts into these secret fields.
static_assert(!assignable<decltype(std::declval<ConnectionsFace&>().connectSecret), std::string>);
static_assert(!assignable<decltype(std::declval<VaultSessionFace&>().backupPassphrase), std::string>);

class AppModelState : public ::testing::Test {
 protected:
  AppModelState() {
    // The connection is made in the constructor, before any test step, so every announcement,
    // including those made during a test's setup, lands in announced.
    QObject::connect(&model.changes(), &ModelChanges::willChange,
                     [this](const QString& property) { announced << property; });
  }

  // fakes is declared before model, and members initialise in declaration order, so the
  // collaborators exist before the model is built from them.
  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
  QStringList announced;
};

// Assigning a value equal to the current one is not filtered out: each of the ten assignments
// announces its property name exactly once, in assignment order.
TEST_F(AppModelState, AssigningTheCurrentValueAnnouncesOnce) {
  test::writable(model.statusMessage) = model.statusMessage();
  test::writable(model.isRefreshing) = model.isRefreshing();
  test::writable(model.localServiceStartElapsedSeconds) = model.localServiceStartElapsedSeconds();
  test::writable(model.selectedConnectorID) = model.selectedConnectorID();
  test::writable(model.connectors) = model.connectors();
  test::writable(model.operatorStatus) = model.operatorStatus();
  test::writable(model.runningActions) = model.runningActions();
  test::writable(model.brokerURL) = model.brokerURL();
  test::writable(model.localServiceStartPhase) = model.localServiceStartPhase();
  test::writable(model.localServiceStatus) = model.localServiceStatus();
  EXPECT_EQ(announced, QStringList({u"statusMessage"_s, u"isRefreshing"_s, u"localServiceStartElapsedSeconds"_s,
                                    u"selectedConnectorID"_s, u"connectors"_s, u"operatorStatus"_s, u"runningActions"_s,
                                    u"brokerURL"_s, u"localServiceStartPhase"_s, u"localServiceStatus"_s}));
  // An unchanged status text raises no banner, so nothing else was assigned.
  EXPECT_EQ(test::internals(model).statusSeq(), 0);
}

TEST_F(AppModelState, TheAnnouncementComesBeforeTheNewValueIsStored) {
  std::string seen;
  QObject::connect(&model.changes(), &ModelChanges::willChange, [&](const QString& property) {
    // The handler reads the property while willChange is firing. It sees the default "Locked",
    // which shows that the signal fires before the new value is stored.
    if (property == u"vaultStatus"_s) seen = model.vaultStatus();
  });
  test::writable(model.vaultStatus) = "Unlocked";
  EXPECT_EQ(seen, "Locked");
  EXPECT_EQ(model.vaultStatus(), "Unlocked");
}

// The internals expose the optional task handles, so an empty optional means no elapsed-time loop
// and no listener handoff was scheduled.
TEST_F(AppModelState, BuildingTheModelStartsNothing) {
  // No loop, script run, probe or copy; and nothing announced.
  EXPECT_FALSE(test::internals(model).startElapsedTask().has_value());
  EXPECT_FALSE(test::internals(model).brokerListenerHandoffTask().has_value());
  EXPECT_TRUE(fakes.service->runs.empty());
  EXPECT_TRUE(fakes.ports->probedPorts.empty());
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty());
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  EXPECT_TRUE(announced.isEmpty());
}

TEST(AppModelFirstRun, TheFlagStartsFromThePreferences) {
  test::AppModelFakes fakes;
  // The constructor reads this preference, so the flag is true from the start without any call.
  fakes.preferences->setValue(AppModel::webFirstRunCompletedKey, true);
  AppModel model(fakes.collaborators());
  EXPECT_TRUE(model.webFirstRunCompleted());
}

// Marking writes the preference and sets the flag. It also clears shouldOfferTouchIDSetup and runs
// the vault-mode migration, which writes orv.operatorVaultModeChosen as true because a sealed
// choice is stored. Announcements come in that order: flag, then offer.
TEST_F(AppModelState, MarkingTheFirstRunCompletedStoresTheFlagAndWithdrawsTheTouchIDOffer) {
  test::writable(model.shouldOfferTouchIDSetup) = true;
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
  // Clearing the stored values proves that the second call rewrites both keys rather than finding
  // them left over.
  fakes.preferences->values.clear();
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  model.markWebFirstRunCompleted();
  EXPECT_EQ(fakes.preferences->values.value(AppModel::webFirstRunCompletedKey), QVariant(true));
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
  EXPECT_TRUE(announced.isEmpty());
}

// A vault status of "unconfigured", trimmed and case-insensitive, turns marking into clearing: the
// key is removed and the flag drops to false.
TEST_F(AppModelState, AnUnconfiguredVaultClearsTheFirstRunInsteadOfMarkingIt) {
  fakes.preferences->setValue(AppModel::webFirstRunCompletedKey, true);
  for (const char* word : {"unconfigured", " UnConfigured\n", "\tUNCONFIGURED "}) {
    // The flag is reset on each pass, so every spelling starts from a completed state.
    test::writable(model.webFirstRunCompleted) = true;
    test::writable(model.vaultStatus) = word;
    model.markWebFirstRunCompleted();
    EXPECT_FALSE(fakes.preferences->contains(AppModel::webFirstRunCompletedKey)) << word;
    EXPECT_FALSE(model.webFirstRunCompleted()) << word;
  }
}

// Clearing a flag that is already false announces nothing, but the migration still writes the
// chosen key.
TEST_F(AppModelState, ClearingAnAbsentFlagOnlyRunsTheMigration) {
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  model.clearWebFirstRunCompleted();
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
}

// The migration writes orv.operatorVaultModeChosen only when orv.operatorSealedEnabled is stored.
// With nothing stored it adds nothing.
TEST_F(AppModelState, TheVaultModeMigrationNeedsAStoredSealedChoice) {
  model.migrateFirstRunVaultModeForExistingUsers();
  EXPECT_FALSE(fakes.preferences->contains(u"orv.operatorVaultModeChosen"_s));

  // Already chosen (false stays false only while nothing was ever sealed).
  fakes.preferences->setValue(u"orv.operatorVaultModeChosen"_s, false);
  model.migrateFirstRunVaultModeForExistingUsers();
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(false));

  // A stored sealed choice, even false, makes the migration overwrite an existing false with true.
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, false);
  model.migrateFirstRunVaultModeForExistingUsers();
  EXPECT_EQ(fakes.preferences->values.value(u"orv.operatorVaultModeChosen"_s), QVariant(true));
}

// Locking empties the session-bound lists and optional reports, and sets both the status text and
// the banner to the given message. The connectors, the selection, the session ID and the start
// phase are kept.
TEST_F(AppModelState, LockingTheOperatorSurfacesEmptiesTheSessionBoundState) {
  test::writable(model.connectors) = {ConnectorSummary{}};
  test::writable(model.selectedConnectorID) = "github";
  test::writable(model.operatorSessionID) = "session-1";
  test::writable(model.approvals) = {ApprovalSummary{}};
  test::writable(model.connections) = {ConnectionSummary{}};
  test::writable(model.masterKeys) = {MasterKeySummary{}};
  test::writable(model.proxyProfiles) = {ProxyProfileSummary{}};
  test::writable(model.proxyServices) = {ProxyServiceSummary{}};
  test::writable(model.auditEvents) = {AuditEvent{}};
  test::writable(model.latestProof) = LatestProofResponse{};
  test::writable(model.lastAgentHandoffVerification) = AgentHandoffVerificationReport{};
  test::writable(model.localServiceStartPhase) = LocalServiceStartPhase::starting;

  test::internals(model).lockOperatorSurfaces("Operator session locked");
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
  // With no session held the header set is empty. With one, it is the single
  // x-orv-operator-session header carrying the ID.
  EXPECT_TRUE(test::internals(model).operatorHeaders().isEmpty());
  test::writable(model.operatorSessionID) = "abc";
  EXPECT_EQ(test::internals(model).operatorHeaders(), (BrokerClient::Headers{{u"x-orv-operator-session"_s, u"abc"_s}}));
}

// Approval is needed only when all of these hold: the broker is healthy, its identity is verified,
// the operator is enabled with mac-keychain, the legacy switch is on and no session is held. Each
// later step breaks one condition.
TEST_F(AppModelState, MacOSApprovalOnlyForTheLegacyKeychainWithoutSession) {
  BrokerHealth healthy;
  healthy.ok = true;
  healthy.service = "tarnlink-broker";
  test::writable(model.health) = healthy;
  test::writable(model.brokerIdentityVerified) = true;
  OperatorStatus legacy;
  legacy.enabled = true;
  legacy.unlockMethod = "mac-keychain";
  test::writable(model.operatorStatus) = legacy;
  EXPECT_FALSE(model.needsMacOSApproval());  // legacy mode not switched on

  // The environment fake is changed after construction and the answer changes, so the switch is
  // consulted on each call.
  fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = "yes";
  EXPECT_TRUE(model.needsMacOSApproval());

  test::writable(model.operatorSessionID) = "s";
  EXPECT_FALSE(model.needsMacOSApproval());
  // An empty session ID counts as no session, which isolates the identity check that follows.
  test::writable(model.operatorSessionID) = "";
  test::writable(model.brokerIdentityVerified) = false;
  EXPECT_FALSE(model.needsMacOSApproval());
  test::writable(model.brokerIdentityVerified) = true;
  legacy.unlockMethod = "local-file";
  test::writable(model.operatorStatus) = legacy;
  EXPECT_FALSE(model.needsMacOSApproval());
}

}  // namespace
}  // namespace orv
