// The forgotten-password reset and the encrypted backup's export and restore, against a scripted
// service runner and a loopback broker double.
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using Kind = LocalServiceControlError::Kind;

// Fixture for the vault-recovery tests: it keeps a single `Moment` snapshot and filters the broker
// double's recorded requests by target.
class VaultRecoveryTest : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    // The base setup runs first, so every test here starts with `holdBrokerReady` already applied
    // on top of it.
    holdBrokerReady();
  }

  // What the model held when the status line first showed `text`; the refresh that follows an
  // operation changes it again.
  struct Moment {
    bool seen = false;
    std::string localServiceMessage;
    bool listeningObserved = false;
    std::string vaultStatus;
    // Shows whether an action was still marked running when the message appeared, before the later
    // refresh clears it.
    std::set<std::string> runningActions;
    // The session, the lists and the proof were gone.
    bool sessionCleared = false;
  };

  // Fills `moment` on the first `statusBanner` notification at which `statusMessage` already reads
  // `text`, and ignores all later ones because of `seen`. The connection is never removed, so
  // calling this again adds another handler. With the same text, whichever handler runs second
  // finds `seen` set and returns.
  void captureAt(const std::string& text) {
    QObject::connect(&model().changes(), &ModelChanges::willChange, [this, text](const QString& property) {
      if (property != u"statusBanner"_s || model().statusMessage() != text || moment.seen) return;
      // The last member is true only if all of these hold: the session ID is empty, no passphrase
      // is required, the identity is not verified, the connector and audit lists are empty, and no
      // proof is held.
      moment = {true,
                model().localServiceMessage(),
                model().localServiceBrokerListeningObserved(),
                model().vaultStatus(),
                model().runningActions(),
                model().operatorSessionID().empty() && !model().operatorPassphraseRequired() &&
                    !model().brokerIdentityVerified() && model().connectors().empty() &&
                    model().auditEvents().empty() && !model().latestProof()};
    });
  }

  // Keeps only the requests whose target matches exactly, in the order the broker double recorded
  // them. It returns an empty vector when none match.
  std::vector<test::LoopbackHttpServer::RecordedRequest> requestsTo(const std::string& target) const {
    std::vector<test::LoopbackHttpServer::RecordedRequest> found;
    for (const auto& request : broker.requests()) {
      if (request.target == target) found.push_back(request);
    }
    return found;
  }

  // Tests that capture more than once must reset this to `{}` first, or `seen` blocks the new
  // capture.
  Moment moment;
};

// The status text that `captureAt` waits for in the reset tests.
constexpr const char* resetDone = "Local ORV vault reset. Create a new ORV password to continue.";

// Every field that `sessionCleared` checks is seeded non-empty, so a true result proves that the
// reset cleared each one.
TEST_F(VaultRecoveryTest, AResetClearsTheSessionAndTheUnlockChoicesAndExpectsANewPassword) {
  test::writable(model().operatorSessionID) = "held-session";
  test::writable(model().operatorPassphraseRequired) = true;
  test::writable(model().brokerIdentityVerified) = true;
  test::writable(model().connectors) = {test::connectorRecord("github")};
  test::writable(model().auditEvents) = {AuditEvent{}};
  test::writable(model().latestProof) = test::proofRecord("old");
  // All three preferences are set, so their absence afterwards shows that the reset removed them
  // rather than never writing them.
  fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, true);
  fakes.preferences->setValue(u"orv.operatorVaultModeChosen"_s, true);
  fakes.preferences->setValue(AppModel::webFirstRunCompletedKey, true);
  test::internals(model()).startBrokerListenerHandoffWatchdog(90);
  ASSERT_TRUE(test::internals(model()).brokerListenerHandoffTask().has_value());
  // The watchdog's future is copied before the reset, so its cancellation can still be checked
  // after the model drops the task.
  const QFuture<void> watchdog = *test::internals(model()).brokerListenerHandoffTask();

  captureAt(resetDone);
  // The scripted runs are consumed in order; this first one is the status read that the reset
  // itself makes.
  scriptRun(serviceStatus("installed", "listening"));
  scriptRun(serviceStatus("ready", "listening"));  // the refresh's status run
  test::runTask(model().resetLocalVaultForForgottenPassword());

  EXPECT_EQ(fakes.service->resets, 1);
  EXPECT_TRUE(watchdog.isCanceled());
  EXPECT_TRUE(moment.seen);
  EXPECT_EQ(moment.vaultStatus, "unconfigured");
  EXPECT_EQ(moment.runningActions, std::set<std::string>{"resetLocalVault"});
  EXPECT_TRUE(moment.sessionCleared);
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_FALSE(fakes.preferences->contains(u"orv.operatorSealedEnabled"_s));
  EXPECT_FALSE(fakes.preferences->contains(u"orv.operatorVaultModeChosen"_s));
  EXPECT_FALSE(fakes.preferences->contains(AppModel::webFirstRunCompletedKey));
  EXPECT_FALSE(model().webFirstRunCompleted());
}

// Listening is true when the status is exactly "ready" or the broker is exactly "listening". For
// example, "ready"/"not_listening" counts on the status word alone. "Ready"/"Listening" fails both
// checks, because the comparison is case-sensitive.
TEST_F(VaultRecoveryTest, TheResetReadsTheReinstalledServicesWordsExactly) {
  const struct {
    const char* status;
    const char* broker;
    bool listening;
  } cases[] = {
      {"installed", "listening", true},
      {"ready", "not_listening", true},
      {"installed", "not_listening", false},
      {"Ready", "Listening", false},
  };
  for (const auto& c : cases) {
    // The snapshot is cleared for each case; otherwise `seen` from the previous case would keep
    // this case from being recorded.
    moment = {};
    captureAt(resetDone);
    scriptRun(serviceStatus(c.status, c.broker));
    test::runTask(model().resetLocalVaultForForgottenPassword());
    EXPECT_TRUE(moment.seen) << c.status << "/" << c.broker;
    EXPECT_EQ(moment.listeningObserved, c.listening) << c.status << "/" << c.broker;
    EXPECT_EQ(moment.localServiceMessage, c.listening ? "Local service is running" : "Local service is off")
        << c.status << "/" << c.broker;
  }
}

// With "resetLocalVault" already in `runningActions`, the call returns without resetting. The
// session, the "Ready" status and the running set are all left as they were.
TEST_F(VaultRecoveryTest, AResetWhileOneRunsReturnsAtOnce) {
  test::writable(model().operatorSessionID) = "held-session";
  test::writable(model().runningActions) = {"resetLocalVault"};
  test::runTask(model().resetLocalVaultForForgottenPassword());
  EXPECT_EQ(fakes.service->resets, 0);
  EXPECT_EQ(model().operatorSessionID(), "held-session");
  EXPECT_EQ(model().statusMessage(), "Ready");
  EXPECT_EQ(model().runningActions(), std::set<std::string>{"resetLocalVault"});
}

// A read-only harness error is shown with its own text. A plain connection failure is shown as the
// reachability hint, while `localServiceMessage` keeps the raw description in both cases.
TEST_F(VaultRecoveryTest, AFailedResetIsShownAndThrownAndWhatWasClearedStaysCleared) {
  const struct {
    std::function<LocalServiceStatus(LocalServiceCommand)> outcome;
    std::string description;
    std::string shown;
  } cases[] = {
      {[](LocalServiceCommand) -> LocalServiceStatus { throw LocalServiceControlError(Kind::qaHarnessReadOnly); },
       "This read-only QA harness cannot change the Orvane service.",
       "This read-only QA harness cannot change the Orvane service."},
      {[](LocalServiceCommand) -> LocalServiceStatus { throw std::runtime_error("Could not connect to the service"); },
       "Could not connect to the service",
       "Orvane local service is not reachable. Turn it on or use Repair & Restart."},
  };
  for (const auto& c : cases) {
    // These fields are seeded again for each case. The checks below show they are cleared even
    // though the service call throws.
    test::writable(model().operatorSessionID) = "held-session";
    fakes.preferences->setValue(u"orv.operatorSealedEnabled"_s, false);
    fakes.preferences->setValue(u"orv.operatorVaultModeChosen"_s, true);
    // The next service command runs this lambda, which throws the case's error instead of
    // returning a status.
    fakes.service->outcomes.push_back(c.outcome);
    try {
      test::runTask(model().resetLocalVaultForForgottenPassword());
      // This is reached only if the reset finished without rethrowing.
      ADD_FAILURE() << "the reset did not throw";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.description);
    }
    EXPECT_EQ(model().statusMessage(), c.shown);
    EXPECT_EQ(model().lastActionError(), c.shown);
    EXPECT_EQ(model().localServiceMessage(), c.description);
    EXPECT_EQ(model().operatorSessionID(), "");
    EXPECT_FALSE(fakes.preferences->contains(u"orv.operatorSealedEnabled"_s));
    EXPECT_FALSE(fakes.preferences->contains(u"orv.operatorVaultModeChosen"_s));
    EXPECT_TRUE(model().runningActions().empty());
  }
  // A third failure checks that the error reaches the caller as a `LocalServiceControlError`, and
  // not only as a `std::exception`.
  EXPECT_THROW(
      {
        fakes.service->outcomes.push_back(
            [](LocalServiceCommand) -> LocalServiceStatus { throw LocalServiceControlError(Kind::commandFailed); });
        test::runTask(model().resetLocalVaultForForgottenPassword());
      },
      LocalServiceControlError)
      << "the error keeps its type";
  // No scripted run was consumed, so no refresh followed any of the three failed resets.
  EXPECT_TRUE(fakes.service->runs.empty()) << "no refresh after a failed reset";
}

TEST_F(VaultRecoveryTest, AnExportIsWrittenPrettyWithSortedKeysAtEveryLevel) {
  // The answer has its keys out of order at two levels and contains a slash, which the export has
  // to sort and escape.
  broker.answer("POST /v1/backups/export", 200, R"({"b":1,"a":{"d":2,"c":"x/y"}})");
  test::writable(model().operatorSessionID) = "held-session";
  // Leading and trailing spaces show the passphrase is sent and kept untrimmed.
  test::secret(model().backupPassphrase) = " backup words ";
  std::vector<std::string> texts;
  QObject::connect(&model().changes(), &ModelChanges::willChange, [&](const QString& property) {
    if (property == u"statusBanner"_s) texts.push_back(model().statusMessage());
  });
  scriptRun(serviceStatus("ready", "listening"));

  QCoro::Task<void> exporting = model().exportBackup();
  // Creating the task already marks "exportBackup" as running, before the task is awaited.
  EXPECT_EQ(model().runningActions(), std::set<std::string>{"exportBackup"});
  test::runTask(std::move(exporting));

  // The export uses a two-space indent, " : " between key and value, and keys sorted at every
  // level, and it escapes "/" as "\/". For example, {"b":1,"a":{"d":2,"c":"x/y"}} comes out with
  // "a" (holding "c" then "d") before "b".
  EXPECT_EQ(model().backupPayload(),
            "{\n"
            "  \"a\" : {\n"
            "    \"c\" : \"x\\/y\",\n"
            "    \"d\" : 2\n"
            "  },\n"
            "  \"b\" : 1\n"
            "}");
  const auto sent = requestsTo("/v1/backups/export");
  ASSERT_EQ(sent.size(), 1u);
  // The request body carries the passphrase verbatim together with the fixed note.
  EXPECT_EQ(parseJSON(sent[0].body), (JSON{{"passphrase", " backup words "}, {"note", "Mac app export"}}));
  EXPECT_EQ(sent[0].header("x-orv-operator-session"), "held-session");
  // Only the first two banner texts are checked, because the refresh afterwards may add more.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Exporting encrypted backup");
  EXPECT_EQ(texts[1], "Encrypted backup exported");
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(test::secret(model().backupPassphrase).text(), " backup words ");
}

// A JSON string or number, text that is not JSON, and a broker refusal each fail with their own
// message. None of them overwrites the payload.
TEST_F(VaultRecoveryTest, AFailedExportShowsItsOwnDescriptionAndKeepsTheLastPayload) {
  const struct {
    int status;
    const char* body;
    std::string shown;
  } cases[] = {
      {200, R"("just text")", "The backup must be a JSON object or array."},
      {200, "42", "The backup must be a JSON object or array."},
      {200, "{not json", "The given data was not valid JSON."},
      // The broker's words in the client's description, not the friendly mapping of a 401.
      {401, R"({"error":"Invalid or expired local operator session"})",
       "Broker request failed with HTTP 401: Invalid or expired local operator session"},
  };
  // This payload is set once before the loop, so each case also shows the earlier failures left it
  // untouched.
  model().backupPayload = "previous";
  for (const auto& c : cases) {
    broker.answer("POST /v1/backups/export", c.status, c.body);
    test::runTask(model().exportBackup());
    EXPECT_EQ(model().statusMessage(), c.shown) << c.body;
    EXPECT_EQ(model().lastActionError(), c.shown) << c.body;
    EXPECT_EQ(model().backupPayload(), "previous") << c.body;
    EXPECT_TRUE(model().runningActions().empty());
  }
  // Failed exports consume no scripted run, so no refresh followed them.
  EXPECT_TRUE(fakes.service->runs.empty()) << "no refresh";
}

TEST_F(VaultRecoveryTest, ARestoreSendsTheBackupNestedAndChangesNeitherField) {
  broker.answer("POST /v1/backups/restore", 200, "{}");
  // The payload is pasted in the export's own format, including the escaped slash.
  const std::string pasted = "{\n  \"cipher\" : \"a\\/b\",\n  \"items\" : [\n    1\n  ]\n}";
  model().backupPayload = pasted;
  test::secret(model().backupPassphrase) = "backup words";
  scriptRun(serviceStatus("ready", "listening"));
  test::runTask(model().restoreBackup());

  const auto sent = requestsTo("/v1/backups/restore");
  ASSERT_EQ(sent.size(), 1u);
  const JSON body = parseJSON(sent[0].body);
  // The backup is parsed and nested as a JSON value, so "a\/b" arrives as "a/b" and the array
  // keeps its element.
  EXPECT_EQ(body, (JSON{{"passphrase", "backup words"}, {"backup", {{"cipher", "a/b"}, {"items", {1}}}}}));
  EXPECT_TRUE(body.at("backup").is_object()) << "a JSON value, not a string";
  EXPECT_EQ(model().backupPayload(), pasted);
  EXPECT_EQ(test::secret(model().backupPassphrase).text(), "backup words");
  // One scripted run was consumed, by the refresh after the successful restore.
  EXPECT_EQ(fakes.service->runs.size(), 1u) << "the refresh ran";
  EXPECT_TRUE(model().runningActions().empty());
}

// An empty payload fails to parse, and "7" parses but is neither an object nor an array. Both are
// rejected before any request is made.
TEST_F(VaultRecoveryTest, ARestoreOfAPayloadThatIsNoBackupSendsNothing) {
  const struct {
    const char* payload;
    const char* shown;
  } cases[] = {
      {"", "The given data was not valid JSON."},
      {"7", "The backup must be a JSON object or array."},
  };
  for (const auto& c : cases) {
    model().backupPayload = c.payload;
    test::runTask(model().restoreBackup());
    EXPECT_EQ(model().lastActionError(), c.shown) << c.payload;
    EXPECT_EQ(model().backupPayload(), c.payload);
    EXPECT_TRUE(model().runningActions().empty());
  }
  EXPECT_TRUE(broker.requests().empty());

  // A refusal of the broker is shown as its description, without a refresh.
  broker.answer("POST /v1/backups/restore", 400, R"({"error":"Backup passphrase is wrong"})");
  // "[]" passes the local check as an array, so this request does reach the broker, which refuses
  // it with 400.
  model().backupPayload = "[]";
  test::runTask(model().restoreBackup());
  EXPECT_EQ(model().lastActionError(), "Broker request failed with HTTP 400: Backup passphrase is wrong");
  EXPECT_TRUE(fakes.service->runs.empty());
}

}  // namespace
}  // namespace orv
