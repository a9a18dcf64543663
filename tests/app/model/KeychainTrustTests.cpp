// The keychain section's legacy trust check, its repair of every item, the diagnostics copy and the
// texts that say where the operator unlock secret lies, against a loopback broker double.
#include "app/model/AppModel.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/FakeUserPresence.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RunTask.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

// Routes are written in the broker double's "METHOD path" form, as used by answer, count and
// holdBack.
const std::string trustStatusRoute = "GET /v1/local/keychain/trust-status";
const std::string repairRoute = "POST /v1/local/keychain/repair-trust";
// The environment variable whose presence, with the value "1", switches the model into legacy
// keychain mode.
constexpr const char* legacySwitch = "ORV_ENABLE_LEGACY_KEYCHAIN";

// Builds a trust-status body with empty lists and platform "darwin". repairResults is appended
// only when non-empty. For example, trustAnswer(false) gives
// {"ok":false,"platform":"darwin",...,"items":[]}. The "darwin" value is how a test tells a stored
// answer from earlierStatus().
std::string trustAnswer(bool ok, const std::string& repairResults = "") {
  return std::string(R"({"ok":)") + (ok ? "true" : "false") +
         R"(,"platform":"darwin","keychainEnabled":true,"trustedAppPaths":[],"trustedAppPathStatus":[],"items":[])" +
         (repairResults.empty() ? "" : R"(,"repairResults":)" + repairResults) + "}";
}

// What the model held before the call under test.
KeychainTrustStatusResponse earlierStatus() {
  // The platform "earlier" is the marker that shows the stored status was left in place.
  KeychainTrustStatusResponse status = KeychainTrustStatusResponse::empty;
  status.platform = "earlier";
  return status;
}

KeychainTrustItemStatus item(const std::string& id, bool present, const std::string& status) {
  KeychainTrustItemStatus record;
  record.id = id;
  record.present = present;
  record.status = status;
  return record;
}

class KeychainTrust : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    // The model reads user presence through the fixture's `presence` member, so tests can change
    // it between reads.
    fakes.userPresence = &presence;
  }

  // Switches legacy mode by setting or removing the variable in the fakes' environment, which the
  // same model reads again later.
  void legacy(bool on) {
    if (on) {
      fakes.environment[legacySwitch] = "1";
    } else {
      fakes.environment.erase(legacySwitch);
    }
  }
  // A healthy broker that passed the peer check, with a session held: the trust calls must not carry it.
  void serviceReady() {
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
    test::writable(model().operatorSessionID) = "session-1";
  }
  // Starts an operation whose request to `route` is held back until `whileHeld` has looked.
  void runHeldBack(const std::string& route, const std::function<QCoro::Task<void>()>& start,
                   const std::function<void()>& whileHeld) {
    // The double holds the request and counts it on arrival. Waiting for exactly one new request,
    // for up to 5000 ms, makes `whileHeld` see the model mid-operation. The request must be
    // released before runTask, which waits for the operation to end on that held answer.
    broker.holdBack(route);
    const size_t before = broker.count(route);
    QCoro::Task<void> running = start();
    EXPECT_TRUE(test::waitUntil([&] { return broker.count(route) == before + 1; }, 5000));
    whileHeld();
    broker.release(route);
    test::runTask(std::move(running));
  }

  struct AnswerCase {
    const char* name;
    int httpStatus;
    std::string body;
    const char* message;
    bool stored;  // the answer replaces the stored status; otherwise the earlier one stays
  };
  // Runs the operation once per answer, with a session held that the call must not carry. `busy` says
  // whether the model shows the operation as running: while the request waits, and never after.
  void expectAnswers(
      const std::string& route, const std::vector<AnswerCase>& cases, const std::function<QCoro::Task<void>()>& start,
      const std::function<bool()>& busy, const std::function<void()>& whileHeld = [] {}) {
    // Service readiness and the earlier status are reset per case, so the platform check shows
    // only whether this answer replaced the stored status.
    for (const AnswerCase& c : cases) {
      SCOPED_TRACE(c.name);
      serviceReady();
      test::writable(model().keychainTrustStatus) = earlierStatus();
      broker.answer(route, c.httpStatus, c.body);
      runHeldBack(route, start, [&] {
        EXPECT_TRUE(busy());
        whileHeld();
      });
      EXPECT_FALSE(busy());
      EXPECT_EQ(model().keychainTrustMessage(), c.message);
      EXPECT_EQ(model().keychainTrustStatus().platform, c.stored ? "darwin" : "earlier");
    }
    // Asserting that at least one request went out keeps the header loop below from passing with
    // nothing to check.
    ASSERT_FALSE(broker.requests().empty());
    for (const auto& request : broker.requests()) {
      EXPECT_FALSE(request.hasHeader("x-orv-operator-session")) << request.target;
      EXPECT_FALSE(request.hasHeader("x-orv-operator-bootstrap")) << request.target;
    }
  }

  test::FakeUserPresence presence;
};

// Both operations are tried under each blocking condition. With legacy off, the disabled message
// is shown. With legacy on and a service that is unhealthy or unverified, the "Turn on Orvane"
// message is shown. Nothing is sent, the stored status stays, and no repair flag or running action
// remains.
TEST_F(KeychainTrust, OutsideLegacyModeOrWithoutAReadyServiceNothingIsSent) {
  const struct {
    const char* name;
    std::function<QCoro::Task<void>(AppModel&)> run;
    const char* legacyOff;
    const char* notReady;
  } operations[] = {
      {"check", [](AppModel& m) { return m.refreshKeychainTrustStatus(); },
       "Legacy unlock is disabled in this build. ORV uses the local vault.",
       "Turn on Orvane before checking legacy unlock status"},
      {"repair of every item", [](AppModel& m) { return m.repairKeychainTrust(); },
       "Legacy unlock repair is disabled. Use Repair & Restart to restore the local vault path.",
       "Turn on Orvane before repairing legacy unlock trust"},
  };
  enum class Service { ready, unhealthy, unverified };
  const struct {
    const char* name;
    bool legacy;
    Service service;
  } conditions[] = {
      {"legacy off", false, Service::ready},
      {"service not healthy", true, Service::unhealthy},
      {"service not verified", true, Service::unverified},
  };
  // Both routes answer successfully, so only the request count can reveal a request sent by
  // mistake.
  broker.answer(trustStatusRoute, 200, trustAnswer(true));
  broker.answer(repairRoute, 200, trustAnswer(true));
  for (const auto& operation : operations) {
    for (const auto& c : conditions) {
      SCOPED_TRACE(std::string(operation.name) + ", " + c.name);
      legacy(c.legacy);
      serviceReady();
      if (c.service == Service::unhealthy) test::writable(model().health) = BrokerHealth{};
      if (c.service == Service::unverified) test::writable(model().brokerIdentityVerified) = false;
      test::writable(model().keychainTrustStatus) = earlierStatus();
      const size_t sent = broker.requests().size();

      test::runTask(operation.run(model()));

      EXPECT_EQ(model().keychainTrustMessage(), c.legacy ? operation.notReady : operation.legacyOff);
      EXPECT_EQ(broker.requests().size(), sent);
      EXPECT_EQ(model().keychainTrustStatus(), earlierStatus());
      EXPECT_FALSE(model().keychainTrustRepairInProgress());
      EXPECT_TRUE(model().runningActions().empty());
    }
  }

  // With legacy off, the diagnostics copy only sets a status line and puts nothing on the
  // clipboard.
  legacy(false);
  model().copyKeychainDiagnostics();
  EXPECT_EQ(model().statusMessage(), "Legacy unlock diagnostics are hidden because ORV is using the local vault");
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
}

TEST_F(KeychainTrust, TheCheckHoldsItsKeyWhileItRunsAndKeepsTheLastGoodStatusOnFailure) {
  legacy(true);
  // The check is shown as running through the "checkKeychain" entry in runningActions. A 500
  // answer shows the body's error text as the message and leaves the earlier status stored.
  expectAnswers(
      trustStatusRoute,
      {
          {"trust ready", 200, trustAnswer(true), "Legacy unlock trust looks ready", true},
          {"trust not ready", 200, trustAnswer(false), "Legacy unlock trust needs attention", true},
          {"refused", 500, R"({"error":"keychain busy"})", "keychain busy", false},
      },
      [this] { return model().refreshKeychainTrustStatus(); },
      [this] { return model().runningActions().contains("checkKeychain"); });
}

TEST_F(KeychainTrust, TheRepairOfEveryItemSaysWhetherTheWholeRepairWorked) {
  legacy(true);
  const std::string operatorItemMissing =
      R"([{"id":"operator-bootstrap","label":"l","service":"s","account":"a","status":"missing"}])";
  // While the repair is held, the progress line is shown. The body is compared as parsed JSON, so
  // key order and spacing do not matter.
  expectAnswers(
      repairRoute,
      {
          {"repaired", 200, trustAnswer(true), "Legacy unlock trust repaired", true},
          // The operator item's own result only matters to the operator-item repair.
          {"repaired, operator item missing", 200, trustAnswer(true, operatorItemMissing),
           "Legacy unlock trust repaired", true},
          {"not repaired", 200, trustAnswer(false), "Legacy unlock trust repair needs attention", true},
          {"refused", 500, R"({"error":"keychain busy"})", "keychain busy", false},
      },
      [this] { return model().repairKeychainTrust(); }, [this] { return model().keychainTrustRepairInProgress(); },
      [this] {
        EXPECT_EQ(model().keychainTrustMessage(), "Repairing legacy unlock trust from the recovery action");
        EXPECT_EQ(parseJSON(broker.requests().back().body), parseJSON(R"({"repairAll":true})"));
      });
}

// With one repair held at the broker, starting either repair returns at once and leaves the first
// repair's progress line and flag. The count shows exactly one repair request per run.
TEST_F(KeychainTrust, ARepairOfEitherKindStartedWhileOneRunsDoesNothing) {
  legacy(true);
  serviceReady();
  broker.answer(repairRoute, 200, trustAnswer(true));
  const struct {
    const char* name;
    std::function<QCoro::Task<void>(AppModel&)> run;
    const char* progress;
  } repairs[] = {
      {"operator item", [](AppModel& m) { return m.repairOperatorKeychainTrust(); },
       "Repairing the legacy macOS unlock item"},
      {"every item", [](AppModel& m) { return m.repairKeychainTrust(); },
       "Repairing legacy unlock trust from the recovery action"},
  };
  for (const auto& running : repairs) {
    SCOPED_TRACE(running.name);
    const size_t before = broker.count(repairRoute);
    runHeldBack(
        repairRoute, [&] { return running.run(model()); },
        [&] {
          for (const auto& second : repairs) {
            test::runTask(second.run(model()));
            EXPECT_EQ(model().keychainTrustMessage(), running.progress) << second.name;
            EXPECT_TRUE(model().keychainTrustRepairInProgress()) << second.name;
          }
        });
    EXPECT_EQ(broker.count(repairRoute), before + 1);
    EXPECT_FALSE(model().keychainTrustRepairInProgress());
  }
}

// The copy writes keys in alphabetical order with two-space indents, puts each empty array's
// brackets on separate lines, and escapes each "/" as "\/".
TEST_F(KeychainTrust, DiagnosticsCopyTheStoredRecordAsSortedPrettyJSON) {
  legacy(true);
  KeychainTrustStatusResponse status = KeychainTrustStatusResponse::empty;
  status.ok = true;
  status.platform = "darwin";
  status.keychainEnabled = true;
  status.trustedAppPaths = {"/Applications/Orvane.app"};
  status.repairedAt = "2026-12-14T12:00:00Z";
  test::writable(model().keychainTrustStatus) = status;

  model().copyKeychainDiagnostics();

  ASSERT_EQ(fakes.clipboard->texts.size(), 1);
  EXPECT_EQ(fakes.clipboard->texts.last().toStdString(),
            "{\n"
            "  \"items\" : [\n"
            "\n"
            "  ],\n"
            "  \"keychainEnabled\" : true,\n"
            "  \"ok\" : true,\n"
            "  \"platform\" : \"darwin\",\n"
            "  \"repairedAt\" : \"2026-12-14T12:00:00Z\",\n"
            "  \"trustedAppPathStatus\" : [\n"
            "\n"
            "  ],\n"
            "  \"trustedAppPaths\" : [\n"
            "    \"\\/Applications\\/Orvane.app\"\n"
            "  ]\n"
            "}");
  // The record holds no secret.
  EXPECT_FALSE(fakes.clipboard->sensitiveFlags.last());
  EXPECT_EQ(model().statusMessage(), "Redacted legacy unlock diagnostics copied");

  // A record that cannot be written as JSON text copies nothing.
  status.platform = "\xff";
  // The byte 0xFF never occurs in UTF-8, so the record cannot become JSON text. The clipboard
  // stays at one entry, and the error is shown as the status line.
  test::writable(model().keychainTrustStatus) = status;
  model().copyKeychainDiagnostics();
  EXPECT_EQ(fakes.clipboard->texts.size(), 1);
  ASSERT_TRUE(model().lastActionError());
  EXPECT_EQ(model().statusMessage(), *model().lastActionError());
}

TEST_F(KeychainTrust, TheCustodySummaryFollowsTheUnlockMethod) {
  const std::string ownerOnly = "ORV is using its owner-only local vault. No macOS credential prompt is needed.";
  const std::string sealed = "Your operator unlock secret is sealed in this Mac's Secure Enclave and released with ";
  enum class Presence { biometrics, password, none };
  // The cases run in order on one model, and each sets every input. A "secure-enclave" method
  // gives the sealed text even when disabled, and its ending follows presence: biometrics, owner
  // only, or none. The method is compared with case, so "Secure-Enclave" falls to the local-file
  // text. local-file with a session gives the owner-only text.
  const struct {
    bool enabled;
    const char* method;
    bool legacy;
    const char* session;
    Presence presence;
    std::string summary;
  } cases[] = {
      {true, "mac-keychain", true, "", Presence::biometrics, "Legacy macOS unlock is enabled for this environment."},
      {true, "mac-keychain", false, "s", Presence::biometrics,
       "Legacy macOS unlock is disabled; use Repair & Restart to return to the local vault."},
      {false, "mac-keychain", true, "", Presence::biometrics, ownerOnly},
      {false, "secure-enclave", false, "", Presence::biometrics, sealed + "Touch ID or your Mac password."},
      {true, "secure-enclave", true, "s", Presence::password, sealed + "your Mac login password."},
      {true, "secure-enclave", false, "", Presence::none, sealed + "macOS authentication."},
      {true, "local-file", false, "s", Presence::biometrics, ownerOnly},
      {true, "local-file", false, "", Presence::biometrics,
       "Local vault is ready for unlock from ORV's owner-only state file."},
      {true, "Secure-Enclave", false, "", Presence::biometrics,
       "Local vault is ready for unlock from ORV's owner-only state file."},
  };
  // One model throughout: the switch and the presence check are read afresh on every read.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.enabled ? " enabled" : "") + (c.legacy ? " legacy" : ""));
    legacy(c.legacy);
    // Presence::password sets owner presence without biometrics, and Presence::none sets neither.
    presence.ownerAvailable = c.presence != Presence::none;
    presence.biometricsAvailable = c.presence == Presence::biometrics;
    test::writable(model().operatorStatus) = test::operatorStatusRecord(c.enabled, c.method);
    test::writable(model().operatorSessionID) = c.session;
    EXPECT_EQ(model().localVaultSummary(), c.summary);
  }
}

TEST_F(KeychainTrust, TheTrustSummaryCountsTheItemsOfTheLastAnswer) {
  // The summary checks legacy mode and the unlock method first, then keychainEnabled, then counts
  // the present items. An absent item whose status is exactly "unavailable" needs attention, while
  // "Unavailable" with a capital does not, so case matters.
  const struct {
    const char* name;
    bool legacy;
    const char* method;
    bool keychainEnabled;
    std::vector<KeychainTrustItemStatus> items;
    const char* summary;
  } cases[] = {
      {"legacy off, keychain method",
       false,
       "mac-keychain",
       true,
       {item("a", true, "ok")},
       "Legacy macOS unlock is disabled. Repair & Restart the local service to use ORV's local vault."},
      {"legacy off, local file",
       false,
       "local-file",
       true,
       {item("a", true, "ok")},
       "ORV is using the owner-only local vault. Legacy unlock repair controls are hidden."},
      {"keychain not enabled",
       true,
       "mac-keychain",
       false,
       {item("a", true, "unavailable")},
       "Legacy unlock trust will appear after the local service is running."},
      {"one present, one unavailable",
       true,
       "mac-keychain",
       true,
       {item("a", true, "ok"), item("b", false, "unavailable")},
       "1 legacy unlock item needs attention. Repair access, then unlock the vault again."},
      {"one present",
       true,
       "mac-keychain",
       true,
       {item("a", true, "ok"), item("b", false, "Unavailable")},
       "1 ORV legacy unlock item found. The app and helper are trusted for the current install."},
      {"two present",
       true,
       "mac-keychain",
       true,
       {item("a", true, "ok"), item("b", true, "ok")},
       "2 ORV legacy unlock items found. The app and helper are trusted for the current install."},
      {"none",
       true,
       "mac-keychain",
       true,
       {item("a", false, "missing")},
       "No ORV legacy unlock items found yet. They will appear after setup creates the local vault."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    legacy(c.legacy);
    test::writable(model().operatorStatus) = test::operatorStatusRecord(true, c.method);
    KeychainTrustStatusResponse status = KeychainTrustStatusResponse::empty;
    status.keychainEnabled = c.keychainEnabled;
    status.items = c.items;
    test::writable(model().keychainTrustStatus) = status;
    EXPECT_EQ(model().keychainTrustSummary(), c.summary);
  }
}

}  // namespace
}  // namespace orv
