// The model's service status check, broker probes, identity check and operator session, against a
// loopback broker double and a scripted service runner.
#include "core/OperatorSessionRules.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace orv {
namespace {

using Kind = LocalServiceControlError::Kind;

// Runs ensureOperatorSession and returns the BrokerClientError it throws. If the call returns
// normally, it records a test failure and returns a placeholder error so the caller's checks still
// have something to compare.
BrokerClientError refusalOf(AppModel& model, const OperatorStatus& status) {
  try {
    test::runTask(test::internals(model).ensureOperatorSession(status));
  } catch (const BrokerClientError& error) {
    return error;
  }
  ADD_FAILURE() << "the session call did not fail";
  return BrokerClientError::requestFailed(0, "");
}

// Builds an operator status with its first flag set to true and the given unlock method. The
// default OperatorStatus{} in ABrokerThatDoesNotRequireSessionsIsNotAsked is the contrast.
OperatorStatus enabledStatus(std::string unlockMethod) {
  return test::operatorStatusRecord(true, std::move(unlockMethod));
}

class ServiceStatusCheckTest : public test::ModelWithBroker {};

// A not_listening record with its third field "unknown" leaves the question open, so the model
// asks GET /health once. The double's default health answer marks the broker as listening.
TEST_F(ServiceStatusCheckTest, ARecordThatLeavesListeningOpenIsSettledByTheDirectProbe) {
  scriptRun(serviceStatus("installed", "not_listening", "unknown"));
  test::runTask(model().refreshLocalServiceStatus());
  EXPECT_TRUE(model().localServiceBrokerListeningObserved());
  EXPECT_EQ(model().localServiceMessage(), "Local service is running");
  EXPECT_EQ(broker.count("GET /health"), 1u);

  // With /health answering 503 for the same record, the probe fails and the service reads as off.
  broker.answer("GET /health", 503, R"({"ok":false})");
  scriptRun(serviceStatus("installed", "not_listening", "unknown"));
  test::runTask(model().refreshLocalServiceStatus());
  EXPECT_FALSE(model().localServiceBrokerListeningObserved());
  EXPECT_EQ(model().localServiceMessage(), "Local service is off");
  // The status line belongs to the caller on this path.
  EXPECT_EQ(model().statusMessage(), "Ready");
}

// A port conflict, a listening record, a mismatched install and a start failure each settle the
// message directly. After all four rows, no port has been probed and no request sent.
TEST_F(ServiceStatusCheckTest, ARecordThatSettlesListeningIsNotProbed) {
  const struct {
    LocalServiceStatus record;
    const char* message;
  } cases[] = {
      {serviceStatus("ready", "port_conflict"), "Another local service is already running"},
      {serviceStatus("ready", "listening"), "Local service is running"},
      {[&] {
         // Only brokerMatchesInstall differs from a plain not_listening record, and that field
         // alone produces "A different local service is running".
         LocalServiceStatus record = serviceStatus("installed", "not_listening");
         record.brokerMatchesInstall = false;
         return record;
       }(),
       "A different local service is running"},
      {serviceStatus("start_failed", "not_listening"), "Orvane could not start"},
  };
  for (const auto& c : cases) {
    scriptRun(c.record);
    test::runTask(model().refreshLocalServiceStatus());
    EXPECT_EQ(model().localServiceStatus(), c.record);
    EXPECT_EQ(model().localServiceMessage(), c.message);
  }
  EXPECT_TRUE(fakes.ports->probedPorts.empty());
  EXPECT_TRUE(broker.requests().empty());
}

// A timed-out status run with the port closed replaces the status with the unavailable placeholder
// built from the fake identity. It also records the error in health, empties the posture, drops
// identity verification and the old proof, and sets "ORV status unavailable".
TEST_F(ServiceStatusCheckTest, AFailedRunLeavesThePlaceholderAndLocksUnlessABrokerStillAnswers) {
  test::writable(model().latestProof) = test::proofRecord("old");
  fakes.ports->listening = false;
  scriptFailedRun(Kind::timedOut, "status");
  test::runTask(model().refreshLocalServiceStatus());

  // The expected text comes from the error type itself, so this test follows any change in its
  // wording.
  const std::string timedOut = LocalServiceControlError(Kind::timedOut, "status").what();
  EXPECT_EQ(model().localServiceStatus(), LocalServiceStatus::unavailable("unavailable", fakes.identity));
  EXPECT_FALSE(model().localServiceBrokerListeningObserved());
  EXPECT_EQ(model().localServiceMessage(), timedOut);
  EXPECT_TRUE(test::sameHealth(model().health(), test::healthRecord(false, std::nullopt, timedOut, std::nullopt)));
  EXPECT_TRUE(test::isEmptyPosture(model().localPosture()));
  EXPECT_FALSE(model().brokerIdentityVerified());
  EXPECT_EQ(model().latestProof(), std::nullopt);
  EXPECT_EQ(model().statusMessage(), "ORV status unavailable");
  EXPECT_TRUE(broker.requests().empty()) << "a closed port is not asked";

  // A broker that still answers keeps the surfaces as they are.
  fakes.ports->listening = true;
  // The status line is preset so the next checks can show that this path leaves it untouched.
  test::writable(model().statusMessage) = "Ready";
  // A different failure kind, this time with the port still listening.
  scriptFailedRun(Kind::missingNode);
  test::runTask(model().refreshLocalServiceStatus());
  EXPECT_EQ(model().localServiceStatus().status, "unavailable");
  EXPECT_TRUE(model().localServiceBrokerListeningObserved());
  EXPECT_EQ(model().localServiceMessage(), "Local service is running");
  EXPECT_EQ(model().statusMessage(), "Ready");
}

// Ten non-listening outcomes are scripted. The wait must still last at least 30 seconds of the
// fake clock. The first sleep is 1.5 seconds, and each poll is a status command with a 6-second
// time-out.
TEST_F(ServiceStatusCheckTest, WaitingForAListeningBrokerPollsOnTheModelsClock) {
  // Never listening: gives up at the deadline, polls failing or not.
  for (int poll = 0; poll < 10; ++poll) scriptRun(serviceStatus("installed", "not_listening"));
  const auto started = fakes.clock->now();
  EXPECT_FALSE(test::runTask(test::internals(model()).waitForBrokerListening(30)));
  EXPECT_GE(fakes.clock->now() - started, std::chrono::seconds(30));
  EXPECT_EQ(fakes.clock->sleeps.front(), std::chrono::milliseconds(1500));
  ASSERT_FALSE(fakes.service->runs.empty());
  EXPECT_EQ(fakes.service->runs.front().command, LocalServiceCommand::status);
  EXPECT_EQ(fakes.service->runs.front().timeoutSeconds, 6.0);

  // A start failure ends the wait at once; a listening broker ends it with true.
  fakes.service->outcomes.clear();
  fakes.clock->sleeps.clear();
  // A start failure ends the wait before any sleep.
  scriptRun(serviceStatus("start_failed", "not_listening"));
  EXPECT_FALSE(test::runTask(test::internals(model()).waitForBrokerListening(30)));
  EXPECT_TRUE(fakes.clock->sleeps.empty());

  // One failed poll followed by a listening record gives exactly one sleep between them, then
  // true.
  scriptFailedRun(Kind::timedOut, "status");
  scriptRun(serviceStatus("installed", "listening"));
  EXPECT_TRUE(test::runTask(test::internals(model()).waitForBrokerListening(30)));
  EXPECT_TRUE(model().localServiceBrokerListeningObserved());
  EXPECT_EQ(fakes.clock->sleeps.size(), 1u);
}

TEST_F(ServiceStatusCheckTest, TheDirectHealthProbeGivesUpOnASilentListenerWithinItsTimeOut) {
  // A loopback listener that never answers. The probe has to give up on its own time-out.
  test::SilentLoopbackListener silent;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(test::runTask(test::internals(model()).probeBrokerHealthDirect(
      QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.port())))));
  // Given up by its own short time-out, well before the client's usual one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, test::realWait(std::chrono::seconds(4)));

  // Without a port, or with nothing listening, nothing is sent.
  EXPECT_FALSE(
      test::runTask(test::internals(model()).probeBrokerHealthDirect(QUrl(QStringLiteral("http://127.0.0.1")))));
  fakes.ports->listening = false;
  EXPECT_FALSE(test::runTask(test::internals(model()).probeBrokerHealthDirect(model().brokerURL())));
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(ServiceStatusCheckTest, TheIdentityCheckTrustsOnlyTheLoopbackURLAndAListenerThatIsNotRejected) {
  const QString port = QString::number(broker.port());
  for (const QString& url : {QStringLiteral("https://127.0.0.1:") + port, QStringLiteral("http://10.0.0.1:") + port,
                             QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1")}) {
    test::writable(model().brokerURL) = QUrl(url);
    test::writable(model().brokerIdentityVerified) = true;
    EXPECT_FALSE(test::runTask(test::internals(model()).ensureBrokerIdentityVerified())) << url.toStdString();
    EXPECT_FALSE(model().brokerIdentityVerified());
  }
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty()) << "no process is inspected for an untrusted address";

  // Switches to the broker's real loopback URL. Trusted and unenforceable verdicts both count as
  // verified; only rejected does not. The broker's port is inspected three times, once per
  // verdict.
  test::writable(model().brokerURL) = QUrl(QString::fromStdString(fakes.identity.brokerURL));
  const struct {
    BrokerPeerTrust trust;
    bool verified;
  } verdicts[] = {{BrokerPeerTrust::trusted(), true},
                  {BrokerPeerTrust::unenforceable("no owner found"), true},
                  {BrokerPeerTrust::rejected("another user"), false}};
  for (const auto& v : verdicts) {
    fakes.peers->trust = v.trust;
    EXPECT_EQ(test::runTask(test::internals(model()).ensureBrokerIdentityVerified()), v.verified) << v.trust.label();
    EXPECT_EQ(model().brokerIdentityVerified(), v.verified);
  }
  EXPECT_EQ(fakes.peers->verifiedPorts, std::vector<int>(3, broker.port()));
}

class OperatorSessionModelTest : public test::ModelWithBroker {
 protected:
  // Writes the bootstrap secret to operator-bootstrap.local in the state directory, readable and
  // writable by the owner only.
  void writeLocalSecret(const std::string& text) {
    const auto file = stateDirectory() / "operator-bootstrap.local";
    test::writeFile(file, text);
    ::chmod(file.c_str(), 0600);
  }
};

TEST_F(OperatorSessionModelTest, MintsWithTheBootstrapHeaderOnceTheIdentityIsVerified) {
  // The blanks around the secret are stripped, so the header carries "orv_boot_42".
  writeLocalSecret("  orv_boot_42\n");
  test::writable(model().operatorPassphraseRequired) = true;
  // Minting clears the passphrase flag and sets the unlocked text. It sends one request with label
  // "mac-app", after which the operator headers carry the new session.
  test::runTask(test::internals(model()).ensureOperatorSession(enabledStatus("local-file")));

  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  EXPECT_FALSE(model().operatorPassphraseRequired());
  EXPECT_EQ(model().statusMessage(), "Operator session unlocked");
  EXPECT_TRUE(model().brokerIdentityVerified());
  const auto requests = broker.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/v1/operator/session");
  EXPECT_EQ(requests[0].header("x-orv-operator-bootstrap"), "orv_boot_42");
  EXPECT_EQ(parseJSON(requests[0].body), parseJSON(R"({"label":"mac-app"})"));
  EXPECT_EQ(test::internals(model()).operatorHeaders(), test::AppModelTestAccess::operatorHeaders("minted-session"));
}

TEST_F(OperatorSessionModelTest, AHeldSessionIsReCheckedAndOnlyARefusedOneIsMintedAgain) {
  writeLocalSecret("orv_boot_42");
  test::writable(model().operatorSessionID) = "held-session";
  test::writable(model().statusMessage) = "Ready";
  // A held session is checked by one GET /v1/connectors carrying it. The status line stays as it
  // was.
  test::runTask(test::internals(model()).ensureOperatorSession(enabledStatus("local-file")));
  EXPECT_EQ(model().operatorSessionID(), "held-session");
  EXPECT_EQ(model().statusMessage(), "Ready");
  ASSERT_EQ(broker.requests().size(), 1u);
  EXPECT_EQ(broker.requests()[0].target, "/v1/connectors");
  EXPECT_EQ(broker.requests()[0].header("x-orv-operator-session"), "held-session");

  // Refused as expired: dropped, the surfaces locked, and a new one minted in the same call.
  test::writable(model().latestProof) = test::proofRecord("old");
  // A 401 with the expired-session text drops the session and the proof, and one mint in the same
  // call stores "minted-session".
  broker.answer("GET /v1/connectors", 401, R"({"error":"Invalid or expired local operator session"})");
  test::runTask(test::internals(model()).ensureOperatorSession(enabledStatus("local-file")));
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  EXPECT_EQ(model().latestProof(), std::nullopt);
  EXPECT_EQ(broker.count("POST /v1/operator/session"), 1u);

  // Any other refusal of the check is thrown and the session stays.
  broker.answer("GET /v1/connectors", 500, R"({"error":"boom"})");
  EXPECT_EQ(refusalOf(model(), enabledStatus("local-file")).status(), 500);
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
}

TEST_F(OperatorSessionModelTest, ABrokerThatDoesNotRequireSessionsIsNotAsked) {
  // The default status needs no session, so nothing is sent and no peer is inspected.
  test::runTask(test::internals(model()).ensureOperatorSession(OperatorStatus{}));
  EXPECT_TRUE(broker.requests().empty());
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty());
  EXPECT_TRUE(model().operatorUnlocked());
  EXPECT_FALSE(model().operatorLocked());

  // Whether the operator is locked or unlocked is worked out from the stored status. An enabled
  // status with no session held flips both.
  test::writable(model().operatorStatus) = enabledStatus("local-file");
  EXPECT_FALSE(model().operatorUnlocked());
  EXPECT_TRUE(model().operatorLocked());
}

TEST_F(OperatorSessionModelTest, TheVaultPasswordAnswerIsRememberedAndThrown) {
  writeLocalSecret("orv_boot_42");
  // The mint answers 401 with the passphrase text. The thrown error is recognised as that case,
  // the flag is set, and no session is stored.
  broker.answer("POST /v1/operator/session", 401, R"({"error":"Operator passphrase is required"})");
  const BrokerClientError refusal = refusalOf(model(), enabledStatus("local-file"));
  EXPECT_TRUE(test::AppModelTestAccess::isOperatorPassphraseRequired(refusal));
  EXPECT_TRUE(model().operatorPassphraseRequired());
  EXPECT_EQ(model().operatorSessionID(), "");
}

// Each unlock method without its secret refuses with 401 and its own text. For mac-keychain the
// text depends on ORV_ENABLE_LEGACY_KEYCHAIN: "1" gives the missing-item text, and no value gives
// the disabled text.
TEST_F(OperatorSessionModelTest, EachUnlockMethodWithoutASecretFailsWithItsOwnTextAndMintsNothing) {
  const struct {
    const char* method;
    const char* legacySwitch;
    std::string_view message;
  } cases[] = {
      {"local-file", nullptr, OperatorSessionText::localFileMissing},
      {"secure-enclave", nullptr, OperatorSessionText::sealedCopyMissing},
      {"mac-keychain", "1", OperatorSessionText::legacyItemMissing},
      {"mac-keychain", nullptr, OperatorSessionText::legacyDisabled},
  };
  for (const auto& c : cases) {
    // The environment is cleared on each row so one row's switch does not carry into the next.
    fakes.environment.clear();
    if (c.legacySwitch) fakes.environment["ORV_ENABLE_LEGACY_KEYCHAIN"] = c.legacySwitch;
    const BrokerClientError refusal = refusalOf(model(), enabledStatus(c.method));
    EXPECT_EQ(refusal.status(), 401) << c.method;
    EXPECT_EQ(refusal.message(), c.message) << c.method;
  }
  // A plain file holding only blanks counts as missing.
  writeLocalSecret(" \n");
  EXPECT_EQ(refusalOf(model(), enabledStatus("local-file")).message(), OperatorSessionText::localFileMissing);
  // None of the refusals above, including the one for a blank file, sent a request to the broker.
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(OperatorSessionModelTest, ABrokerOfTheWrongIdentityReceivesNothing) {
  writeLocalSecret("orv_boot_42");
  test::writable(model().operatorSessionID) = "held-session";
  // The peer is rejected. The refusal is 401 with the identity text, the held session stays, and
  // neither the session nor the bootstrap secret is sent.
  fakes.peers->trust = BrokerPeerTrust::rejected("listener of another user");
  const BrokerClientError refusal = refusalOf(model(), enabledStatus("local-file"));
  EXPECT_EQ(refusal.status(), 401);
  EXPECT_EQ(refusal.message(), "Local broker identity could not be verified");
  EXPECT_FALSE(model().brokerIdentityVerified());
  EXPECT_EQ(model().operatorSessionID(), "held-session");
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(OperatorSessionModelTest, LockingDropsTheSessionAndTheSessionBoundLists) {
  test::writable(model().operatorSessionID) = "held-session";
  test::writable(model().latestProof) = test::proofRecord("kept");
  test::writable(model().connectors) = {test::connectorRecord("github")};
  test::writable(model().auditEvents) = {AuditEvent{}};
  // Locking happens only in the model. The session and the audit events are cleared while
  // connectors and the proof stay, and no request is sent.
  model().lockOperatorSession();
  EXPECT_EQ(model().operatorSessionID(), "");
  EXPECT_TRUE(model().auditEvents().empty());
  EXPECT_EQ(model().connectors().size(), 1u);
  EXPECT_TRUE(model().latestProof().has_value());
  EXPECT_EQ(model().statusMessage(), "Operator session locked");
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(OperatorSessionModelTest, TheUnlockPromptTextFollowsTheMethodAndThisComputer) {
  // The prompt text changes with the unlock method. For secure-enclave it also depends on whether
  // biometrics are available.
  EXPECT_EQ(model().operatorUnlockPromptMessage(enabledStatus("secure-enclave")),
            "Enter your Mac login password to unlock ORV");
  EXPECT_EQ(model().operatorUnlockPromptMessage(enabledStatus("local-file")), "Unlocking local ORV vault");
  EXPECT_EQ(model().operatorUnlockPromptMessage(enabledStatus("mac-keychain")), "Opening Orvane unlock");

  test::FakeUserPresence touch;
  touch.biometricsAvailable = true;
  AppModelCollaborators collaborators = fakes.collaborators();
  collaborators.userPresence = &touch;
  // A second model built with the fake user presence in place of the default one, so the
  // secure-enclave prompt mentions Touch ID.
  const AppModel withTouch(collaborators);
  EXPECT_EQ(withTouch.operatorUnlockPromptMessage(enabledStatus("secure-enclave")),
            "Approve Touch ID or your Mac password to unlock ORV");
}

}  // namespace
}  // namespace orv
