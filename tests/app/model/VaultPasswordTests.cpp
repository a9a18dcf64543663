// The vault password rules, the password setup and unlock, and the plain unlock, against a loopback
// broker double.
#include "app/model/VaultPassphraseRules.h"
#include "core/OperatorSessionRules.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// A precomposed "é" and the same letter as "e" and a combining acute accent.
constexpr const char* precomposed = "\u00e9";
// The two spellings differ in bytes and in code points, yet the password rules count and compare
// them as the same single character.
constexpr const char* decomposed = "e\u0301";

// The error an operation threw, which must be the broker client's.
BrokerClientError refusalOf(QCoro::Task<void> task) {
  // The task runs to completion and the broker client error it throws is returned. Any other
  // exception escapes the catch and fails the test.
  try {
    test::runTask(std::move(task));
  } catch (const BrokerClientError& error) {
    return error;
  }
  // This is reached only when the task finished without throwing. The error returned has status 0
  // and an empty message, so the caller's own checks still run and fail visibly.
  ADD_FAILURE() << "the operation did not fail with a broker client error";
  return BrokerClientError::requestFailed(0, "");
}

// Both fields are trimmed of surrounding whitespace before they are counted. So "seven77   " is
// seven characters and too short, and an all-blank entry is too short rather than a mismatch.
TEST(VaultPassphraseRules, CountAndCompareTheTrimmedPassword) {
  using namespace VaultPassphraseRules;
  const struct {
    std::string passphrase;
    std::string confirm;
    std::string_view failure;  // empty: accepted
  } cases[] = {
      {"seven77   ", "seven77", Text::tooShort},
      {"\t\n ", "", Text::tooShort},
      // Seven letters and one accented letter, written either way: eight characters.
      {std::string("sevenab") + precomposed, std::string("sevenab") + decomposed, {}},
      {std::string("sevena") + decomposed, std::string("sevena") + decomposed, Text::tooShort},
      {"  correct horse\n", "correct horse", {}},
      {"correct horse", "Correct horse", Text::mismatch},
      // The length is judged before the confirmation.
      {"short", "other", Text::tooShort},
  };
  for (const auto& c : cases) {
    if (c.failure.empty()) {
      EXPECT_NO_THROW(checkedNewPassphrase(c.passphrase, c.confirm)) << c.passphrase;
      continue;
    }
    // A broken rule is thrown as a broker client error with status 400 that carries the rule's
    // text, the same error type that broker refusals use.
    try {
      checkedNewPassphrase(c.passphrase, c.confirm);
      ADD_FAILURE() << c.passphrase << " was accepted";
    } catch (const BrokerClientError& error) {
      EXPECT_EQ(error.status(), 400) << c.passphrase;
      EXPECT_EQ(error.message(), c.failure) << c.passphrase;
    }
  }
  // The accepted value is the trimmed password. The unlock rule trims the same way and returns
  // what remains.
  EXPECT_EQ(checkedNewPassphrase(" correct horse\t", "correct horse  "), "correct horse");
  EXPECT_EQ(checkedUnlockPassphrase("\n secret "), "secret");
}

// Every test starts with the broker double answering vault setup and vault unlock with 200.
// Individual tests replace routes to make them fail or to require sessions.
class VaultPasswordTest : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    broker.answer("POST /v1/vault/setup", 200, "{}");
    broker.answer("POST /v1/vault/unlock", 200, "{}");
  }

  // This makes the operator status report sessions as required, with the given unlock method.
  // Tests that skip it get the double's default status, under which setup sends no authentication.
  void requireSessions(const std::string& unlockMethod) {
    broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(true, unlockMethod));
  }

  // The unlock secret file goes into the model's state directory with mode 0600. The setup test
  // shows a trailing newline in it is not sent.
  void writeLocalSecret(const std::string& text) {
    const auto file = stateDirectory() / "operator-bootstrap.local";
    test::writeFile(file, text);
    ::chmod(file.c_str(), 0600);
  }

  // The status line's texts in order, each as it was published.
  void followStatusLine() {
    // The text is captured as the banner is about to change, so statusTexts lists the texts in the
    // order they were published. Tests compare only the first two.
    QObject::connect(&model().changes(), &ModelChanges::willChange, [this](const QString& property) {
      if (property == u"statusBanner"_s) statusTexts.push_back(model().statusMessage());
    });
  }

  // This keeps the broker's recorded requests whose target matches exactly, in the order they
  // arrived.
  std::vector<test::LoopbackHttpServer::RecordedRequest> requestsTo(const std::string& target) const {
    std::vector<test::LoopbackHttpServer::RecordedRequest> found;
    for (const auto& request : broker.requests()) {
      if (request.target == target) found.push_back(request);
    }
    return found;
  }

  // This stays empty unless followStatusLine was called.
  std::vector<std::string> statusTexts;
};

// Both rules fail before any broker work: no request is recorded, no port is checked for the
// broker's identity, and the status line still reads "Ready". The progress text is therefore
// published only after the rules pass.
TEST_F(VaultPasswordTest, BrokenRulesAreThrownBeforeAnyRequest) {
  const BrokerClientError tooShort = refusalOf(model().setupVaultPassphrase("seven77   ", "seven77   "));
  EXPECT_EQ(tooShort.status(), 400);
  EXPECT_EQ(tooShort.message(), "Vault passphrase must be at least 8 characters");

  // The empty string and the whitespace-only string both trim to nothing and get the unlock prompt
  // text.
  for (const char* blank : {"", " \t\n"}) {
    const BrokerClientError empty = refusalOf(model().unlockVaultPassphrase(blank));
    EXPECT_EQ(empty.status(), 400);
    EXPECT_EQ(empty.message(), "Enter your ORV password to unlock");
  }
  EXPECT_TRUE(broker.requests().empty());
  EXPECT_TRUE(fakes.peers->verifiedPorts.empty());
  EXPECT_EQ(model().statusMessage(), "Ready");
}

// With sessions required and a session held, setup sends that session as its header and no
// bootstrap header.
TEST_F(VaultPasswordTest, SetupWithAHeldSessionSendsItsHeaderAndReadsNoUnlockFile) {
  // No unlock file exists: reading it would fail the setup.
  requireSessions("local-file");
  test::writable(model().operatorSessionID) = "held-session";
  followStatusLine();
  scriptRun(serviceStatus("ready", "listening"));
  test::runTask(
      model().setupVaultPassphrase(std::string(" sevenab") + precomposed + "\n", std::string("sevenab") + decomposed));

  const auto setup = requestsTo("/v1/vault/setup");
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].header("x-orv-operator-session"), "held-session");
  EXPECT_FALSE(setup[0].hasHeader("x-orv-operator-bootstrap"));
  // The body holds the trimmed password with the precomposed letter, as typed in the first field.
  EXPECT_EQ(parseJSON(setup[0].body), (JSON{{"passphrase", std::string("sevenab") + precomposed}}));

  // The password mint follows and its session is kept.
  const auto mints = requestsTo("/v1/operator/session");
  ASSERT_FALSE(mints.empty());
  EXPECT_EQ(parseJSON(mints[0].body),
            (JSON{{"label", "mac-app-vault-setup"}, {"passphrase", std::string("sevenab") + precomposed}}));
  EXPECT_FALSE(mints[0].hasHeader("x-orv-operator-bootstrap"));
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  EXPECT_FALSE(model().operatorPassphraseRequired());
  // The first two published texts are the progress text and then the success text.
  EXPECT_EQ(std::vector<std::string>(statusTexts.begin(), statusTexts.begin() + 2),
            (std::vector<std::string>{"Setting up your encrypted vault", "Vault encrypted and unlocked"}));
}

// Without requireSessions the status says sessions are not required, so setup sends neither header
// yet still ends up holding the minted session.
TEST_F(VaultPasswordTest, SetupWhenSessionsAreNotRequiredSendsNoAuthentication) {
  scriptRun(serviceStatus("ready", "listening"));
  test::runTask(model().setupVaultPassphrase("correct horse", "correct horse"));
  const auto setup = requestsTo("/v1/vault/setup");
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_FALSE(setup[0].hasHeader("x-orv-operator-session"));
  EXPECT_FALSE(setup[0].hasHeader("x-orv-operator-bootstrap"));
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
}

// Sessions are required and none is held, so setup reads the unlock file. It sends the file's
// contents without the newline as the bootstrap header, and no session header.
TEST_F(VaultPasswordTest, SetupWithoutASessionSendsTheUnlockSecret) {
  requireSessions("local-file");
  writeLocalSecret("orv_boot_42\n");
  scriptRun(serviceStatus("ready", "listening"));
  test::runTask(model().setupVaultPassphrase("correct horse", "correct horse"));
  const auto setup = requestsTo("/v1/vault/setup");
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].header("x-orv-operator-bootstrap"), "orv_boot_42");
  EXPECT_FALSE(setup[0].hasHeader("x-orv-operator-session"));
}

// No unlock file exists. Whether the method is secure-enclave or local-file, setup fails with 401
// and the same unlock-file text, and sends nothing. The status read last, local-file, is the one
// the model keeps.
TEST_F(VaultPasswordTest, SetupWithoutAnUnlockSecretFailsWithTheUnlockFileTextForEveryMethod) {
  for (const char* method : {"secure-enclave", "local-file"}) {
    requireSessions(method);
    const BrokerClientError refusal = refusalOf(model().setupVaultPassphrase("correct horse", "correct horse"));
    EXPECT_EQ(refusal.status(), 401) << method;
    EXPECT_EQ(refusal.message(), OperatorSessionText::localFileMissing) << method;
  }
  EXPECT_TRUE(requestsTo("/v1/vault/setup").empty());
  EXPECT_EQ(model().operatorStatus().unlockMethod, "local-file");
  // The progress text stays for the screen to replace.
  EXPECT_EQ(model().statusMessage(), "Setting up your encrypted vault");
}

// The peer check rejects the listener, and every branch must stop before the password leaves. No
// setup or mint request reaches the broker, and the refusal is a 401 with the identity text.
TEST_F(VaultPasswordTest, ABrokerOfTheWrongIdentityGetsNoPasswordInAnySetupBranch) {
  writeLocalSecret("orv_boot_42");
  fakes.peers->trust = BrokerPeerTrust::rejected("listener of another user");
  const struct {
    const char* name;
    bool sessionsRequired;
    const char* session;
  } branches[] = {
      {"held session", true, "held-session"},
      {"sessions not required", false, ""},
      {"unlock secret", true, ""},
  };
  for (const auto& b : branches) {
    broker.answer("GET /v1/operator/status", 200, test::BrokerDouble::operatorStatus(b.sessionsRequired, "local-file"));
    test::writable(model().operatorSessionID) = b.session;
    const BrokerClientError refusal = refusalOf(model().setupVaultPassphrase("correct horse", "correct horse"));
    EXPECT_EQ(refusal.status(), 401) << b.name;
    EXPECT_EQ(refusal.message(), "Local broker identity could not be verified") << b.name;
  }
  EXPECT_TRUE(requestsTo("/v1/vault/setup").empty());
  EXPECT_TRUE(requestsTo("/v1/operator/session").empty());
  // Three recorded port checks, one per branch, show that identity is checked even in the branch
  // that sends no authentication.
  EXPECT_EQ(fakes.peers->verifiedPorts.size(), 3u);
}

// Unlock trims the password and mints a session with it, then sends the vault unlock under the new
// session's header. The vault call carries the session that the mint returned, so the mint must
// come first.
TEST_F(VaultPasswordTest, ThePasswordUnlockMintsFirstThenUnlocksTheVaultWithThatSession) {
  requireSessions("local-file");
  test::writable(model().operatorPassphraseRequired) = true;
  followStatusLine();
  scriptRun(serviceStatus("ready", "listening"));
  test::runTask(model().unlockVaultPassphrase("  correct horse "));

  const auto requests = broker.requests();
  // The requests are checked by index, so no other request may come before the mint.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/operator/session");
  EXPECT_EQ(parseJSON(requests[0].body), (JSON{{"label", "mac-app-vault-unlock"}, {"passphrase", "correct horse"}}));
  EXPECT_EQ(requests[1].target, "/v1/vault/unlock");
  EXPECT_EQ(requests[1].header("x-orv-operator-session"), "minted-session");
  EXPECT_EQ(parseJSON(requests[1].body), (JSON{{"passphrase", "correct horse"}}));
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  EXPECT_FALSE(model().operatorPassphraseRequired());
  EXPECT_EQ(std::vector<std::string>(statusTexts.begin(), statusTexts.begin() + 2),
            (std::vector<std::string>{"Unlocking your encrypted vault", "Vault unlocked"}));
}

// A 401 on the mint ends the operation. The error keeps the broker's own message, the vault unlock
// is never sent, and the progress text stays on the status line.
TEST_F(VaultPasswordTest, ARefusedMintLeavesTheVaultCallUnsentAndKeepsTheBrokersWords) {
  broker.answer("POST /v1/operator/session", 401, R"({"error":"Invalid operator passphrase"})");
  test::writable(model().operatorPassphraseRequired) = true;
  const BrokerClientError refusal = refusalOf(model().unlockVaultPassphrase("wrong horse"));
  EXPECT_EQ(refusal.status(), 401);
  EXPECT_EQ(refusal.message(), "Invalid operator passphrase");
  EXPECT_TRUE(requestsTo("/v1/vault/unlock").empty());
  // Unlike the unlock-secret mint, a refused password leaves the flag as it was.
  EXPECT_TRUE(model().operatorPassphraseRequired());
  EXPECT_EQ(model().statusMessage(), "Unlocking your encrypted vault");

  // With the peer check now rejecting, the second attempt fails with the identity text. The mint
  // count stays at the single request from the first attempt, so this attempt sent no mint.
  fakes.peers->trust = BrokerPeerTrust::rejected("listener of another user");
  EXPECT_EQ(refusalOf(model().unlockVaultPassphrase("correct horse")).message(),
            "Local broker identity could not be verified");
  EXPECT_EQ(requestsTo("/v1/operator/session").size(), 1u);
}

// The mint succeeds but the vault rejects the password. The minted session is kept, the vault
// status still reads "Locked", and no refresh runs.
TEST_F(VaultPasswordTest, AFailedVaultUnlockKeepsTheMintedSessionAndTheVaultStatus) {
  broker.answer("POST /v1/vault/unlock", 403, R"({"error":"Vault passphrase rejected"})");
  const BrokerClientError refusal = refusalOf(model().unlockVaultPassphrase("correct horse"));
  EXPECT_EQ(refusal.status(), 403);
  EXPECT_EQ(refusal.message(), "Vault passphrase rejected");
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  EXPECT_EQ(model().vaultStatus(), "Locked");
  EXPECT_TRUE(fakes.service->runs.empty()) << "no refresh";
}

// Plain-unlock tests start from a health record that reports the broker as healthy.
class PlainUnlockTest : public VaultPasswordTest {
 protected:
  void SetUp() override {
    VaultPasswordTest::SetUp();
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
  }
};

// With health down and nothing listening, unlock starts the service instead of minting. Its first
// service run is an install, which the script makes fail. No session is requested, and the
// in-progress flag is cleared afterwards.
TEST_F(PlainUnlockTest, ADownBrokerIsStartedAndNothingIsUnlocked) {
  test::writable(model().health) = test::healthRecord(false, std::nullopt, "down", std::nullopt);
  // Nothing listens, as for a broker that is down: the start's listener watchdog then attaches to nothing.
  fakes.ports->listening = false;
  scriptFailedRun(LocalServiceControlError::Kind::commandFailed);
  test::runTask(model().unlockOperatorSession());
  ASSERT_FALSE(fakes.service->runs.empty());
  EXPECT_EQ(fakes.service->runs.front().command, LocalServiceCommand::install);
  EXPECT_FALSE(model().operatorUnlockInProgress());
  EXPECT_TRUE(requestsTo("/v1/operator/session").empty());
}

// The first call sets the in-progress flag and publishes its progress text as soon as it is
// created. A second call made meanwhile therefore sees the flag and returns without sending
// anything. Once the first call finishes, exactly one mint was sent with the file's secret, and
// one refresh ran.
TEST_F(PlainUnlockTest, MintsByTheUnlockMethodAndRefreshesWhileASecondCallDoesNothing) {
  requireSessions("local-file");
  writeLocalSecret("orv_boot_42");
  scriptRun(serviceStatus("ready", "listening"));

  QCoro::Task<void> first = model().unlockOperatorSession();
  EXPECT_TRUE(model().operatorUnlockInProgress());
  EXPECT_EQ(model().statusMessage(), "Checking Orvane unlock");
  test::runTask(model().unlockOperatorSession());
  EXPECT_TRUE(broker.requests().empty()) << "the second call sent nothing";
  test::runTask(std::move(first));

  EXPECT_FALSE(model().operatorUnlockInProgress());
  EXPECT_EQ(model().operatorSessionID(), "minted-session");
  const auto mints = requestsTo("/v1/operator/session");
  ASSERT_EQ(mints.size(), 1u);
  EXPECT_EQ(mints[0].header("x-orv-operator-bootstrap"), "orv_boot_42");
  EXPECT_EQ(fakes.service->runs.size(), 1u) << "the refresh ran";
}

// The held status says sessions are on, but unlock reads the status again. Its single request is
// that read, whose default answer turns sessions off, so it shows the not-required text and runs
// no refresh.
TEST_F(PlainUnlockTest, ABrokerThatRequiresNoSessionIsNotAskedForOne) {
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
  test::runTask(model().unlockOperatorSession());
  EXPECT_EQ(model().statusMessage(), "ORV unlock is not required on this Mac");
  EXPECT_FALSE(model().operatorStatus().enabled);
  EXPECT_FALSE(model().operatorUnlockInProgress());
  EXPECT_EQ(broker.requests().size(), 1u);
  EXPECT_TRUE(fakes.service->runs.empty()) << "no refresh";
}

// A 401 saying the password is required is not treated as a failure. The flag is set, a guidance
// text is shown, lastActionError stays empty, and no refresh runs.
TEST_F(PlainUnlockTest, ABrokerThatWantsThePasswordSetsTheFlagAndSaysSo) {
  requireSessions("local-file");
  writeLocalSecret("orv_boot_42");
  broker.answer("POST /v1/operator/session", 401, R"({"error":"Operator passphrase is required"})");
  test::runTask(model().unlockOperatorSession());
  EXPECT_TRUE(model().operatorPassphraseRequired());
  EXPECT_EQ(model().statusMessage(), "This Mac's vault needs your ORV password to finish unlocking.");
  EXPECT_EQ(model().lastActionError(), std::nullopt);
  EXPECT_FALSE(model().operatorUnlockInProgress());
  EXPECT_TRUE(fakes.service->runs.empty()) << "no refresh";

  // Any other failure goes to the status line in its friendly form.
  test::writable(model().operatorPassphraseRequired) = false;
  // The identity refusal is a 401 whose words match no more specific rule, so it becomes the
  // generic authorize text. That text is both recorded and shown.
  fakes.peers->trust = BrokerPeerTrust::rejected("listener of another user");
  test::runTask(model().unlockOperatorSession());
  EXPECT_EQ(model().lastActionError(),
            "Orvane could not authorize that request. Check the key or unlock the local vault, then try again.");
  EXPECT_EQ(model().statusMessage(), *model().lastActionError());
  EXPECT_FALSE(model().operatorPassphraseRequired());
  EXPECT_FALSE(model().operatorUnlockInProgress());
}

}  // namespace
}  // namespace orv
